/*
 * Reads database files with programs other than the engine and turns what they print into tables,
 * schemas and cells that tests can compare. The wrappers build an argument list, RunOk runs it
 * through RunTool and throws on failure, and a parser takes the captured text: ParseAccessSchema
 * and AddMysqlIndexes for mdb-schema, ParseExportCsv for mdb-export, ParseReaderJson for dump.mjs.
 * Disagreements runs both readers on one file and compares them table by table. Output that the
 * CSV and JSON parsers cannot make sense of raises OutsideReaderError, so a broken run is not
 * taken for an empty table.
 */
#include "outside_readers.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;
#endif

namespace pylorak::outside {

namespace {

#ifdef PYLORAK_OUTSIDE_DIR
constexpr const char* kOutsideDir = PYLORAK_OUTSIDE_DIR;
#else
// Without the build's definition the folder is relative, so it is found when the working directory
// is the root of the source tree.
constexpr const char* kOutsideDir = "tests/outside";
#endif

// Joins the arguments with spaces and no quoting, for error messages; the result is not meant to
// be run.
std::string Describe(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& arg : argv) {
    if (!text.empty()) text += ' ';
    text += arg;
  }
  return text;
}

// Runs a reader and insists on success.
std::string RunOk(const std::vector<std::string>& argv) {
  ToolRun run = RunTool(argv);
  if (!run.Ok()) {
    throw OutsideReaderError(Describe(argv) + " failed with status " + std::to_string(run.exitStatus) + ": " +
                             run.err);
  }
  return std::move(run.out);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final newline adds no empty line at the end, while empty lines in between are kept:
  // "a\r\n\nb\n" gives "a", "" and "b". After a last line without a newline, start becomes size +
  // 1, which ends the loop.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// ---- a small JSON reader for dump.mjs's output (objects, arrays, strings, numbers, literals) ----

struct JsonMember;

// One value of any kind. kind tells which field holds it: boolean, number, text, items or members;
// the others keep their defaults, and a null uses none of them.
struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  // A struct of its own rather than std::pair: clang does not compile libstdc++'s pair of a
  // type still being defined.
  std::vector<JsonMember> members;

  const Json* Member(std::string_view key) const;
};

struct JsonMember {
  std::string name;
  Json value;
};

// Searches in document order, so the first of two members with the same name wins. A value that is
// not an object has no members and gives null, as a missing name does. The pointer leads into this
// object and ends with it.
const Json* Json::Member(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

// A recursive descent parser that goes forward through the text once. pos_ is the next unread byte
// and stays within 0 to size, which keeps the substr calls valid even at the end. It holds a view,
// so the text must outlive the parser; the Json it returns owns copies.
class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  Json ParseDocument() {
    Json value = ParseValue(0);
    SkipSpace();
    // Text left over after the value is an error, so stray lines printed behind the document do
    // not pass unnoticed.
    if (pos_ != text_.size()) Fail("unexpected text after the document");
    return value;
  }

 private:
  // Bounds the recursion of ParseValue, and with it the stack. The document is depth 0, so a value
  // inside 64 nested arrays or objects is still read and one level more fails.
  static constexpr int kMaxDepth = 64;

  [[noreturn]] void Fail(const std::string& what) const {
    throw OutsideReaderError("mdb-reader output: " + what + " at offset " + std::to_string(pos_));
  }

  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  // Moves past word when it comes next and leaves pos_ alone otherwise, so callers can try
  // alternatives in turn.
  bool Consume(std::string_view word) {
    if (text_.substr(pos_, word.size()) == word) {
      pos_ += word.size();
      return true;
    }
    return false;
  }

  // Picks the kind from the first character after the white space, and leaves pos_ right behind
  // the value. Each caller skips the space that follows.
  Json ParseValue(int depth) {
    if (depth > kMaxDepth) Fail("nesting too deep");
    SkipSpace();
    if (pos_ >= text_.size()) Fail("unexpected end");
    Json value;
    char c = text_[pos_];
    if (c == '{') {
      value.kind = Json::Kind::kObject;
      ++pos_;
      SkipSpace();
      // The empty object is settled before the loop. After a comma the loop insists on another
      // name, so {"a":1,} is refused.
      if (Consume("}")) return value;
      while (true) {
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != '"') Fail("expected a member name");
        std::string key = ParseString();
        SkipSpace();
        if (!Consume(":")) Fail("expected ':'");
        value.members.push_back({std::move(key), ParseValue(depth + 1)});
        SkipSpace();
        if (Consume("}")) return value;
        if (!Consume(",")) Fail("expected ',' or '}'");
      }
    }
    if (c == '[') {
      value.kind = Json::Kind::kArray;
      ++pos_;
      SkipSpace();
      // Likewise for arrays: in [1,] the element after the comma would start with ']' and fails as
      // an unexpected character.
      if (Consume("]")) return value;
      while (true) {
        value.items.push_back(ParseValue(depth + 1));
        SkipSpace();
        if (Consume("]")) return value;
        if (!Consume(",")) Fail("expected ',' or ']'");
      }
    }
    if (c == '"') {
      value.kind = Json::Kind::kString;
      value.text = ParseString();
      return value;
    }
    if (Consume("null")) return value;
    if (Consume("true")) {
      value.kind = Json::Kind::kBool;
      value.boolean = true;
      return value;
    }
    if (Consume("false")) {
      value.kind = Json::Kind::kBool;
      return value;
    }
    // Collects the longest run of characters that can occur in a number and leaves the judgement
    // to from_chars, which does not depend on the locale.
    std::size_t start = pos_;
    while (pos_ < text_.size() && std::strchr("+-0123456789.eE", text_[pos_]) != nullptr) ++pos_;
    if (start == pos_) Fail("unexpected character");
    value.kind = Json::Kind::kNumber;
    auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, value.number);
    // The whole run must be one number: "1.2.3" stops after "1.2" and fails here, as does "+1",
    // since from_chars takes no leading plus.
    if (ec != std::errc() || end != text_.data() + pos_) Fail("bad number");
    return value;
  }

  unsigned ParseHex4() {
    if (pos_ + 4 > text_.size()) Fail("short \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      char h = text_[pos_++];
      code <<= 4;
      if (h >= '0' && h <= '9')
        code |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f')
        code |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        code |= static_cast<unsigned>(h - 'A' + 10);
      else
        Fail("bad \\u escape");
    }
    return code;
  }

  // Writes a code point in one to four bytes, the lead byte telling the length and each further
  // byte carrying six bits. 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC. ParseString replaces
  // surrogates before it calls this.
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string ParseString() {
    ++pos_;  // opening quote
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) Fail("unterminated string");
      char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        // Bytes outside escapes are copied as they are, so UTF-8 text passes through unchanged.
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) Fail("unterminated escape");
      char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = ParseHex4();
          if (code >= 0xD800 && code < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            unsigned low = ParseHex4();
            if (low >= 0xDC00 && low < 0xE000) {
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // The second escape was no partner: the high surrogate becomes a replacement
              // character, and the escape already read goes on as a code of its own so that it is
              // not lost.
              AppendUtf8(out, 0xFFFD);
              code = low;
            }
          }
          // A lone surrogate (possible in a JavaScript string) becomes the replacement character.
          if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
          AppendUtf8(out, code);
          break;
        }
        default: Fail("bad escape");
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Fetches a member the output must have. Absence and a wrong kind raise the same error, so callers
// can use the field for that kind without another test. The reference points into object, which
// must stay alive.
const Json& Need(const Json& object, std::string_view key, Json::Kind kind) {
  const Json* value = object.Member(key);
  if (value == nullptr || value->kind != kind) {
    throw OutsideReaderError("mdb-reader output: missing or mistyped member \"" + std::string(key) + "\"");
  }
  return *value;
}

