// Reads a text file line by line in large blocks. A line ends at a CR or at a CR LF pair; the
// terminator is not part of the line, and a LF that does not follow a CR stays inside the line.
// The last line may lack its terminator. Lines are handed out as views into the reader's own
// buffer, valid until the next call of Next that returns a line (the call that reports the end
// leaves the last line in place): no allocation or system call per line.
//
// The reader owns its file handle (or its InputStream) and closes it when closed or destroyed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/input_stream.h"

namespace pylorak {

class LineReader {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  // Opens path for reading; throws RunError (with the given heading) when it cannot.
  // blockSize is the first size of the buffer (it grows for a longer line).
  LineReader(const std::string& path, const std::string& heading,
             std::size_t blockSize = kBlockSize);
  // Reads stream instead (null: opens path as above); path names it in reports.
  LineReader(std::unique_ptr<InputStream> stream, const std::string& path, const std::string& heading,
             std::size_t blockSize = kBlockSize);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, or false at the end of the file.
  bool Next(std::string_view& line);
  std::int64_t LineNumber() const { return lineNumber_; }  // of the line last handed out
  std::int64_t FileSize() const { return fileSize_; }
  const std::string& Path() const { return path_; }
  void Close();

 private:
  bool Fill();  // reads more bytes behind the unread ones; false when nothing more came
  std::size_t ReadStream();  // Fill's read from stream_

  std::string path_;
  std::string heading_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<InputStream> stream_;  // read instead of file_ when set
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last byte read
  bool atEof_ = false;
  std::int64_t lineNumber_ = 0;
  std::int64_t fileSize_ = 0;
};

}  // namespace pylorak
