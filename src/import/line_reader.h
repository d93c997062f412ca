// Reads a text file line by line in large blocks. A line ends at a CR or at a CR LF pair; the
// terminator is not part of the line, and a LF that does not follow a CR stays inside the line.
// The last line may lack its terminator. Lines are handed out as views into the reader's own
// buffer, valid until the next call of Next that returns a line (the call that reports the end
// leaves the last line in place): no allocation or system call per line.
//
// Only a regular file is read (a pipe or a device may never end, or block the opening), and a
// line may hold at most kMaxLineBytes bytes: a longer one is refused, naming the file and the
// line, before the buffer grows past that size. Both are RunErrors.
//
// The reader owns its file handle (or its InputStream) and closes it when closed or destroyed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_error.h"
#include "import/input_stream.h"

namespace pylorak {

class LineReader {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  // Far above any line of the export (the longest records hold a few kilobytes).
  static constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;

  // Opens path for reading; throws RunError (with the given heading) when it cannot, or when
  // path is not a regular file. blockSize is the first size of the buffer (it grows for a
  // longer line, up to kMaxLineBytes and its terminator).
  LineReader(const std::string& path, const std::string& heading, std::size_t blockSize = kBlockSize);
  // Reads stream instead (null: opens path as above); path names it in reports.
  LineReader(std::unique_ptr<InputStream> stream, const std::string& path, const std::string& heading,
             std::size_t blockSize = kBlockSize);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, or false at the end of the file.
  bool Next(std::string_view& line);
  // The refusal of a text longer than kMaxLineBytes at the given line: `what` names it ("the
  // line", or a record that line repair joins from several lines).
  static RunError TooLong(const std::string& heading, const std::string& path, std::int64_t line,
                          std::string_view what);
  // What path is when it exists but is not a regular file, links followed ("a named pipe",
  // "a device", "a folder"), else empty.
  static std::string NotARegularFile(const std::string& path);
  std::int64_t LineNumber() const { return lineNumber_; }  // of the line last handed out
  std::int64_t FileSize() const { return fileSize_; }
  const std::string& Path() const { return path_; }
  void Close();

 private:
  bool Fill();               // reads more bytes behind the unread ones; false when nothing more came
  std::size_t ReadStream();  // Fill's read from stream_
  bool Hand(std::string_view text, std::string_view& line);  // counts and checks the next line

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
