// Finding a file by name in any letter case, by looking at the entries of its folder: on a file
// system where case matters, "PYLORAK.INI" and "pylorak.ini" are different names, but the
// program treats them as the same file.
#pragma once

#include <optional>
#include <string>

namespace pylorak {

// The name of the first entry of `folder` ("" = the current folder) that equals `name` ignoring
// letter case; an exact match wins over others. nullopt when none exists or the folder cannot be
// read.
std::optional<std::string> FindNameIgnoringCase(const std::string& folder, const std::string& name);

// `path` itself when it exists; otherwise the same path with its last part replaced by the
// folder entry that matches it ignoring case; otherwise `path` unchanged.
std::string ResolveIgnoringCase(const std::string& path);

// The file a write to `path` reaches: `path` with the symbolic links at its end followed, each
// relative to the folder of the link. A link that points nowhere gives the path it points to;
// a loop of links stops after 40.
std::string FollowLinks(const std::string& path);

}  // namespace pylorak
