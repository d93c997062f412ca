/*
 * Double buffering on top of WorkBehind: the constructor takes a free buffer, Flush trades the
 * filled one for another, and Finish also drains. An exception inside Flush or Finish sets
 * failed_, which nothing resets.
 */
#include "engine/file_behind.h"

#include <iterator>

namespace dao {

FileBehind::FileBehind(std::FILE* file, std::size_t flushSize) : file_(file), flushSize_(flushSize) {
  // The extra 4096 bytes let the Append that crosses flushSize overshoot by that much without
  // reallocating the buffer.
  for (std::string& buffer : buffers_) buffer.reserve(flushSize + 4096);
  behind_.emplace(static_cast<BehindWork&>(*this), std::size(buffers_));
  filling_ = behind_->Free();
}

FileBehind::~FileBehind() { behind_.reset(); }

bool FileBehind::Flush() noexcept {
  if (failed_) {
    buffers_[filling_].clear();  // nothing more is written: the bytes are not kept either
    return false;
  }
  try {
    behind_->Hand(filling_);
    filling_ = behind_->Free();
    return true;
  } catch (...) {
    failed_ = true;
    return false;
  }
}

bool FileBehind::Finish() noexcept {
  if (failed_) return false;
  try {
    behind_->Hand(filling_);
    behind_->Drain();
    filling_ = behind_->Free();
    return true;
  } catch (...) {
    failed_ = true;
    return false;
  }
}

void FileBehind::WriteBatch(std::size_t b) {
  const std::string& buffer = buffers_[b];
  if (std::fwrite(buffer.data(), 1, buffer.size(), file_) != buffer.size()) throw WriteFailed{};
}

}  // namespace dao
