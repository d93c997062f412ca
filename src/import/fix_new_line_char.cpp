// Line repair: rewrites the step's input file (a file, or a member of the export's zip archive
// read straight from it) into DataFolder + "datafile.tmp" with every
// record on one line. A line starts a record when it begins with the record type code and "|";
// any other non-blank line continues the record before it, joined by the marker " {/n} ".
// Bytes pass through unchanged (the output keeps the input's code page); output is gathered
// in large buffers and written in blocks behind the scan (engine/file_behind.h), so a file
// without broken records is in effect a block copy that overlaps the scan.
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "common/code.h"
#include "common/formats.h"
#include "common/run_error.h"
#include "common/stop_request.h"
#include "engine/file_behind.h"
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

// The repaired output file, written behind the scan. Close writes the rest and reports a failed
// write; destruction (without Close) stops the writing, closes and removes the incomplete file.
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
    behind_.emplace(file_, kFlushSize);
  }
  ~RepairedFile() {
    behind_.reset();
    if (file_ != nullptr) {
      std::fclose(file_);
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);  // not closed by Close: incomplete
    }
  }
  RepairedFile(const RepairedFile&) = delete;
  RepairedFile& operator=(const RepairedFile&) = delete;

  void WriteLine(std::string_view line) {
    if (!behind_->Append(line) || !behind_->Append("\r\n")) Fail(kErrDiskFull, "Disk full");
  }
  void Close() {
    const bool written = behind_->Finish();
    behind_.reset();
    const int result = std::fclose(file_);
    file_ = nullptr;
    if (!written || result != 0) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
      if (!written) Fail(kErrDiskFull, "Disk full");
      Fail(kErrDeviceIo, "Device I/O error");
    }
  }
  const std::string& Path() const { return path_; }

 private:
  [[noreturn]] void Fail(int number, const char* description) {
    throw RunError(std::string(kHeading), path_, 0, "", "", number, description);
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  std::optional<dao::FileBehind> behind_;  // last: it stops before the file closes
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