// ---- mdb-schema text ----

// The name between the quoting characters of the backend: [name] (access) or `name` (mysql).
std::string Unquote(std::string_view text, char open, char close) {
  // When the opening character is missing, a is npos and a + 1 wraps to 0; the second search is
  // then still valid, and the test below returns an empty name.
  std::size_t a = text.find(open);
  std::size_t b = text.find(close, a + 1);
  if (a == std::string_view::npos || b == std::string_view::npos) return {};
  return std::string(text.substr(a + 1, b - a - 1));
}

std::string Trim(std::string_view text) {
  std::size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  // The trailing set also holds the comma that separates column lines: "Text (50), " becomes "Text
  // (50)".
  std::size_t b = text.find_last_not_of(" \t\r\n,");
  return std::string(text.substr(a, b - a + 1));
}

// Goes through the access output line by line. CREATE TABLE opens a table, " (" starts its columns
// and ");" ends them; lines outside those brackets, such as comments and index statements, are
// passed over. A column line goes to the table opened last.
std::vector<SchemaTable> ParseAccessSchema(std::string_view text) {
  std::vector<SchemaTable> tables;
  bool inColumns = false;
  for (const std::string& line : SplitLines(text)) {
    if (line.rfind("CREATE TABLE ", 0) == 0) {
      tables.push_back(SchemaTable{Unquote(line, '[', ']'), {}, {}});
      continue;
    }
    if (tables.empty()) continue;
    if (line == " (") {
      inColumns = true;
      continue;
    }
    if (line.rfind(");", 0) == 0) {
      inColumns = false;
      continue;
    }
    if (!inColumns) continue;
    std::size_t close = line.find(']');
    if (line.find('[') == std::string::npos || close == std::string::npos) continue;
    SchemaColumn column;
    column.name = Unquote(line, '[', ']');
    // Trimming first removes the trailing comma, so that NOT NULL stands at the very end where the
    // test looks for it. "[Key] Text (50) NOT NULL, " gives the name Key, notNull set and the type
    // "Text (50)".
    std::string type = Trim(std::string_view(line).substr(close + 1));
    constexpr std::string_view kNotNull = " NOT NULL";
    if (type.size() >= kNotNull.size() &&
        type.compare(type.size() - kNotNull.size(), kNotNull.size(), kNotNull) == 0) {
      column.notNull = true;
      type.erase(type.size() - kNotNull.size());
    }
    column.type = Trim(type);
    tables.back().columns.push_back(std::move(column));
  }
  return tables;
}

