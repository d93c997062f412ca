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
    // (a run that holds several databases open stores rows and closes them together). The
    // files of path itself (its journal, the file it is built as) are named by path.
    const bool otherFile = e.IsFileFault() && !e.file.empty() && e.file.rfind(path, 0) != 0;
    throw RunError(heading, otherFile ? e.file : path, 0, e.field, "", e.Number(), e.Description());
  } catch (const std::filesystem::filesystem_error& e) {
    throw RunError(heading, path, 0, "", "", kErrPathFileAccess,
                   "Path/File access error (" + e.code().message() + ")");
  }
}

namespace {

// The engine's rollback journal of a database file.
std::string JournalOf(const std::string& path) { return path + "-journal"; }

}  // namespace

NewDatabaseFile::NewDatabaseFile(std::string path, std::string heading)
    : path_(std::move(path)), building_(path_ + ".creating"), heading_(std::move(heading)) {
  RemoveBuilding();
}

NewDatabaseFile::~NewDatabaseFile() {
  if (!published_) RemoveBuilding();
}

void NewDatabaseFile::RemoveBuilding() noexcept {
  std::error_code ignored;
  for (const std::string& file : {building_, JournalOf(building_)}) {
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ignored)))
      std::filesystem::remove(file, ignored);
  }
}

std::unique_ptr<dao::Database> NewDatabaseFile::Create(dao::Workspace& workspace) {
  std::unique_ptr<dao::Database> db;
  NamingFile(heading_, path_, [&] {
    db = workspace.CreateDatabase(building_, dao::dbLangGeneral);
    db->Close();
    db = workspace.OpenDatabase(building_);
  });
  return db;
}

void NewDatabaseFile::Publish() {
  NamingFile(heading_, path_, [&] {
    // A journal under the own name belongs to the file being replaced: left there, the next
    // open would play it into the new database.
    const std::string journal = JournalOf(path_);
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(journal, ec)))
      std::filesystem::remove(journal);
    // An earlier run's database can be large: its storage is freed on a thread of its own.
    platform::StorageHold replaced = platform::StorageHold::Of(path_);
    std::filesystem::rename(building_, path_);
    published_ = true;
    replaced.ReleaseInBackground();
    platform::SyncFolderOf(path_);
  });
}

}  // namespace pylorak
