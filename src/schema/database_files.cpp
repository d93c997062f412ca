#include "schema/database_files.h"

#include <filesystem>
#include <system_error>

#include "common/run_error.h"
#include "platform/platform.h"

namespace pylorak {

void RethrowNamingFile(const std::string& heading, const std::string& path) {
  try {
    throw;
  } catch (const RunError&) {
    throw;
  } catch (const dao::EngineError& e) {
    // A fault of a database file names that file, which need not be the one being worked on
    // (a run that holds several databases open stores rows and closes them together).
    const bool otherFile = e.IsFileFault() && path.rfind(e.file, 0) != 0;
    throw RunError(heading, otherFile ? e.file : path, 0, e.field, "", e.Number(), e.Description());
  } catch (const std::filesystem::filesystem_error& e) {
    throw RunError(heading, path, 0, "", "", kErrPathFileAccess,
                   "Path/File access error (" + e.code().message() + ")");
  }
}

void DeleteExistingFile(const std::string& path, const std::string& heading) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || !(std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status))) return;
  // An earlier run's database can be large: its storage is freed on a thread of its own.
  const platform::Outcome removed = platform::RemoveFileInBackground(path);
  if (!removed.Ok() && removed.fault != platform::Fault::NotFound) {
    throw RunError(heading, path, 0, "", "", kErrPathFileAccess,
                   "Path/File access error (the file cannot be deleted: " + removed.message + ")");
  }
}

std::unique_ptr<dao::Database> CreateEmptyDatabase(dao::Workspace& workspace, const std::string& path,
                                                   const std::string& heading) {
  std::unique_ptr<dao::Database> db;
  NamingFile(heading, path, [&] {
    db = workspace.CreateDatabase(path, dao::dbLangGeneral);
    db->Close();
    db = workspace.OpenDatabase(path);
  });
  return db;
}

}  // namespace pylorak
