#include "import/line_reader.h"

#include <cerrno>
#include <cstring>

#include "common/run_error.h"

namespace pylorak {

LineReader::LineReader(const std::string& path, const std::string& heading,
                       std::size_t blockSize)
    : LineReader(nullptr, path, heading, blockSize) {}

LineReader::LineReader(std::unique_ptr<InputStream> stream, const std::string& path,
                       const std::string& heading, std::size_t blockSize)
    : path_(path), heading_(heading), stream_(std::move(stream)) {
  if (stream_) {
    fileSize_ = stream_->Size();
    buffer_.resize(blockSize < 1 ? 1 : blockSize);
    return;
  }
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    throw RunError(heading_, path_, 0, "", "", kErrFileNotFoundNumber,
                   std::string("File not found (") + std::strerror(errno) + ")");
  }
  // The reader does its own buffering in large blocks.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    const long size = std::ftell(file_);
    fileSize_ = size < 0 ? 0 : size;
  }
  std::fseek(file_, 0, SEEK_SET);
  buffer_.resize(blockSize < 1 ? 1 : blockSize);
}

LineReader::~LineReader() { Close(); }

void LineReader::Close() {
  stream_.reset();
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

bool LineReader::Fill() {
  if (file_ == nullptr && !stream_) atEof_ = true;
  if (atEof_) return false;
  if (begin_ > 0) {  // move the unread tail to the front
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // one line longer than a block
  const std::size_t got = stream_ ? ReadStream() : std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  if (got == 0) {
    if (!stream_ && std::ferror(file_)) {
      throw RunError(heading_, path_, lineNumber_ + 1, "", "", kErrDeviceIo, "Device I/O error");
    }
    atEof_ = true;
    return false;
  }
  end_ += got;
  return true;
}

std::size_t LineReader::ReadStream() {
  try {
    return stream_->Read(buffer_.data() + end_, buffer_.size() - end_);
  } catch (const InputStreamError& error) {
    throw RunError(heading_, path_, lineNumber_ + 1, "", "", kErrDeviceIo,
                   std::string("Device I/O error (") + error.what() + ")");
  }
}

bool LineReader::Next(std::string_view& line) {
  std::size_t scanFrom = begin_;
  for (;;) {
    const char* data = buffer_.data();
    const void* cr = std::memchr(data + scanFrom, '\r', end_ - scanFrom);
    if (cr != nullptr) {
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
      if (at + 1 == end_ && !atEof_) {
        // A CR at the end of the block: the next byte decides whether a LF belongs to it.
        const std::size_t offset = at - begin_;
        Fill();  // moves the unread bytes to the front of the buffer
        data = buffer_.data();
        const std::size_t crAt = begin_ + offset;
        line = std::string_view(data + begin_, crAt - begin_);
        begin_ = (crAt + 1 < end_ && data[crAt + 1] == '\n') ? crAt + 2 : crAt + 1;
        ++lineNumber_;
        return true;
      }
      line = std::string_view(data + begin_, at - begin_);
      begin_ = (at + 1 < end_ && data[at + 1] == '\n') ? at + 2 : at + 1;
      ++lineNumber_;
      return true;
    }
    const std::size_t unread = end_ - begin_;
    if (!Fill()) {
      if (unread == 0) return false;
      line = std::string_view(buffer_.data() + begin_, unread);  // last line, no terminator
      begin_ = end_;
      ++lineNumber_;
      return true;
    }
    scanFrom = begin_ + unread;
  }
}

}  // namespace pylorak
