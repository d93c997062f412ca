// File steps shared by the creation forms: replacing whatever file sits at a database path, and
// making a new, empty database there. A step that fails raises a RunError naming the file and
// the reason, under the heading of the form that was working, so the command can show it and
// stop before anything else runs.
#pragma once

#include <memory>
#include <string>

#include "engine/dao.h"

namespace pylorak {

// Deletes the file at path when there is one (a folder or nothing at all is left alone; the
// creation that follows then reports it).
void DeleteExistingFile(const std::string& path, const std::string& heading);

// Creates the database at path with the General sort order, closes it and opens it again, as a
// new file is always handed on; returns it open. The file must not exist.
std::unique_ptr<dao::Database> CreateEmptyDatabase(dao::Workspace& workspace, const std::string& path,
                                                   const std::string& heading);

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
