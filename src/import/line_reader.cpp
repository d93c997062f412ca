#include "import/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/run_error.h"

namespace pylorak {
std::string LineReader::NotARegularFile(const std::string& path) {
  using std::filesystem::file_type;
  std::error_code ec;
  switch (std::filesystem::status(path, ec).type()) {
    case file_type::regular:
    case file_type::not_found:
    case file_type::none:  // could not be told: the opening reports it
      return {};
    case file_type::directory: return "a folder";
    case file_type::fifo: return "a named pipe";
    case file_type::character:
    case file_type::block: return "a device";
    case file_type::socket: return "a socket";
    default: return "a special file";
  }
}

LineReader::LineReader(const std::string& path, const std::string& heading, std::size_t blockSize)
    : LineReader(nullptr, path, heading, blockSize) {}

LineReader::LineReader(std::unique_ptr<InputStream> stream, const std::string& path,
                       const std::string& heading, std::size_t blockSize)
    : path_(path), heading_(heading), stream_(std::move(stream)) {
  if (stream_) {
    fileSize_ = stream_->Size();
    buffer_.resize(blockSize < 1 ? 1 : blockSize);
    return;
  }
  // Checked before opening: opening a named pipe waits for a writer, and a device such as
  // /dev/zero never ends.
  if (const std::string kind = NotARegularFile(path); !kind.empty()) {
    throw RunError(heading_, path_, 0, "", "", kErrPathFileAccess,
                   "Path/File access error: this is " + kind + ", not a regular file");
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
  if (end_ == buffer_.size()) {
    // One line longer than a block. The buffer holds at most the longest line, its CR and the
    // byte after it (which tells a CR LF).
    constexpr std::size_t kLargest = kMaxLineBytes + 2;
    if (buffer_.size() >= kLargest) throw TooLong(heading_, path_, lineNumber_ + 1, "the line");
    buffer_.resize(std::min(buffer_.size() * 2, kLargest));
  }
  const std::size_t got =
      stream_ ? ReadStream() : std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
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

RunError LineReader::TooLong(const std::string& heading, const std::string& path, std::int64_t line,
                             std::string_view what) {
  return RunError(heading, path, line, "", "", kErrOutOfStringSpace,
                  "Out of string space: " + std::string(what) + " is longer than " +
                      std::to_string(kMaxLineBytes) + " bytes, which no record of the export is");
}

bool LineReader::Hand(std::string_view text, std::string_view& line) {
  ++lineNumber_;
  if (text.size() > kMaxLineBytes) throw TooLong(heading_, path_, lineNumber_, "the line");
  line = text;
  return true;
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
        const std::string_view text(data + begin_, crAt - begin_);
        begin_ = (crAt + 1 < end_ && data[crAt + 1] == '\n') ? crAt + 2 : crAt + 1;
        return Hand(text, line);
      }
      const std::string_view text(data + begin_, at - begin_);
      begin_ = (at + 1 < end_ && data[at + 1] == '\n') ? at + 2 : at + 1;
      return Hand(text, line);
    }
    const std::size_t unread = end_ - begin_;
    if (!Fill()) {
      if (unread == 0) return false;
      const std::string_view text(buffer_.data() + begin_, unread);  // last line, no terminator
      begin_ = end_;
      return Hand(text, line);
    }
    scanFrom = begin_ + unread;
  }
}

}  // namespace pylorak
