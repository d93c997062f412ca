/*
 * Tries a name as written first and only then scans the folder ignoring ASCII case; FollowLinks
 * separately walks symbolic links. File system errors end in no match or the path reached so far,
 * not in exceptions.
 */
#include "platform/file_lookup.h"

#include <filesystem>
#include <system_error>

#include "platform/letter_case.h"

namespace pylorak {

std::optional<std::string> FindNameIgnoringCase(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  if (fs::exists(dir / name, ec) && !ec) return name;
  std::optional<std::string> found;
  // An error midway ends the scan and keeps the best match so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (EqualsIgnoringCase(entry, name)) {
      // Folder order is unspecified, so the smallest name by byte value wins: A.ini before a.ini.
      if (!found || entry < *found) found = entry;  // the same choice on every run
    }
  }
  return found;
}

std::string ResolveIgnoringCase(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty() || fs::exists(path, ec)) return path;
  const fs::path p(path);
  const std::string name = p.filename().string();
  // A path ending in a separator has no last part to look up.
  if (name.empty()) return path;
  const auto found = FindNameIgnoringCase(p.parent_path().string(), name);
  if (!found) return path;
  return (p.parent_path() / *found).string();
}

std::string FollowLinks(const std::string& path) {
  namespace fs = std::filesystem;
  constexpr int kMostLinks = 40;
  fs::path p(path);
  std::error_code ec;
  for (int i = 0; i < kMostLinks && fs::is_symlink(fs::symlink_status(p, ec)); ++i) {
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    // The joined path is not normalized: /a/b linking to ../c gives /a/../c.
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return p.string();
}

}  // namespace pylorak
