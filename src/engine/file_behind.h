// A file written behind its writer, on the engine's writing thread: bytes gather in a buffer,
// and each full buffer is written while the next one fills, so that making the bytes and
// writing them overlap. Two buffers of about flushSize bytes are held.
//
// The file is the caller's, open for writing; while a FileBehind lives only its writing thread
// writes to it. A write that fails stops the writing: from then on Append and Finish return
// false, and nothing more is written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "engine/work_behind.h"

namespace dao {

class FileBehind : private BehindWork {
 public:
  explicit FileBehind(std::FILE* file, std::size_t flushSize = std::size_t{1} << 20);
  ~FileBehind() override;  // stops the writing; bytes not written yet are dropped
  FileBehind(const FileBehind&) = delete;
  FileBehind& operator=(const FileBehind&) = delete;

  // Adds bytes at the end of the file; false when a write has failed.
  bool Append(std::string_view bytes) {
    std::string& buffer = buffers_[filling_];
    buffer.append(bytes);
    return buffer.size() < flushSize_ || Flush();
  }
  // Writes everything appended and waits for it; false when a write has failed.
  bool Finish() noexcept;

 private:
  struct WriteFailed {};

  bool Flush() noexcept;  // hands the filled buffer over, takes the other once it is written
  void WriteBatch(std::size_t buffer) override;
  void Written(std::size_t buffer) override { buffers_[buffer].clear(); }

  std::FILE* file_;
  std::size_t flushSize_;
  std::string buffers_[2];  // one being filled, one being written
  std::size_t filling_ = 0;
  bool failed_ = false;
  std::optional<WorkBehind> behind_;  // last: it stops before the rest goes
};

}  // namespace dao