// Collects the names between pairs of backticks and ignores what lies between the pairs: "`a`,
// `b`" gives a and b. A backtick without a partner ends the search.
std::vector<std::string> BacktickNames(std::string_view list) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (true) {
    std::size_t a = list.find('`', pos);
    if (a == std::string_view::npos) break;
    std::size_t b = list.find('`', a + 1);
    if (b == std::string_view::npos) break;
    names.emplace_back(list.substr(a + 1, b - a - 1));
    pos = b + 1;
  }
  return names;
}

// Index lines of the mysql backend:
//   ALTER TABLE `T` ADD INDEX `name` (`a`, `b`);
//   ALTER TABLE `T` ADD UNIQUE INDEX `name` (`a`);
//   ALTER TABLE `T` ADD PRIMARY KEY (`a`);
void AddMysqlIndexes(std::string_view text, std::vector<SchemaTable>& tables) {
  for (const std::string& line : SplitLines(text)) {
    // rest is a view into line that shrinks as take and name accept pieces from its front. A piece
    // that does not match leaves it unchanged, which lets the three forms be tried one after
    // another.
    std::string_view rest(line);
    // Takes `word` off the front of rest when it is there.
    auto take = [&rest](std::string_view word) {
      if (rest.substr(0, word.size()) != word) return false;
      rest.remove_prefix(word.size());
      return true;
    };
    // Takes a name up to its closing backtick.
    auto name = [&rest](std::string& out) {
      const std::size_t end = rest.find('`');
      if (end == std::string_view::npos) return false;
      out = std::string(rest.substr(0, end));
      rest.remove_prefix(end + 1);
      return true;
    };
    std::string tableName;
    if (!take("ALTER TABLE `") || !name(tableName)) continue;
    SchemaIndex index;
    if (take(" ADD PRIMARY KEY")) {
      // This form carries no index name, so none is read; the primary flag identifies the index.
      index.primary = index.unique = true;
    } else if (take(" ADD UNIQUE INDEX `")) {
      index.unique = true;
      if (!name(index.name)) continue;
    } else if (!take(" ADD INDEX `") || !name(index.name)) {
      continue;
    }
    // close is measured before take removes the two characters " (", hence the close - 2 below.
    // For " (`a`, `b`);" close is 10, and the list is the 8 characters that remain before the
    // bracket.
    const std::size_t close = rest.rfind(");");
    if (!take(" (") || close == std::string_view::npos || close < 2) continue;
    index.columns = BacktickNames(rest.substr(0, close - 2));
    // The index is attached by table name, so the tables must already be there from the access
    // output; an index of a table not listed is dropped.
    for (SchemaTable& table : tables) {
      if (table.name == tableName) table.indexes.push_back(index);
    }
  }
}

}  // namespace

