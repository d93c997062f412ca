// The private-profile (INI) file: one reader and one writer with the semantics the settings rely
// on. Section and key names match without letter case; a missing file, section or key gives the
// caller's default; a value comes back cut to the buffer size less one, as the platform call
// returns it. Writing updates an existing file in place, keeping its other lines, comments and
// line ends, and replaces the file only once the new text is complete.
//
// Free functions; nothing is cached between calls, so every read sees the file as it is now.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pylorak {

// The value of `key` in `section` of the file at `path`, or `defaultValue`; at most
// `bufferSize` - 1 characters of either. The value is the text after the first "=", without
// surrounding blanks and without one pair of enclosing quotes.
std::string GetProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                             std::size_t bufferSize, const std::string& path);

// Why the file at `path` cannot be read ("it is a folder", or the system's reason); the empty
// text when it can be read, or when there is no file at all (every key then has its default).
// Nothing is opened that is not a regular file, so a pipe in its place cannot hold the caller.
std::string ProfileFileFault(const std::string& path);

// Sets `key` in `section` to `value`, creating the file and the section when needed. A key that
// exists keeps its place; a new key goes after the last entry of its section. A symbolic link is
// followed: the file it points to is the one written, and the link stays. Returns false when
// the file cannot be read or written, or when the value holds a line break (it would spill into
// the next line).
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& path);

}  // namespace pylorak
