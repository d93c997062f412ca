// File steps shared by the creation forms: making a new, empty database that replaces whatever
// file sits at a database path. A step that fails raises a RunError naming the file and the
// reason, under the heading of the form that was working, so the command can show it and stop
// before anything else runs.
#pragma once

#include <memory>
#include <string>

#include "engine/dao.h"

namespace pylorak {

// A new database built under a temporary name beside its own, "<path>.creating", that takes
// its own name, replacing the file there, only once it is complete (Publish). A failure, a full
// disk or a kill on the way leaves the previous file under that name, or none, and never a
// half-made database. A temporary file that a killed creation left is removed first; one that
// is not published is removed when the object goes (its database must be closed by then).
class NewDatabaseFile {
 public:
  NewDatabaseFile(std::string path, std::string heading);
  ~NewDatabaseFile();
  NewDatabaseFile(const NewDatabaseFile&) = delete;
  NewDatabaseFile& operator=(const NewDatabaseFile&) = delete;

  const std::string& Path() const { return path_; }

  // Creates the database under the temporary name with the General sort order, closes it and
  // opens it again, as a new file is always handed on; returns it open.
  std::unique_ptr<dao::Database> Create(dao::Workspace& workspace);

  // Gives the complete, closed database its own name in one rename.
  void Publish();

 private:
  void RemoveBuilding() noexcept;

  std::string path_;
  std::string building_;
  std::string heading_;
  bool published_ = false;
};

// Runs work; an engine or file-system failure inside becomes a RunError naming path.
template <class Work>
void NamingFile(const std::string& heading, const std::string& path, Work&& work);

// The RunError for the failure being handled (call inside a catch block only).
[[noreturn]] void RethrowNamingFile(const std::string& heading, const std::string& path);

template <class Work>
void NamingFile(const std::string& heading, const std::string& path, Work&& work) {
  try {
    work();
  } catch (...) {
    RethrowNamingFile(heading, path);
  }
}

}  // namespace pylorak
