// A source of bytes that a LineReader reads instead of a file on disk: a member of the export's
// zip archive (export_archive.h). The reader owns it and closes it by destroying it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace pylorak {

// The bytes cannot be read (a damaged or truncated archive); what() says why.
struct InputStreamError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class InputStream {
 public:
  virtual ~InputStream() = default;
  // Reads up to size bytes into to; returns how many, 0 only at the end. Throws InputStreamError.
  virtual std::size_t Read(char* to, std::size_t size) = 0;
  // Length in bytes of what Read gives in all.
  virtual std::int64_t Size() const = 0;
};

}  // namespace pylorak
