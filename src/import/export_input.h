// Where an import step finds its file: in DataFolder, or, when the RA setting names a zip
// archive of the export, as a member of that archive. A member is read straight from the
// archive (through libzip), never unpacked to disk; its name is matched without regard to letter
// case, at the top of the archive or in one folder, and other members are ignored.
//
// A damaged archive (one that cannot be opened, or whose member cannot be read to its end) is
// reported as a damaged file is: a RunError naming the archive; a missing member is a missing file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/global.h"
#include "import/input_stream.h"

namespace pylorak {

struct ExportInput {
  std::string path;       // the file on disk, or the archive
  std::string member;     // the member's name in the archive; empty for a file on disk
  std::int64_t size = 0;  // length in bytes (of the member: uncompressed)

  bool InArchive() const { return !member.empty(); }
  // How reports name it: the path, or "<archive>, member <name>".
  std::string Display() const { return Display(path, member); }
  static std::string Display(const std::string& path, const std::string& member) {
    return member.empty() ? path : path + ", member " + member;
  }
};

// The step's file `name` ("co.dat"): in the export's archive when g.RaInputPath names one, else
// in g.DataFolder. nullopt when there is none (or no archive). Throws RunError (with heading)
// when the archive is damaged.
std::optional<ExportInput> FindExportInput(const Global& g, std::string_view name,
                                           const std::string& heading);

// A stream of the member `member` of the archive at `archive`, or null when either is empty
// (a file on disk, which the reader opens itself). Throws RunError when it cannot be opened.
std::unique_ptr<InputStream> OpenExportStream(const std::string& archive, const std::string& member,
                                              const std::string& heading);

}  // namespace pylorak