// ---- Table and Dump ----

std::vector<std::string> Table::ColumnNames() const {
  std::vector<std::string> names;
  for (const Column& c : columns) names.push_back(c.name);
  return names;
}

std::optional<std::size_t> Table::ColumnIndex(std::string_view column) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == column) return i;
  }
  return std::nullopt;
}

std::vector<Cell> Table::ColumnValues(std::string_view column) const {
  std::optional<std::size_t> i = ColumnIndex(column);
  if (!i) throw OutsideReaderError("table " + name + " has no column " + std::string(column));
  std::vector<Cell> values;
  // A row too short for the column gives a Null cell, so the result has one value per row and its
  // positions match the row numbers.
  for (const Row& row : rows) values.push_back(*i < row.size() ? row[*i] : Cell{});
  return values;
}

// Unlike ColumnValues, this throws when the row or the cell is not there. The reference points
// into rows and is valid while they are unchanged.
const Cell& Table::At(std::size_t row, std::string_view column) const {
  std::optional<std::size_t> i = ColumnIndex(column);
  if (!i) throw OutsideReaderError("table " + name + " has no column " + std::string(column));
  if (row >= rows.size() || *i >= rows[row].size()) {
    throw OutsideReaderError("table " + name + " has no row " + std::to_string(row));
  }
  return rows[row][*i];
}

std::vector<std::string> Dump::TableNames(bool includeSystem) const {
  std::vector<std::string> names;
  for (const Table& t : tables) {
    if (includeSystem || !t.system) names.push_back(t.name);
  }
  return names;
}

const Table* Dump::Find(std::string_view name) const {
  for (const Table& t : tables) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// For tests that need the table: the error names it, where Find would give null. Both lead into
// tables, so the Dump must outlive the result.
const Table& Dump::Get(std::string_view name) const {
  const Table* table = Find(name);
  if (table == nullptr) throw OutsideReaderError("mdb-reader found no table " + std::string(name));
  return *table;
}

const SchemaColumn* SchemaTable::FindColumn(std::string_view column) const {
  for (const SchemaColumn& c : columns) {
    if (c.name == column) return &c;
  }
  return nullptr;
}

const SchemaIndex* SchemaTable::FindIndex(std::string_view index) const {
  for (const SchemaIndex& i : indexes) {
    if (i.name == index) return &i;
  }
  return nullptr;
}

// ---- running programs ----

#ifndef _WIN32
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest(path);
  while (true) {
    std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty entry in PATH means the current directory.
    if (dir.empty()) dir = ".";
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// Runs a program found through PATH to its end and captures both outputs. A failing status is
// returned for the caller to judge, as RunOk does; an exception means that the program could not
// be started. There is no time limit, so a program that hangs holds the caller.
ToolRun RunTool(const std::vector<std::string>& argv) {
  if (argv.empty()) throw OutsideReaderError("RunTool: no program");
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec keeps the pipe ends themselves out of the child. The copies that dup2 makes at 1
  // and 2 lose the flag and stay open for the program's output.
  if (::pipe2(outPipe, O_CLOEXEC) != 0)
    throw OutsideReaderError("pipe: " + std::string(std::strerror(errno)));
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    throw OutsideReaderError("pipe: " + std::string(std::strerror(errno)));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  // Same environment, C locale (decimal points, message texts).
  std::vector<std::string> envStore;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    // The old entries are left out before the new ones are added, so that neither name occurs
    // twice in the child's environment.
    if (entry.rfind("LC_ALL=", 0) == 0 || entry.rfind("LANG=", 0) == 0) continue;
    envStore.emplace_back(entry);
  }
  envStore.emplace_back("LC_ALL=C.UTF-8");
  envStore.emplace_back("LANG=C.UTF-8");
  std::vector<char*> envp;
  // The pointers lead into the strings of envStore, so they are taken after the last one is added:
  // growth of the vector could move the strings.
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  // posix_spawnp wants pointers to non-const characters, which a copy can give and the const argv
  // cannot.
  std::vector<std::string> args = argv;
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);

  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), envp.data());
  // With the child started, the parent closes its own copies of the write ends. While one stayed
  // open, the reads below would not see the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    // posix_spawnp returns the error number instead of setting errno, so the message is made from
    // rc.
    throw OutsideReaderError("cannot run " + argv[0] + ": " + std::strerror(rc));
  }

  ToolRun run;
  // Both pipes are watched together. Reading one to its end first could block for good: the child
  // would stop on the other pipe once it was full, and so not finish the first.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up or error also leads to a read, which then returns 0 or fails and closes the
      // pipe; without that the loop would spin on the same event.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll ignores negative descriptors, so the finished pipe can keep its place in fds and
        // the indexes of sinks still match.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Closes what a failed poll left open; after a normal end both are already -1.
  for (pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }

  int status = 0;
  // Waits even when reading broke off, so that no zombie process remains, and starts again when a
  // signal interrupts the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  // An end by a signal is given as the shell does, 128 plus the number: SIGKILL (9) gives 137.
  if (WIFEXITED(status))
    run.exitStatus = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    run.exitStatus = 128 + WTERMSIG(status);
  return run;
}
#else
// The Windows build checks its files with the readers on Linux: nothing is run here.
bool OnPath(const std::string&) { return false; }

