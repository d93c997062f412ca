// Line repair: rewrites the step's input file (a file, or a member of the export's zip archive
// read straight from it) into DataFolder + "datafile.tmp" with every
// record on one line. A line starts a record when it begins with the record type code and "|";
// any other non-blank line continues the record before it, joined by the marker " {/n} ".
// Bytes pass through unchanged (the output keeps the input's code page); output is gathered
// in large buffers and written in blocks on a second thread, so a file without broken records
// is in effect a block copy that overlaps the scan.
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "common/code.h"
#include "common/formats.h"
#include "common/run_error.h"
#include "common/stop_request.h"
#include "import/export_input.h"
#include "import/file_progress.h"
#include "import/line_reader.h"
#include "import/piece_text.h"
#include "import/repaired_file.h"
#include "platform/platform.h"
#include "text/trim.h"

namespace pylorak {
namespace {

constexpr std::string_view kHeading = "Error in FixNewLineChar";
constexpr std::string_view kMarker = " {/n} ";
constexpr std::size_t kFlushSize = std::size_t{1} << 20;

// The repaired output file: lines gather in a buffer, and full buffers are written by a thread
// of its own while the next one fills, so scanning the input and writing the output overlap.
// Close writes the rest and reports a failed write; destruction (without Close) stops the
// writer, closes and removes the incomplete file.
class RepairedFile {
 public:
  explicit RepairedFile(std::string path) : path_(std::move(path)) {
    // An earlier step's file is removed rather than truncated: truncating a large file and
    // writing it again makes the file system flush it on close. Its storage is freed on a
    // thread of its own.
    std::error_code ignored;
    if (std::filesystem::symlink_status(path_, ignored).type() == std::filesystem::file_type::regular) {
      platform::RemoveFileInBackground(path_);
    }
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) Fail(kErrPathFileAccess, "Path/File access error");
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buffer_.reserve(kFlushSize + 4096);
    writing_.reserve(kFlushSize + 4096);
    writer_ = std::thread([this] { WriteLoop(); });
  }
  ~RepairedFile() {
    StopWriter();
    if (file_ != nullptr) {
      std::fclose(file_);
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);  // not closed by Close: incomplete
    }
  }
  RepairedFile(const RepairedFile&) = delete;
  RepairedFile& operator=(const RepairedFile&) = delete;

  void WriteLine(std::string_view line) {
    buffer_.append(line);
    buffer_.append("\r\n");
    if (buffer_.size() >= kFlushSize) Flush();
  }
  void Close() {
    Flush();
    StopWriter();
    const bool failed = failed_;
    const int result = std::fclose(file_);
    file_ = nullptr;
    if (failed || result != 0) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
      if (failed) Fail(kErrDiskFull, "Disk full");
      Fail(kErrDeviceIo, "Device I/O error");
    }
  }
  const std::string& Path() const { return path_; }

 private:
  // Hands the filled buffer to the writer once it has finished the one before.
  void Flush() {
    if (buffer_.empty()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    if (failed_) {
      lock.unlock();
      Fail(kErrDiskFull, "Disk full");
    }
    writing_.swap(buffer_);
    pending_ = true;
    lock.unlock();
    changed_.notify_all();
    buffer_.clear();
  }
  void WriteLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_ || stopping_; });
      if (!pending_) return;
      lock.unlock();
      const bool ok = std::fwrite(writing_.data(), 1, writing_.size(), file_) == writing_.size();
      lock.lock();
      if (!ok) failed_ = true;
      pending_ = false;
      changed_.notify_all();
    }
  }
  // Waits for the buffer being written, then ends the writer thread.
  void StopWriter() noexcept {
    if (!writer_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
  }
  [[noreturn]] void Fail(int number, const char* description) {
    throw RunError(std::string(kHeading), path_, 0, "", "", number, description);
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  std::string buffer_;   // being filled (this thread)
  std::string writing_;  // being written (the writer, while pending_)
  std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = false;   // writing_ holds bytes for the writer
  bool stopping_ = false;  // no more buffers come: the writer ends once pending_ is done
  bool failed_ = false;    // a write failed: the file is incomplete
  std::thread writer_;
};

}  // namespace

