/*
 * Reads and updates INI files by loading the whole file into lines on each call. GetProfileString
 * scans those lines for a section and key; WriteProfileString changes one line or adds some,
 * rebuilds the text and swaps it in through a temporary file. Both use the same line parsers, so a
 * key is recognised alike in reading and writing. ProfileFileFault supplies the reason a file is
 * unreadable, which the reader itself hides behind the default.
 */
#include "common/settings_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/file_lookup.h"
#include "platform/letter_case.h"
#include "text/trim.h"

namespace pylorak {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) { return txt::Trim(s, kBlanks); }

// Lines are held without their terminators; the other two fields let the writer restore them. The
// defaults suit a file that does not exist yet.
struct ParsedFile {
  std::vector<std::string> lines;
  std::string lineEnd = "\n";
  bool endsWithLineEnd = true;
};

bool ReadLines(const std::string& path, ParsedFile& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  // An empty file sets the fail state of buffer, not of in, so it passes as a file of no lines.
  buffer << in.rdbuf();
  if (in.bad()) return false;
  const std::string all = buffer.str();
  // One \r\n anywhere selects that line end for the whole rewritten file.
  if (all.find("\r\n") != std::string::npos) out.lineEnd = "\r\n";
  out.endsWithLineEnd = all.empty() || all.back() == '\n';
  std::size_t start = 0;
  // A final line end adds no empty line: "a\nb\n" gives two lines, as "a\nb" does.
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// The section name of a "[name]" line; false for any other line.
bool SectionName(std::string_view line, std::string_view& name) {
  const std::string_view t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  const auto close = t.find(']');
  if (close == std::string_view::npos) return false;
  // Text after the bracket is ignored, so "[ DataFiles ] x" names DataFiles.
  name = Trim(t.substr(1, close - 1));
  return true;
}

// The key and value of a "key=value" line; false for comments, blanks and lines without "=".
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#') return false;
  // Splitting at the first "=" keeps later ones in the value: k=a=b gives k and a=b. A semicolon
  // inside a value is kept too, as comments are recognised at the line start.
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

std::string_view Unquote(std::string_view v) {
  // The size test keeps a lone quote character as it is. Blanks inside the quotes survive, because
  // trimming came before.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

std::string Cut(std::string_view v, std::size_t bufferSize) {
  // Without this test, 0 - 1 would wrap to the largest size and nothing would be cut.
  if (bufferSize == 0) return {};
  return std::string(v.substr(0, bufferSize - 1));
}

}  // namespace

std::string GetProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                             std::size_t bufferSize, const std::string& path) {
  ParsedFile file;
  if (!ReadLines(path, file)) return Cut(defaultValue, bufferSize);
  bool inSection = false;
  for (const std::string& line : file.lines) {
    std::string_view name;
    if (SectionName(line, name)) {
      // Set afresh at each heading, so a later section of the same name is searched as well; the
      // first matching key wins.
      inSection = EqualsIgnoringCase(name, section);
      continue;
    }
    std::string_view k, v;
    if (inSection && KeyValue(line, k, v) && EqualsIgnoringCase(k, key)) return Cut(Unquote(v), bufferSize);
  }
  return Cut(defaultValue, bufferSize);
}

std::string ProfileFileFault(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // Tested before ec, since a missing file may set ec too and is not a fault here.
  if (status.type() == fs::file_type::not_found) return {};
  if (ec) return ec.message();
  if (fs::is_directory(status)) return "it is a folder";
  if (!fs::is_regular_file(status)) return "it is not a plain file";
  // Cleared so that an error left by an earlier call is not reported as the reason.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return errno != 0 ? std::generic_category().message(errno) : "it cannot be opened";
  char probe;
  // An empty file ends in eof and fail, not bad, and so counts as readable.
  in.read(&probe, 1);
  if (in.bad()) return "it cannot be read";
  return {};
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& linkOrPath) {
  if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  // A key holding "=" would be split at that sign when read back and not be found.
  if (key.empty() || key.find_first_of("=\r\n") != std::string_view::npos) return false;
  // The new text replaces the file a link points to, not the link.
  const std::string path = FollowLinks(linkOrPath);
  if (!ProfileFileFault(path).empty()) return false;

  ParsedFile file;
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  if (exists && !ReadLines(path, file)) return false;
#ifdef _WIN32
  if (!exists) file.lineEnd = "\r\n";
#endif

  const std::string entry = std::string(key) + "=" + std::string(value);
  // This start value, one past the last line, means that the section was not found.
  std::size_t sectionLine = file.lines.size();  // index of the "[section]" line
  std::size_t lastEntry = 0;                    // last key line of the section
  bool found = false;
  bool inSection = false;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    std::string_view name;
    if (SectionName(file.lines[i], name)) {
      if (inSection) break;  // the section ended
      inSection = EqualsIgnoringCase(name, section);
      // Starting lastEntry at the heading puts the first key of an empty section directly below
      // it.
      if (inSection) sectionLine = lastEntry = i;
      continue;
    }
    if (!inSection) continue;
    std::string_view k, v;
    if (KeyValue(file.lines[i], k, v)) {
      if (EqualsIgnoringCase(k, key)) {
        file.lines[i] = entry;
        found = true;
        break;
      }
      // Comments and blanks do not move lastEntry. With [DataFiles], a=1 and a blank line before
      // the next section, it stays 1 and a new key is inserted at index 2, above the blank.
      lastEntry = i;
    }
  }
  if (!found) {
    if (sectionLine == file.lines.size()) {
      // A blank line sets the new section apart, unless the file is empty or already ends in one.
      if (!file.lines.empty() && !Trim(file.lines.back()).empty()) file.lines.emplace_back();
      file.lines.push_back("[" + std::string(section) + "]");
      file.lines.push_back(entry);
    } else {
      file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(lastEntry) + 1, entry);
    }
  }

  std::string text;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    text += file.lines[i];
    // The last line stays unterminated if the file had it so and an existing key was replaced;
    // after an addition it gets a line end.
    if (i + 1 < file.lines.size() || file.endsWithLineEnd || !found) text += file.lineEnd;
  }

  // Write beside the file, then replace it: a failed write leaves the old file whole.
  const std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    // Flushing brings buffered write errors, such as a full disk, to light before the test. The
    // block then closes the stream ahead of the rename.
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace pylorak