ToolRun RunTool(const std::vector<std::string>& argv) {
  throw OutsideReaderError("cannot run " + (argv.empty() ? std::string("a program") : argv[0]) +
                           ": the Windows build runs no outside reader");
}
#endif

std::filesystem::path ReaderFolder() { return kOutsideDir; }

bool MdbToolsAvailable() {
  // Looked up at the first call and kept for the life of the process, so a later change of PATH is
  // not noticed.
  static const bool available =
      OnPath("mdb-ver") && OnPath("mdb-tables") && OnPath("mdb-schema") && OnPath("mdb-export");
  return available;
}

bool MdbReaderAvailable() {
  static const bool available =
      OnPath("node") && std::filesystem::exists(ReaderFolder() / "dump.mjs") &&
      std::filesystem::exists(ReaderFolder() / "node_modules" / "mdb-reader" / "package.json");
  return available;
}

bool Available() { return MdbToolsAvailable() && MdbReaderAvailable(); }

// ---- mdbtools ----

std::string MdbVer(const std::filesystem::path& file) {
  std::vector<std::string> lines = SplitLines(RunOk({"mdb-ver", file.string()}));
  return lines.empty() ? std::string() : Trim(lines.front());
}

std::vector<std::string> MdbTables(const std::filesystem::path& file, bool includeSystem) {
  // -1 prints one name per line, which keeps names with spaces whole.
  std::vector<std::string> argv = {"mdb-tables", "-1"};
  if (includeSystem) argv.emplace_back("-S");
  argv.push_back(file.string());
  std::vector<std::string> names;
  for (std::string& line : SplitLines(RunOk(argv))) {
    if (!line.empty()) names.push_back(std::move(line));
  }
  return names;
}

std::string MdbSchemaText(const std::filesystem::path& file, std::string_view table,
                          std::string_view backend) {
  std::vector<std::string> argv = {"mdb-schema", "--indexes", "--not-null", "--no-relations"};
  // An empty table name leaves out -T, and the schema of the whole file is printed.
  if (!table.empty()) {
    argv.emplace_back("-T");
    argv.emplace_back(table);
  }
  argv.push_back(file.string());
  argv.emplace_back(backend);
  return RunOk(argv);
}

std::vector<SchemaTable> MdbSchema(const std::filesystem::path& file) {
  // Two runs, because each backend supplies a part: column types and NOT NULL come from the access
  // text, indexes from the ALTER TABLE lines of the mysql text. The order matters, as the second
  // step adds to the tables of the first.
  std::vector<SchemaTable> tables = ParseAccessSchema(MdbSchemaText(file, {}, "access"));
  AddMysqlIndexes(MdbSchemaText(file, {}, "mysql"), tables);
  return tables;
}

SchemaTable MdbSchemaTable(const std::filesystem::path& file, std::string_view table) {
  std::vector<SchemaTable> tables = ParseAccessSchema(MdbSchemaText(file, table, "access"));
  AddMysqlIndexes(MdbSchemaText(file, table, "mysql"), tables);
  for (SchemaTable& t : tables) {
    // The name is compared exactly, including case.
    if (t.name == table) return std::move(t);
  }
  throw OutsideReaderError("mdb-schema found no table " + std::string(table) + " in " + file.string());
}