void Code::FixNewLineChar() {
  status_.SetCaption(kStatusForm, status_window::kStatus,
                     "Removing erriant NewLine characters from the " + g_.RecordTypeCode + " data !");
  g_.BytesRead = 0;
  g_.RecordsRead = 0;
  UpdateFileProgress(g_, status_);
  status_.Refresh(kStatusForm);
  status_.SetCaption(kStatusForm, status_window::kFileSize, FormatCount(g_.CurrentFileSize));
  status_.Refresh(kStatusForm);

  const std::string inputName = g_.InputArchivePath.empty()
                                    ? g_.InputFilePath
                                    : ExportInput::Display(g_.InputArchivePath, g_.InputFilePath);
  LineReader input(OpenExportStream(g_.InputArchivePath, g_.InputFilePath, std::string(kHeading)), inputName,
                   std::string(kHeading));
  g_.TempFileNumber = 2;
  RepairedFile output(g_.DataFolder + std::string(kRepairedFileName));
  g_.CurrentLine.clear();
  g_.PendingRecord.clear();
  g_.RepairedLineOrigins.clear();
  g_.RepairedLineOrigins.push_back({1, 1});

  auto overflow = [&] {
    throw RunError(std::string(kHeading), inputName, input.LineNumber(), "", "", kErrOverflow, "Overflow");
  };
  auto add = [&](std::int32_t& counter, std::int64_t amount) {
    const std::int64_t sum = std::int64_t{counter} + amount;
    if (sum > std::numeric_limits<std::int32_t>::max()) overflow();
    counter = static_cast<std::int32_t>(sum);
  };

  const std::string start = g_.RecordTypeCode + "|";
  std::int64_t recordStarts = 0;
  std::int64_t lastShift = 0;  // source line minus repaired line of the last origin
  std::string_view line;
  std::string_view lastLine;
  while (input.Next(line)) {
    lastLine = line;
    const std::string_view trimmed = txt::TrimSpaces(line);
    if (trimmed.empty()) continue;  // a blank line leaves no trace
    if (line.substr(0, start.size()) == start) {
      output.WriteLine(txt::TrimSpaces(g_.PendingRecord));
      g_.PendingRecord.assign(trimmed);
      ++recordStarts;
      const std::int64_t repairedLine = recordStarts + 1;
      const std::int64_t shift = input.LineNumber() - repairedLine;
      if (shift != lastShift) {
        g_.RepairedLineOrigins.push_back({repairedLine, input.LineNumber()});
        lastShift = shift;
      }
      pump_.DoEvents();
      add(g_.RecordsRead, 1);
      add(g_.BytesRead, static_cast<std::int64_t>(g_.PendingRecord.size()));
      if (g_.RecordsRead % 100 == 0) {
        UpdateFileProgress(g_, status_);
        status_.Refresh(kStatusForm);
        StopPoint();
      }
    } else {
      // Joined lines could make a record of any length: it is held to a line's limit, so that
      // the repaired file holds only lines the step can read.
      if (g_.PendingRecord.size() + kMarker.size() + trimmed.size() > LineReader::kMaxLineBytes) {
        throw LineReader::TooLong(std::string(kHeading), g_.InputFilePath, input.LineNumber(),
                                  "the record joined up to this line");
      }
      g_.PendingRecord.append(kMarker);
      g_.PendingRecord.append(trimmed);
      pump_.DoEvents();
    }
  }
  g_.CurrentLine.assign(lastLine);
  output.WriteLine(g_.PendingRecord);
  add(g_.RecordsRead, 1);
  add(g_.BytesRead, static_cast<std::int64_t>(g_.CurrentLine.size()));
  UpdateFileProgress(g_, status_);
  status_.Refresh(kStatusForm);
  pump_.DoEvents();
  input.Close();
  output.Close();
}

}  // namespace pylorak
