#include "import/import_step.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "common/code.h"
#include "common/formats.h"
#include "common/run_error.h"
#include "common/stop_request.h"
#include "engine/base/engine_error.h"
#include "import/export_input.h"
#include "import/file_progress.h"
#include "import/repaired_file.h"
#include "platform/platform.h"
#include "text/trim.h"

namespace pylorak {

void ImportStep::Run() {
  const std::string code(params_.code);
  status_.SetCaption(kStatusForm, status_window::kStatus, "");
  ResetProgressControls(status_);

  const auto found = FindExportInput(g_, params_.inputFile, std::string(params_.errorHeading));
  if (!found) {
    status_.SetCaption(kStatusForm, status_window::kStatus,
                       " '" + code + "' data not found!  Exiting subroutine! ");
    return;
  }
  sourcePath_ = found->Display();

  try {
    std::string readPath = sourcePath_;
    std::unique_ptr<InputStream> readStream;
    repaired_ = false;
    if (g_.RepairLines == 1) {
      g_.RecordTypeCode = code;
      g_.InputFileNumber = 1;
      g_.InputFilePath = found->InArchive() ? found->member : found->path;
      g_.InputArchivePath = found->InArchive() ? found->path : std::string();
      g_.CurrentFileSize = Checked(found->size);
      code_.FixNewLineChar();
      readPath = g_.DataFolder + std::string(kRepairedFileName);
      repaired_ = true;
    } else {
      readStream = OpenExportStream(found->path, found->member, std::string(params_.errorHeading));
    }

    g_.InputFileNumber = 1;
    OpenLines(std::move(readStream), readPath);
    status_.SetCaption(kStatusForm, status_window::kStatus,
                       "Processing '" + code + "' data !  Please wait . . . .");
    g_.CurrentFileSize = Checked(lines_->FileSize());
    status_.SetCaption(kStatusForm, status_window::kFileSize, FormatCount(g_.CurrentFileSize));
    status_.Refresh(kStatusForm);

    OpenDatabase();
    ReadLines();
    Finish();
  } catch (const RunError&) {
    CleanUp();
    throw;
  } catch (const dao::EngineError& error) {
    const std::int64_t line = SourceLineNumber();  // before CleanUp lets the reader go
    CleanUp();
    // A database that cannot be written (a full disk, its largest size, damage) is named
    // itself: the input line was not at fault.
    if (error.IsFileFault()) {
      throw RunError(std::string(params_.errorHeading), error.file, 0, "", "", error.Number(),
                     error.Description());
    }
    throw RunError(std::string(params_.errorHeading), sourcePath_, line, error.field, "", error.Number(),
                   error.Description());
  } catch (...) {
    CleanUp();
    throw;
  }

  status_.SetCaption(kStatusForm, status_window::kStatus,
                     "Finished processing  <  " + g_.DataFolder + std::string(params_.inputFile) +
                         "  >  data !\r\n  Step  1  of  12");
}

void ImportStep::OpenLines(std::unique_ptr<InputStream> stream, const std::string& path) {
  // Each line is stored in a transaction of its own.
  lines_ = std::make_unique<ImportLines>(g_.DBEngine, std::move(stream), path,
                                         std::string(params_.errorHeading), SplitLimitOf(params_.layouts),
                                         std::vector<LineConverter*>{&converters_[0], &converters_[1]}, 1);
}

void ImportStep::OpenDatabase() {
  g_.TheWorkspace = &g_.DBEngine.Workspaces(0);
  g_.TheDatabase = g_.TheWorkspace->OpenDatabase(g_.RegistrationDbPath);
  writer_.Open();
  // The rows are encoded ahead of storing from the first line read on.
  for (auto& converter : converters_) converter.UsePreparers(writer_.MakePreparers());
  g_.ActionText = g_.RunTitle + std::string(params_.logText);
  g_.LogRecordset = g_.TheDatabase->OpenRecordset("ProcessLog", dao::dbOpenTable);
  g_.RecordsRead = 0;
  g_.BytesRead = 0;
  g_.FieldLimit = static_cast<std::int16_t>(params_.layouts[0].pieces);
}

void ImportStep::ReadLines() {
  // While reading, the line being handled is line_.text and PreviousLine keeps a copy of it for
  // the repeat test; CurrentLine is set from them when the step ends or fails.
  while (lines_->Records().Next(line_)) {
    // The bytes counted are the trimmed line in the file's own characters and a CR LF.
    if (!line_.text.empty()) {
      g_.RecordsRead = Checked(std::int64_t{g_.RecordsRead} + 1);
      g_.BytesRead = Checked(std::int64_t{g_.BytesRead} + static_cast<std::int64_t>(line_.sourceBytes) + 2);
      if (g_.RecordsRead % 100 == 0) {
        UpdateFileProgress(g_, status_);
        pump_.DoEvents();
        StopPoint();
      }
      if (line_.text != g_.PreviousLine) StoreLine();
    }
    g_.PreviousLine.assign(line_.text);
  }
  g_.CurrentLine = g_.PreviousLine;
}

void ImportStep::StoreLine() {
  const PieceView pieces = PiecesOf(line_);
  const std::size_t layoutIndex = LayoutOfLine(params_, pieces.count);
  const ExportLayout& layout = params_.layouts[layoutIndex];
  const int routePiece = params_.routePiece;
  if (routePiece > pieces.count) {
    Fail(kErrSubscriptOutOfRange, "Subscript out of range",
         writer_.FieldName(0, RuleOfPiece(layout, pieces.count + 1)), "");
  }
  const int table = writer_.Route(pieces);
  if (table < 0) {
    g_.CurrentLineNumber = SourceLineNumber();
    MessageBoxSpec box;
    box.text = std::string(params_.unroutedText) + std::string(txt::TrimSpaces(pieces[routePiece]));
    box.title = "Pylorak";
    box.buttons = Buttons::OK;
    box.detail = sourcePath_ + ", line " + std::to_string(g_.CurrentLineNumber);
    prompt_.Ask(box);
    pump_.DoEvents();
    return;
  }
  if (pieces.count < layout.pieces) {
    // The first piece the line lacks is the first one read in vain.
    Fail(kErrSubscriptOutOfRange, "Subscript out of range",
         writer_.FieldName(table, RuleOfPiece(layout, pieces.count + 1)), "");
  }

  try {
    // The row encoded ahead, or the fields assigned here (the engine's refusal of the row ahead
    // is reported so, naming the field).
    const dao::ConvertedField* fields = line_.fields.empty() ? nullptr : line_.fields.data();
    lines_->Records().Append(writer_.Table(table), line_, [&] { writer_.Store(table, pieces, fields); });
  } catch (const NumberOverflow&) {
    const FieldRule* rule = writer_.FailedRule();
    Fail(kErrOverflow, "Overflow", writer_.FieldName(table, rule), rule ? pieces[rule->piece] : "");
  } catch (const dao::EngineError& error) {
    if (error.IsFileFault()) throw;  // the database's own failure, named as such in Run
    const FieldRule* rule = writer_.FailedRule();
    if (rule == nullptr && !error.field.empty()) rule = writer_.RuleOfField(layoutIndex, error.field);
    const std::string field = rule != nullptr ? writer_.FieldName(table, rule) : error.field;
    const std::string_view value = rule != nullptr ? pieces[rule->piece] : std::string_view();
    Fail(error.Number(), error.Description(), field, value);
  }
  if (params_.yieldAfterStore) pump_.DoEvents();
}

void ImportStep::Finish() {
  status_.SetCaption(kStatusForm, status_window::kStatus,
                     "FINISHED processing '" + std::string(params_.code) + "' data !");
  UpdateFileProgress(g_, status_);
  pump_.DoEvents();

  lines_.reset();  // stops the reading ahead and closes the file
  code_.WriteProcessLog();
  writer_.Close();
  g_.LogRecordset->Close();
  g_.LogRecordset.reset();
  g_.TheDatabase->Close();
  g_.TheDatabase.reset();
}

void ImportStep::CleanUp() noexcept {
  try {
    if (g_.DBEngine.InTransaction()) g_.DBEngine.Rollback();
  } catch (...) {}
  writer_.Close();
  if (g_.LogRecordset) {
    try {
      g_.LogRecordset->Close();
    } catch (...) {}
    g_.LogRecordset.reset();
  }
  if (g_.TheDatabase) {
    try {
      g_.TheDatabase->Close();  // keeps every row committed before the failure
    } catch (...) {}
    g_.TheDatabase.reset();
  }
  lines_.reset();
  std::error_code ignored;
  // Only a file: a folder of that name is the user's, not ours.
  const std::string repaired = g_.DataFolder + std::string(kRepairedFileName);
  if (g_.RepairLines == 1 && std::filesystem::is_regular_file(repaired, ignored)) {
    platform::RemoveFileInBackground(repaired);
  }
}

std::int64_t ImportStep::SourceLineNumber() const {
  if (!lines_) return 0;
  const std::int64_t line = lines_->Records().Number();
  return repaired_ ? SourceLineOf(g_, line) : line;
}

void ImportStep::Fail(int number, const std::string& description, const std::string& field,
                      std::string_view value) {
  g_.CurrentLine.assign(line_.text);
  g_.CurrentLineNumber = SourceLineNumber();
  throw RunError(std::string(params_.errorHeading), sourcePath_, g_.CurrentLineNumber, field,
                 std::string(value), number, description + LayoutNote());
}

std::string ImportStep::LayoutNote() const {
  // Only a file with several layouts, and a line that fits none of them.
  if (params_.layouts.size() < 2 || line_.text.empty()) return "";
  const auto found = static_cast<int>(std::count(line_.text.begin(), line_.text.end(), '|')) + 1;
  for (const ExportLayout& layout : params_.layouts) {
    if (layout.pieces == found) return "";
  }
  std::string note = " (the line has " + std::to_string(found) + " pieces; the layouts of " +
                     std::string(params_.inputFile) + " have ";
  for (std::size_t i = 0; i < params_.layouts.size(); ++i) {
    if (i > 0) note += i + 1 == params_.layouts.size() ? " or " : ", ";
    note += std::to_string(params_.layouts[i].pieces) + " (" + std::string(params_.layouts[i].name) + ")";
  }
  return note + "; it is read by the " + std::string(params_.layouts[0].name) + " layout)";
}

// The counters in g_ are 32-bit, so sums are made in 64 bits and tested here: 2147483647 passes,
// one more ends the step with "Overflow". Only the upper limit is tested; callers pass no negative
// values.
std::int32_t ImportStep::Checked(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) Fail(kErrOverflow, "Overflow", "", "");
  return static_cast<std::int32_t>(value);
}

}  // namespace pylorak
