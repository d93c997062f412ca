// The process log row every step of a run leaves in ProcessLog, and the compaction of the
// registration database near the end of a full import.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "common/code.h"
#include "common/formats.h"
#include "common/run_error.h"
#include "import/file_progress.h"
#include "import/process_log.h"
#include "platform/platform.h"
#include "text/utf8.h"

namespace pylorak {
namespace {

// The length of a file in bytes, read alongside an engine that holds it open.
std::int32_t FileLength(const std::string& path, const char* heading) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    throw RunError(heading, path, 0, "", "", kErrFileNotFoundNumber,
                   "File not found (" + error.message() + ")");
  }
  constexpr auto kMax = static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(size > kMax ? kMax : size);
}

}  // namespace

std::string CompressionRatioText(std::int32_t before, std::int32_t after) {
  double ratio = before == 0 ? 0.0 : (1.0 - static_cast<double>(after) / before) * 100.0;
  ratio = std::round(ratio * 10.0) / 10.0;
  if (ratio == 0.0) ratio = 0.0;  // no "-0.0"
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", ratio);
  return text;
}

void Code::WriteProcessLog() {
  pump_.DoEvents();
  g_.LogDateTime = std::chrono::system_clock::now();
  g_.DatabaseSize = FileLength(g_.RegistrationDbPath, "Error in WriteProcessLog");
  pump_.DoEvents();

  dao::Recordset& log = *g_.LogRecordset;
  g_.DBEngine.BeginTrans();
  try {
    log.AddNew();
    log.Fields("ActionCounter") = dao::Value(g_.StepCounter);
    log.Fields("ActionText") = dao::Value(txt::FirstChars(g_.ActionText, kLogActionTextLength));
    log.Fields("CurrentDateTime") = dao::Value(FormatGeneralDateTime(g_.LogDateTime));
    log.Fields("MdbSize") = dao::Value(g_.DatabaseSize);
    log.Fields("InputFileSize") = dao::Value(g_.CurrentFileSize);
    log.Fields("RecordsProcessed") = dao::Value(g_.RecordsRead);
    log.Update();
    g_.DBEngine.CommitTrans();
  } catch (...) {
    // No half row, and no transaction left open for the next writer.
    if (g_.DBEngine.InTransaction()) g_.DBEngine.Rollback();
    throw;
  }
  pump_.DoEvents();
}

namespace {

// Where the compacted copy goes when it was made on another file system than the database.
std::string CopyBeside(const std::string& database) { return database + ".compacted"; }

// Gives the compacted copy the database's name in one rename. The copy is made in the export
// folder; when that lies on another file system than the database, a rename cannot cross over,
// so the copy is first copied beside the database (and synced), and that file is renamed.
void ReplaceWithCopy(const std::string& copy, const std::string& database) {
  std::error_code ec;
  // The database replaced is as large as the copy: its storage is freed on a thread of its own.
  platform::StorageHold replaced = platform::StorageHold::Of(database);
  std::filesystem::rename(copy, database, ec);
  if (!ec) {
    replaced.ReleaseInBackground();
    return;
  }
  if (ec != std::errc::cross_device_link)
    throw std::filesystem::filesystem_error("rename", copy, database, ec);
  const std::string beside = CopyBeside(database);
  std::filesystem::copy_file(copy, beside, std::filesystem::copy_options::overwrite_existing);
  platform::File written;
  platform::Outcome synced = platform::File::Open(beside, platform::OpenFor::ReadWrite, written);
  if (synced.Ok()) synced = written.SyncData();
  written.Close();
  if (!synced.Ok()) {
    throw std::filesystem::filesystem_error(synced.message, beside,
                                            std::make_error_code(std::errc::io_error));
  }
  std::filesystem::rename(beside, database);
  replaced.ReleaseInBackground();
  platform::SyncFolderOf(database);
  std::filesystem::remove(copy, ec);
}

}  // namespace

void Code::CompactRegistrationDb() {
  static constexpr const char* kHeading = "Error in CompactRegistrationDb";
  ResetProgressControls(status_);

  const std::int32_t sizeBefore = FileLength(g_.RegistrationDbPath, kHeading);
  g_.MessageText = g_.CompactMessage + "\r\n" +
                   "Current database size (bytes):   " + FormatCount(sizeBefore) + "\r\n" +
                   "Please wait . . . . ";
  status_.SetCaption(kStatusForm, status_window::kStatus, g_.MessageText);
  status_.Refresh(kStatusForm);

  // A copy left by an earlier, failed run goes first. The original is replaced only by a
  // complete copy, in one rename, so it is never lost; a failed copy is removed.
  std::error_code ignored;
  const auto removeCopy = [&] {  // only a file: a folder of that name is the user's
    for (const std::string& copy : {g_.TempDbPath, CopyBeside(g_.RegistrationDbPath)}) {
      if (std::filesystem::is_regular_file(copy, ignored)) std::filesystem::remove(copy, ignored);
    }
  };
  removeCopy();
  try {
    // A database the compacted copy would repeat byte for byte is kept as it is (its rows
    // are read through all the same, so a damaged one fails the compaction).
    if (g_.DBEngine.CompactDatabaseIfItChanges(g_.RegistrationDbPath, g_.TempDbPath, dao::dbLangGeneral))
      ReplaceWithCopy(g_.TempDbPath, g_.RegistrationDbPath);
  } catch (const dao::EngineError& e) {
    removeCopy();
    throw RunError(kHeading, g_.RegistrationDbPath, 0, "", "", e.Number(), e.Description());
  } catch (const std::filesystem::filesystem_error& e) {
    removeCopy();
    throw RunError(kHeading, g_.RegistrationDbPath, 0, "", "", kErrPathFileAccess,
                   "Path/File access error (" + e.code().message() + ")");
  }

  const std::int32_t sizeAfter = FileLength(g_.RegistrationDbPath, kHeading);
  g_.MessageText = "Uncompressed file size: " + FormatCount(sizeBefore) + "\r\n" +
                   "Compressed file size: " + FormatCount(sizeAfter) + "  |  " +
                   "Compression ratio: " + CompressionRatioText(sizeBefore, sizeAfter);
  status_.SetCaption(kStatusForm, status_window::kStatus, g_.MessageText);
  status_.Refresh(kStatusForm);

  g_.ActionText = g_.RunTitle + "Compressing database !";
  g_.LogDateTime = std::chrono::system_clock::now();
  g_.DatabaseSize = sizeAfter;
  g_.CurrentFileSize = 0;
  g_.RecordsRead = 0;

  g_.TheWorkspace = &g_.DBEngine.Workspaces(0);
  LogToRegistrationDb();
}

void Code::LogToRegistrationDb() {
  try {
    g_.TheDatabase = g_.TheWorkspace->OpenDatabase(g_.RegistrationDbPath);
    g_.LogRecordset = g_.TheDatabase->OpenRecordset("ProcessLog", dao::dbOpenTable);
    WriteProcessLog();
    g_.LogRecordset->Close();
    g_.LogRecordset.reset();
    g_.TheDatabase->Close();
    g_.TheDatabase.reset();
  } catch (...) {
    g_.LogRecordset.reset();
    g_.TheDatabase.reset();
    throw;
  }
}

}  // namespace pylorak