Table MdbExport(const std::filesystem::path& file, std::string_view table) {
  // Both formats are the same, so a value is printed with date and time to the second whichever of
  // the two applies. Binary data comes as hex digits.
  std::string csv = RunOk({"mdb-export", "-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S", "-b", "hex",
                           file.string(), std::string(table)});
  Table result = ParseExportCsv(csv);
  result.name = std::string(table);
  return result;
}

// Reads the CSV one character at a time. The first record is the header, the rest are rows. An
// unquoted empty field is Null and a quoted one is empty text: the record 1,"", holds "1", "" and
// Null.
Table ParseExportCsv(std::string_view csv) {
  std::vector<Row> records;
  Row record;
  std::string field;
  bool quoted = false;    // this field began with a quote
  bool inQuotes = false;  // inside the quotes now
  bool fieldStarted = false;
  auto endField = [&]() {
    if (quoted || !field.empty())
      record.emplace_back(std::move(field));
    else
      record.emplace_back(std::nullopt);
    // A moved-from string may still hold anything, so it is cleared before the next field.
    field.clear();
    quoted = false;
    fieldStarted = false;
  };
  auto endRecord = [&]() {
    endField();
    records.push_back(std::move(record));
    record.clear();
  };
  for (std::size_t i = 0; i < csv.size(); ++i) {
    char c = csv[i];
    if (inQuotes) {
      if (c == '"') {
        // A doubled quote stands for one: "a""b" is a"b. The second is skipped, or it would end
        // the field. Commas and line ends within quotes are plain data.
        if (i + 1 < csv.size() && csv[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          inQuotes = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    // A quote opens a quoted field just at its start; later in an unquoted field it is kept as a
    // character.
    if (c == '"' && !fieldStarted) {
      quoted = true;
      inQuotes = true;
      fieldStarted = true;
    } else if (c == ',') {
      endField();
    } else if (c == '\n') {
      // A blank line is a record with a single Null, not something to skip: in a table of one
      // column a Null looks like that.
      endRecord();
    } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
      // CR LF ends a record like LF.
    } else {
      field += c;
      fieldStarted = true;
    }
  }
  if (inQuotes) throw OutsideReaderError("mdb-export output ends inside a quoted field");
  // Takes in a last record without a newline. After a closing newline nothing is pending, so no
  // extra row appears.
  if (fieldStarted || !record.empty()) endRecord();

  Table table;
  if (records.empty()) return table;
  // The header gives names alone, so type and size stay empty and 0; types have to come from the
  // other reader.
  for (Cell& name : records.front()) table.columns.push_back(Column{name.value_or(""), "", 0});
  for (std::size_t r = 1; r < records.size(); ++r) {
    // A row of another width is refused, so each cell can be reached by the index of its column.
    if (records[r].size() != table.columns.size()) {
      throw OutsideReaderError("mdb-export record " + std::to_string(r) + " has " +
                               std::to_string(records[r].size()) + " fields, the header " +
                               std::to_string(table.columns.size()));
    }
    table.rows.push_back(std::move(records[r]));
  }
  table.rowCount = table.rows.size();
  return table;
}

// ---- mdb-reader ----

Dump ReaderDump(const std::filesystem::path& file, const ReaderOptions& options) {
  std::string script = (ReaderFolder() / "dump.mjs").string();
  std::vector<std::string> argv = {"node", script, std::filesystem::absolute(file).string()};
  // With no tables named, no --table is passed and the choice is left to the script.
  for (const std::string& table : options.tables) {
    argv.emplace_back("--table");
    argv.push_back(table);
  }
  if (options.maxRows) {
    argv.emplace_back("--max-rows");
    argv.push_back(std::to_string(*options.maxRows));
  }
  return ParseReaderJson(RunOk(argv));
}

// ---- both ----

std::vector<std::string> Disagreements(const std::filesystem::path& file, std::size_t maxReports) {
  // The column types whose values are compared cell by cell. For any other type the comparison
  // stops at column names and row counts.
  static const std::vector<std::string_view> kAlike = {"text",    "memo",     "byte",     "integer", "long",
                                                       "boolean", "datetime", "currency", "binary"};
  std::vector<std::string> reports;
  auto report = [&](std::string line) {
    // Past the limit further findings are dropped, while the comparison itself runs on to the end.
    if (reports.size() < maxReports) reports.push_back(std::move(line));
  };
  // Values are shown in quotes and Null without them, so the text "Null" and a missing value look
  // different in a report.
  auto show = [](const Cell& c) { return c ? "\"" + *c + "\"" : std::string("Null"); };

  Dump dump = ReaderDump(file);
  std::vector<std::string> names = dump.TableNames(false);
  // Compared as lists, so the same names in another order count as a difference too.
  if (MdbTables(file, false) != names) report("the readers list different user tables");
  for (const std::string& name : names) {
    const Table& r = dump.Get(name);
    if (!r.error.empty()) {
      report(name + ": mdb-reader cannot read it: " + r.error);
      continue;
    }
    Table e = MdbExport(file, name);
    // Columns and row counts must agree before the cells are compared, since the loops below use
    // the same row and column index in both tables. Each mismatch is therefore reported once and
    // the table is left.
    if (e.ColumnNames() != r.ColumnNames()) {
      report(name + ": the readers see different columns");
      continue;
    }
    if (e.rows.size() != r.rows.size()) {
      report(name + ": mdb-export sees " + std::to_string(e.rows.size()) + " rows, mdb-reader " +
             std::to_string(r.rows.size()));
      continue;
    }
    for (std::size_t c = 0; c < r.columns.size(); ++c) {
      if (std::find(kAlike.begin(), kAlike.end(), r.columns[c].type) == kAlike.end()) continue;
      for (std::size_t row = 0; row < r.rows.size(); ++row) {
        if (e.rows[row][c] != r.rows[row][c]) {
          report(name + "." + r.columns[c].name + " row " + std::to_string(row) + ": mdb-export " +
                 show(e.rows[row][c]) + ", mdb-reader " + show(r.rows[row][c]));
        }
      }
    }
  }
  return reports;
}

// Turns the document into a Dump, copying the texts out of the Json tree. name, columns and rows
// are required in each table; system, error and rowCount may be absent.
Dump ParseReaderJson(std::string_view json) {
  Json document = JsonParser(json).ParseDocument();
  if (document.kind != Json::Kind::kObject) throw OutsideReaderError("mdb-reader output: not an object");
  Dump dump;
  for (const Json& t : Need(document, "tables", Json::Kind::kArray).items) {
    Table table;
    table.name = Need(t, "name", Json::Kind::kString).text;
    if (const Json* system = t.Member("system"); system != nullptr) table.system = system->boolean;
    // A table the script could not read carries its reason here, and Disagreements looks at it
    // before it compares anything.
    if (const Json* error = t.Member("error"); error != nullptr && error->kind == Json::Kind::kString) {
      table.error = error->text;
    }
    if (const Json* count = t.Member("rowCount"); count != nullptr && count->kind == Json::Kind::kNumber) {
      table.rowCount = static_cast<std::size_t>(count->number);
    }
    for (const Json& c : Need(t, "columns", Json::Kind::kArray).items) {
      table.columns.push_back(Column{Need(c, "name", Json::Kind::kString).text,
                                     Need(c, "type", Json::Kind::kString).text,
                                     static_cast<int>(Need(c, "size", Json::Kind::kNumber).number)});
    }
    for (const Json& r : Need(t, "rows", Json::Kind::kArray).items) {
      if (r.kind != Json::Kind::kArray) throw OutsideReaderError("mdb-reader output: a row is not an array");
      Row row;
      for (const Json& v : r.items) {
        // Cells are expected as text or null. A bare number or boolean is an error, because its
        // text form would have to be guessed before it could be compared with the CSV.
        if (v.kind == Json::Kind::kNull)
          row.emplace_back(std::nullopt);
        else if (v.kind == Json::Kind::kString)
          row.emplace_back(v.text);
        else
          throw OutsideReaderError("mdb-reader output: a value is not text or null");
      }
      table.rows.push_back(std::move(row));
    }
    // Without a count in the output, the rows that were read are counted; a given count is kept
    // even when it differs from them.
    if (t.Member("rowCount") == nullptr) table.rowCount = table.rows.size();
    dump.tables.push_back(std::move(table));
  }
  return dump;
}

}  // namespace pylorak::outside
