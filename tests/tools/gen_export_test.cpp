// The export generator: same seed, same bytes; every record has the pieces its file needs and
// values that fit the fields they are loaded into; the files share their file numbers; and the
// edge-case mode really produces each irregularity while staying importable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#ifdef PYLORAK_HAVE_ZIP
#include <zip.h>
#endif

#include "../support/outside_readers.h"
#include "../support/temp_dir.h"

namespace pylorak {
namespace {

// Runs the export generator as a separate program and checks the bytes it writes. Generate runs it
// into a fresh folder and loads the six files; PhysicalLines, RepairedRecords and Split then break
// the content into lines, records and pieces, and CheckRecord holds the pieces against the table
// in Layouts. The tests compare runs with each other, with that table and with the bundled
// samples. The order here matters: ra.dat must stay first, because the clean-file test collects
// its file numbers before it looks up those of the other files.
const char* const kFiles[] = {"ra.dat", "co.dat", "en.dat", "hs.dat", "re.dat", "sc.dat"};

// Gives bare names, without going into sub-folders; the set makes the comparison independent of
// the order in which the directory is listed.
std::set<std::string> TestFolderEntries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// What a piece is loaded into: a text field of a size, a date, a number (optionally 16-bit), a
// memo, a text the import cuts itself, or a text converted to a 16-bit integer by the engine.
enum Kind { kText, kDate, kNumber, kInt16, kMemo, kCut, kTextInt16, kHeight };
// CheckRecord reads size for kText only. The other kinds have their limits written into their own
// case, so changing the 8 in D has no effect on the date check.
struct Piece {
  Kind kind;
  int size = 0;
};
using Layout = std::vector<Piece>;

Piece T(int size) { return {kText, size}; }
const Piece D{kDate, 8}, N{kNumber}, I{kInt16}, M{kMemo}, C{kCut}, S{kTextInt16}, H{kHeight};

// Keyed by the upper-case code that Code returns. The position in a list is the position in the
// record and its length is the number of pieces required, so adding or dropping an entry shifts
// the rule for each piece after it. The table is built on the first call and shared from then on.
const std::map<std::string, Layout>& Layouts() {
  static const std::map<std::string, Layout> layouts = {
      {"RA", {T(2), T(3), T(8), T(7), T(9),  T(2), T(2),  T(1),  T(1),  D,    D,     D,     D,
              D,    D,    T(1), I,    T(20), T(1), T(20), T(3),  T(40), T(1), T(80), T(20), T(2),
              H,    H,    H,    N,    T(6),  D,    T(20), T(10), I,     M,    T(1),  T(1)}},
      {"CO", {T(2), T(3), T(8), T(20), T(9), T(1), I, I, N, T(1), N, I, I, N, T(1), N}},
      {"EN", {T(2), T(3),  T(8),  T(7),  T(9),  T(1),  T(9), M,    T(20), T(1), T(20),
              T(3), T(10), T(50), T(35), T(20), T(20), C,    T(9), C,     T(10)}},
      {"HS", {T(2), T(3), T(8), T(7), T(9), D, T(50)}},
      {"RE", {T(2), T(3), T(8), T(7), T(9), T(3), D, I, M}},
      {"SC", {T(2), T(3), T(8), T(7), T(9), D, S, M}},
  };
  return layouts;
}

// Turns "ra.dat" into "RA". The arithmetic holds only for lower-case letters a to z, which the
// names in kFiles satisfy.
std::string Code(const std::string& file) {
  std::string code = file.substr(0, 2);
  for (char& ch : code) ch = static_cast<char>(ch - 'a' + 'A');
  return code;
}

// Strips spaces only. A line that holds nothing but a tab or a lone line feed therefore does not
// count as blank in RepairedRecords.
std::string Trim(std::string_view text) {
  std::size_t a = text.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(text.substr(a, text.find_last_not_of(' ') - a + 1));
}

// Physical lines: a line ends at CR or CR LF; a lone LF stays in the line.
std::vector<std::string> PhysicalLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      lines.push_back(line);
      line.clear();
      // Skips the line feed of a CR LF pair, which would otherwise become the first character of
      // the next line.
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += bytes[i];
    }
  }
  // Keeps a last line that has no line end, while a final line end adds no empty line:
  // "A\r\n\r\nB" gives "A", "" and "B", and "A\r\n" gives just "A".
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Records as line repair forms them: continuation lines joined with " {/n} ", blank lines dropped.
std::vector<std::string> RepairedRecords(const std::string& bytes, const std::string& code) {
  std::vector<std::string> records;
  std::string pending;
  bool started = false;
  for (const std::string& line : PhysicalLines(bytes)) {
    std::string trimmed = Trim(line);
    if (trimmed.empty()) continue;
    // The test is made on the untrimmed line and respects case, so "  RE|y" and "re|y" do not
    // start a record. After "RE|x" the first of them gives "RE|x {/n} RE|y", and its bars then
    // count as separators of the joined record.
    if (line.rfind(code + "|", 0) == 0) {
      if (started) records.push_back(pending);
      pending = trimmed;
      started = true;
    } else {
      // The expectation does not stop the loop. Text before the first record is reported, and the
      // next record start overwrites it in pending.
      EXPECT_TRUE(started) << code << ": a continuation before the first record: " << line;
      pending += " {/n} " + trimmed;
    }
  }
  // The loop stores a record only when the next one starts, so the last one is added here; without
  // any record start the result is empty.
  if (started) records.push_back(pending);
  return records;
}

// Splits into at most limit pieces; the last keeps the rest of the line.
std::vector<std::string> Split(const std::string& line, std::size_t limit) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // One place is kept free for the rest of the line: "a|b|c" with limit 2 gives "a" and "b|c".
  while (pieces.size() + 1 < limit) {
    std::size_t bar = line.find('|', start);
    if (bar == std::string::npos) break;
    pieces.push_back(line.substr(start, bar - start));
    start = bar + 1;
  }
  // The rest is added even when it is empty, so an empty line gives one empty piece and "a|" gives
  // "a" and "".
  pieces.push_back(line.substr(start));
  return pieces;
}

// The leading-number rule: spaces, tabs and line feeds ignored; sign, digits, point, exponent;
// &H and &O prefixes; stops at the first other character; nothing numeric gives 0.
double LeadingNumber(std::string_view piece) {
  // Blanks are removed from the whole piece before parsing, so they join digits rather than end
  // the number: "1 2.5 m" becomes "12.5m" and reads as 12.5.
  std::string s;
  for (char ch : piece) {
    if (ch != ' ' && ch != '\t' && ch != '\n') s += ch;
  }
  // The size test demands at least one character after the prefix. "&H1F" gives 31; a bare "&H"
  // falls through to strtod and gives 0.
  if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h'))
    return static_cast<double>(std::strtol(s.c_str() + 2, nullptr, 16));
  if (s.size() > 2 && s[0] == '&' && (s[1] == 'O' || s[1] == 'o'))
    return static_cast<double>(std::strtol(s.c_str() + 2, nullptr, 8));
  for (char& ch : s) {
    // strtod knows only E as the decimal exponent letter, so "1D3" has to become "1E3" to read as
    // 1000 and not as 1.
    if (ch == 'D' || ch == 'd') ch = 'E';
  }
  return std::strtod(s.c_str(), nullptr);
}

// Checks one repaired record against its layout; returns "" or what is wrong.
std::string CheckRecord(const std::string& code, const std::string& record) {
  const Layout& layout = Layouts().at(code);
  // With the layout's size as the limit, surplus bars end up in the last piece. Only a record with
  // too few pieces can fail the count, so a caller that must refuse surplus bars has to split
  // again with a higher limit.
  std::vector<std::string> pieces = Split(record, layout.size());
  if (pieces.size() != layout.size()) {
    return "has " + std::to_string(pieces.size()) + " pieces, needs " + std::to_string(layout.size());
  }
  for (std::size_t p = 0; p < layout.size(); ++p) {
    const std::string& piece = pieces[p];
    const std::string trimmed = Trim(piece);
    const std::string where = "piece " + std::to_string(p + 1) + " \"" + piece + "\"";
    switch (layout[p].kind) {
      case kText:
        // The length is taken in bytes after trimming, so padding around a value does not count
        // against the field.
        if (trimmed.size() > static_cast<std::size_t>(layout[p].size))
          return where + " is longer than its field";
        break;
      case kDate: {
        // "01/15/1999" is rearranged to "19990115". The positions are fixed, so "1/5/1999" gives
        // "99", "1/" and "/1"; such a date is accepted here as long as the result fits.
        std::string date;  // characters 7-10, 1-2, 4-5
        auto take = [&](std::size_t from, std::size_t n) {
          // substr throws when it starts beyond the end of the string, so a part that a short or
          // empty date lacks is left out instead.
          if (from < trimmed.size()) date += trimmed.substr(from, n);
        };
        take(6, 4), take(0, 2), take(3, 2);
        if (date.size() > 8) return where + " rewrites to more than 8 characters";
        // The slashes are checked only on a full ten-character date; shorter forms and empty dates
        // pass.
        if (trimmed.size() == 10 && (trimmed[2] != '/' || trimmed[5] != '/'))
          return where + " is not MM/DD/YYYY";
        break;
      }
      case kInt16: {
        double v = LeadingNumber(piece);
        // Compared after rounding to a whole number: 32767.4 rounds to 32767 and passes, 32767.6
        // rounds to 32768 and is refused.
        if (std::nearbyint(v) < -32768 || std::nearbyint(v) > 32767) return where + " is outside 16 bits";
        break;
      }
      case kTextInt16: {
        // The order of the tests matters: stoi throws on empty or non-numeric text, so it may run
        // only once the text is known to be digits. Unlike kInt16, this kind refuses empty pieces,
        // signs and decimals.
        if (trimmed.empty() || trimmed.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(trimmed) > 32767)
          return where + " is not a 16-bit whole number";
        break;
      }
      case kHeight: {  // its text form goes into a 6-character field of the site table
        char text[32];
        // The number is judged by its text with up to seven significant digits, not by the piece
        // as written: 123.45 gives six characters and fits, 1234.56 gives seven and does not.
        std::snprintf(text, sizeof text, "%.7g", LeadingNumber(piece));
        if (std::string_view(text).size() > 6) return where + " has a text form longer than 6";
        break;
      }
      // Nothing about the content of these kinds is checked; a record needs only to have the
      // piece.
      case kNumber:
      case kMemo:
      case kCut: break;
    }
  }
  return {};
}

// The folder lives as long as this object, and the content is a copy in memory.
struct Export {
  TempDir dir{"pylorak-gen"};
  std::map<std::string, std::string> bytes;  // file name -> content
};

// Each call uses a folder of its own, so two results can be held and compared at once. The
// caller's arguments follow the fixed ones, and the files are read only after the program has
// ended.
std::unique_ptr<Export> Generate(std::vector<std::string> args) {
  auto e = std::make_unique<Export>();
  std::vector<std::string> argv = {GEN_EXPORT_PATH, "--quiet", "--out", e->dir.Path().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  outside::ToolRun run = outside::RunTool(argv);
  // An ASSERT macro returns without a value and so cannot stand in a function that returns one.
  // After a failure here the reads still run, and Read throws if a file is absent.
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  for (const char* name : kFiles) e->bytes[name] = TempDir::Read(e->dir / name);
  return e;
}

TEST(GenExport, SameSeedSameBytes) {
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{}, std::vector<std::string>{"--edge-cases"}}) {
    std::vector<std::string> args = mode;
    args.insert(args.end(), {"--registrations", "400", "--seed", "7"});
    auto a = Generate(args);
    auto b = Generate(args);
    EXPECT_EQ(a->bytes, b->bytes);
    // Replaces the seed, which works only while its value is the last argument inserted above.
    args.back() = "8";
    auto c = Generate(args);
    // Each file has to change with the seed; one that ignored it would go unnoticed in a
    // comparison of the whole maps.
    for (const char* name : kFiles) EXPECT_NE(a->bytes[name], c->bytes[name]) << name;
  }
}

TEST(GenExport, CleanFilesHaveOneWellFormedRecordPerLine) {
  auto e = Generate({"--registrations", "1000", "--seed", "3"});
  std::set<std::string> raFiles;
  std::map<std::string, std::set<std::string>> seen;  // code -> values of interest
  std::map<std::string, std::string> ownerNames;      // FRN -> entity name and last name
  for (const char* name : kFiles) {
    const std::string code = Code(name);
    const std::string& bytes = e->bytes[name];
    ASSERT_FALSE(bytes.empty()) << name;
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << name;
    std::size_t lines = 0;
    // The header counts the lines, while the body moves start past each CR LF.
    for (std::size_t start = 0; start < bytes.size(); ++lines) {
      std::size_t end = bytes.find("\r\n", start);
      ASSERT_NE(end, std::string::npos);
      std::string line = bytes.substr(start, end - start);
      start = end + 2;
      // The line was cut at the first CR LF, so a CR or LF still inside it is a stray one.
      ASSERT_EQ(line.find_first_of("\r\n"), std::string::npos) << name << ": " << line;
      ASSERT_EQ(line.rfind(code + "|", 0), 0u) << name << ": " << line;
      ASSERT_EQ(line, Trim(line)) << name;
      for (unsigned char ch : line) ASSERT_LT(ch, 0x80) << name << ": " << line;
      ASSERT_EQ(CheckRecord(code, line), "") << name << ": " << line;
      // The limit of 64 is above the longest layout, which has 38 pieces, so surplus bars show up
      // as extra pieces. CheckRecord would have folded them into the last piece.
      std::vector<std::string> pieces = Split(line, 64);
      ASSERT_EQ(pieces.size(), Layouts().at(code).size()) << name << ": " << line;
      if (code == "RA") {
        raFiles.insert(pieces[2]);
        seen["RA status"].insert(pieces[8]);
        seen["RA archive"].insert(pieces[15]);
      } else {
        // Relies on ra.dat having been read in full by the first round of the file loop.
        EXPECT_TRUE(raFiles.count(pieces[2])) << name << " names a file number without RA record: " << line;
      }
      if (code == "CO") {
        seen["CO type"].insert(pieces[5]);
        seen["CO lat dir"].insert(pieces[9]);
        seen["CO lon dir"].insert(pieces[14]);
      }
      if (code == "EN") {
        seen["EN type"].insert(pieces[5]);
        if (pieces[5] == "O") seen["EN owner frn"].insert(pieces[20]);
        // One owner, one name: every registration of an FRN names the same party.
        if (pieces[5] == "O" && !pieces[20].empty()) {
          // emplace leaves an existing entry alone, so the first record of an FRN sets the name
          // and later ones are compared with it. A newly added entry matches trivially.
          auto [it, added] = ownerNames.emplace(pieces[20], pieces[7] + "|" + pieces[10]);
          EXPECT_EQ(it->second, pieces[7] + "|" + pieces[10]) << "FRN " << pieces[20];
        }
      }
    }
    // With 1000 registrations, each file must hold at least one line for each of them on average.
    EXPECT_GT(lines, 999u) << name;
  }
  EXPECT_EQ(seen["EN type"], (std::set<std::string>{"O", "R"}));
  EXPECT_EQ(seen["CO type"], (std::set<std::string>{"T", "A"}));
  EXPECT_TRUE(seen["RA status"].count("C") && seen["RA status"].count("G"));
  EXPECT_EQ(seen["RA archive"], (std::set<std::string>{"A", "C"}));
  EXPECT_TRUE(seen["CO lat dir"].count("S") && seen["CO lon dir"].count("E")) << "territories south and east";
  EXPECT_TRUE(seen["EN owner frn"].count("")) << "owners without FRN";
  // Owners hold several registrations: far fewer distinct owner FRNs than registrations.
  EXPECT_LT(seen["EN owner frn"].size(), 500u);
}

TEST(GenExport, EdgeCasesAreAllThereAndStillImportable) {
  // Dense edge cases (many on one record) must stay importable too.
  auto dense = Generate({"--registrations", "2000", "--edge-cases", "--edge-rate", "0.05", "--seed", "12"});
  // The presence checks further down look at this export only. Its edge rate is 0, so each
  // irregularity has to appear even then, without help from the random ones of the dense run.
  auto e = Generate({"--registrations", "300", "--edge-cases", "--edge-rate", "0", "--seed", "11"});
  std::string all;
  for (const char* name : kFiles) {
    const std::string code = Code(name);
    for (const Export* x : {dense.get(), e.get()}) {
      for (const std::string& record : RepairedRecords(x->bytes.at(name), code)) {
        EXPECT_EQ(CheckRecord(code, record), "") << name << ": " << record;
      }
    }
    // A file without a final line end runs into the first line of the next one here. Checks that
    // depend on file ends or on neighbouring lines therefore go through anyFile, which sees one
    // file at a time.
    all += e->bytes[name];
  }
  const std::string& re = e->bytes["re.dat"];
  const std::string& ra = e->bytes["ra.dat"];
  struct Case {
    const char* what;
    bool present;
  };
  auto lines = [&](const std::string& bytes, auto predicate) {
    for (const std::string& line : PhysicalLines(bytes)) {
      if (predicate(line)) return true;
    }
    return false;
  };
  auto anyFile = [&](auto predicate) {
    for (const char* name : kFiles) {
      if (predicate(std::string(name), e->bytes[name])) return true;
    }
    return false;
  };
  // The lambdas run while the list is built, so each row already holds its result as a bool when
  // the loop at the end reports the missing ones by name.
  const std::vector<Case> cases = {
      {"an empty line", lines(all, [](const std::string& l) { return l.empty(); })},
      {"a line of spaces", lines(all, [](const std::string& l) { return !l.empty() && Trim(l).empty(); })},
      {"a lone LF inside a line",
       all.find('\n') != std::string::npos &&
           lines(all, [](const std::string& l) { return l.find('\n') != std::string::npos; })},
      {"a line ended by CR alone",
       [&] {
         // A CR counts only if another character than LF follows it; one at the very end of the
         // joined text is passed over.
         for (std::size_t i = all.find('\r'); i != std::string::npos; i = all.find('\r', i + 1)) {
           if (i + 1 < all.size() && all[i + 1] != '\n') return true;
         }
         return false;
       }()},
      {"a record broken over lines",
       lines(ra, [](const std::string& l) { return !Trim(l).empty() && l.rfind("RA|", 0) != 0; })},
      {"a lower-case record code", lines(re, [](const std::string& l) { return l.rfind("re|", 0) == 0; })},
      {"an indented record start", lines(re, [](const std::string& l) { return l.rfind("  RE|", 0) == 0; })},
      {"trailing spaces",
       lines(all, [](const std::string& l) { return !Trim(l).empty() && l.back() == ' '; })},
      {"an immediate repeat", anyFile([](const std::string&, const std::string& b) {
         std::vector<std::string> l = PhysicalLines(b);
         for (std::size_t i = 1; i < l.size(); ++i)
           if (!l[i].empty() && l[i] == l[i - 1]) return true;
         return false;
       })},
      {"a repeat behind a blank line", anyFile([](const std::string&, const std::string& b) {
         std::vector<std::string> l = PhysicalLines(b);
         // Starts at the third line, as the pattern needs a line, an empty one and the line again.
         // The one between must be truly empty; one of spaces does not count.
         for (std::size_t i = 2; i < l.size(); ++i)
           if (!l[i].empty() && l[i - 1].empty() && l[i] == l[i - 2]) return true;
         return false;
       })},
      {"code page 1252 bytes",
       [&] {
         for (unsigned char ch : all)
           if (ch >= 0x80) return true;
         return false;
       }()},
      {"a file without a final line end", anyFile([](const std::string&, const std::string& b) {
         return b.back() != '\n' && b.back() != '\r';
       })},
      {"blank lines after the last record", anyFile([](const std::string&, const std::string& b) {
         // Eight bytes are compared: a CR LF, four spaces and another CR LF.
         return b.size() > 8 && b.compare(b.size() - 8, 8, "\r\n    \r\n") == 0;
       })},
      {"extra separators in a last piece", anyFile([](const std::string& name, const std::string& b) {
         std::string code = Code(name);
         for (const std::string& r : RepairedRecords(b, code)) {
           // Split with 64 counts each bar, so more pieces than the layout has means that the last
           // one contained separators.
           if (Split(r, 64).size() > Layouts().at(code).size()) return true;
         }
         return false;
       })},
      {"an entity type neither O nor R, or content other than REG",
       [&] {
         for (const std::string& r : RepairedRecords(e->bytes["en.dat"], "EN")) {
           std::vector<std::string> p = Split(r, 21);
           if ((Trim(p[5]) != "O" && Trim(p[5]) != "R") || Trim(p[1]) != "REG") return true;
         }
         return false;
       }()},
      {"a coordinate type or direction off the usual letters",
       [&] {
         for (const std::string& r : RepairedRecords(e->bytes["co.dat"], "CO")) {
           std::vector<std::string> p = Split(r, 16);
           // Pieces 5, 9 and 14, counted from 0, are the type and the two directions. An empty one
           // counts as irregular just as a lower-case "t" or "e" does.
           if (p[5] == "t" || p[5].empty() || p[9].empty() || p[14] == "e" || p[14].empty()) return true;
         }
         return false;
       }()},
      {"a date without leading zeros",
       lines(all,
             [](const std::string& l) {
               // Finds one-digit months: "1/5/1999" has 8 characters and "1/15/1999" has 9, both
               // with a slash in second place. "01/5/1999" also has 9 but is not counted. The
               // length test comes first, so p[1] exists.
               for (const std::string& p : Split(l, 64)) {
                 if (p.size() >= 8 && p.size() <= 9 &&
                     p.find_first_not_of("0123456789/") == std::string::npos && p[1] == '/')
                   return true;
               }
               return false;
             })},
      {"a number with a sign, spaces or letters",
       lines(re,
             [](const std::string& l) {
               // Works on physical lines, so the size test drops blank lines and fragments of
               // broken records before p[7] is read. An empty number does not count, since it
               // contains no character outside the digits.
               std::vector<std::string> p = Split(l, 9);
               return p.size() == 9 && p[7].find_first_not_of("0123456789") != std::string::npos;
             })},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.present) << c.what;
}

// Where today's layout puts each piece of the described one (numbered from 1), as the register
// documents it: ra.dat gains the county and ZIP code after piece 26, the marking and lighting
// code and text after piece 36 and the date signed and six unknown pieces at the end; en.dat
// gains the entity type code and text after piece 6, the fax after the phone and a second
// street line after the first; co.dat gains two pieces at the end.
int TodayPiece(const std::string& code, int piece) {
  // For RA, piece 26 stays, 27 goes to 29, 36 to 38 and 37 to 41. That leaves 27, 28, 39, 40 and
  // everything from 43 on as places no described piece maps to.
  if (code == "RA") return piece <= 26 ? piece : piece <= 36 ? piece + 2 : piece + 4;
  if (code == "EN") {
    // Piece 6 stays, 7 goes to 9, 13 to 15, 14 to 17, 15 to 18, 16 to 20 and 21 to 25, which
    // leaves 7, 8, 16 and 19 to the new pieces.
    if (piece <= 6) return piece;
    if (piece <= 13) return piece + 2;  // licensee identifier .. phone
    if (piece <= 15) return piece + 3;  // e-mail, street
    return piece + 4;                   // PO box .. FRN
  }
  return piece;
}

TEST(GenExport, TodaysLayoutMovesTheDescribedPiecesAndAddsTheNewOnes) {
  const std::vector<std::string> args = {"--registrations", "500", "--seed", "11"};
  auto described = Generate(args);
  std::vector<std::string> today = args;
  // Only the layout differs between the two runs. The seed is the same, so line i of one file must
  // describe the same record as line i of the other.
  today.insert(today.end(), {"--layout", "today"});
  auto wide = Generate(today);
  const std::map<std::string, int> kPieces = {{"RA", 49}, {"EN", 25}, {"CO", 18},
                                              {"HS", 7},  {"RE", 9},  {"SC", 8}};
  for (const char* name : kFiles) {
    SCOPED_TRACE(name);
    const std::string code = Code(name);
    if (code == "HS" || code == "RE" || code == "SC") {
      EXPECT_EQ(described->bytes[name], wide->bytes[name]);
      continue;
    }
    const std::vector<std::string> a = PhysicalLines(described->bytes[name]);
    const std::vector<std::string> b = PhysicalLines(wide->bytes[name]);
    ASSERT_EQ(a.size(), b.size());
    // Gathered over all records of the file: a new piece counts as filled if one record has a
    // value in it, and a piece expected to be unknown must be empty in each record.
    std::set<int> filledNew;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const std::vector<std::string> pa = Split(a[i], 64), pb = Split(b[i], 64);
      ASSERT_EQ(pa.size(), Layouts().at(code).size()) << a[i];
      ASSERT_EQ(static_cast<int>(pb.size()), kPieces.at(code)) << b[i];
      std::set<int> moved;
      for (int p = 1; p <= static_cast<int>(pa.size()); ++p) {
        // Piece numbers start at 1 and vector indexes at 0, hence the subtraction on both sides of
        // the comparison.
        const int q = TodayPiece(code, p);
        moved.insert(q);
        ASSERT_EQ(pa[static_cast<std::size_t>(p - 1)], pb[static_cast<std::size_t>(q - 1)])
            << "piece " << p << " -> " << q;
      }
      for (int q = 1; q <= static_cast<int>(pb.size()); ++q) {
        // Places that received a described piece are skipped; their content was compared in the
        // loop before.
        if (!moved.count(q) && !pb[static_cast<std::size_t>(q - 1)].empty()) filledNew.insert(q);
      }
    }
    // The new pieces of known meaning carry values; the unknown ones stay empty in a clean export.
    const std::map<std::string, std::set<int>> kFilled = {
        {"RA", {27, 28, 39, 40, 43}}, {"EN", {7, 8, 16, 19}}, {"CO", {}}};
    EXPECT_EQ(filledNew, kFilled.at(code));
  }
}

#ifdef PYLORAK_HAVE_ZIP
TEST(GenExport, AZipArchiveHoldsTheFilesOfTheFolder) {
  // The folder run and the archive runs share these arguments, seed included, so the unpacked
  // members can be compared with the folder's files byte for byte.
  const std::vector<std::string> args = {"--registrations", "300",      "--seed", "4",
                                         "--edge-cases",    "--layout", "today"};
  auto folder = Generate(args);
  for (const std::string folderName : {"", "Export"}) {
    SCOPED_TRACE(folderName);
    TempDir dir("pylorak-gen-zip");
    std::vector<std::string> argv = {GEN_EXPORT_PATH, "--quiet", "--out", (dir / "export.zip").string(),
                                     "--zip"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!folderName.empty()) argv.insert(argv.end(), {"--zip-folder", folderName});
    outside::ToolRun run = outside::RunTool(argv);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency as it opens it, so a damaged
    // structure fails here and not while a member is read.
    zip_t* archive = zip_open((dir / "export.zip").string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(zip_get_num_entries(archive, 0), 6);
    for (const char* name : kFiles) {
      const std::string member = folderName.empty() ? std::string(name) : folderName + "/" + name;
      zip_stat_t stat;
      ASSERT_EQ(zip_stat(archive, member.c_str(), 0, &stat), 0) << member;
      // The buffer has the uncompressed size from the archive's directory, and the read below must
      // fill it exactly.
      std::string bytes(static_cast<std::size_t>(stat.size), '\0');
      zip_file_t* file = zip_fopen(archive, member.c_str(), 0);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(zip_fread(file, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size()));
      zip_fclose(file);
      EXPECT_EQ(bytes, folder->bytes[name]) << member;
    }
    // Closes the archive without writing anything back, before dir removes the folder at the end
    // of the round.
    zip_discard(archive);
    EXPECT_EQ(TestFolderEntries(dir.Path()), std::set<std::string>{"export.zip"});  // nothing left beside it
  }
}
#endif

// The bundled sample export keeps the shape the import needs (it is edited by hand at times).
TEST(GenExport, BundledSampleIsImportable) {
  const std::filesystem::path folder = PYLORAK_SAMPLE_EXPORT_DIR;
  for (const char* name : kFiles) {
    const std::filesystem::path file = folder / name;
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // Goes through line repair first, so a sample with broken or blank lines is judged by the
    // records formed from it. Piece counts and sizes are checked, but not whether the files agree
    // on their file numbers.
    std::vector<std::string> records = RepairedRecords(TempDir::Read(file), Code(name));
    EXPECT_FALSE(records.empty()) << name;
    for (const std::string& record : records)
      EXPECT_EQ(CheckRecord(Code(name), record), "") << name << ": " << record;
  }
}

// The sample of today's layout is the generator's archive, byte for byte.
TEST(GenExport, BundledTodaySampleIsTheGeneratorsArchive) {
  const std::filesystem::path sample =
      std::filesystem::path(PYLORAK_SAMPLE_EXPORT_DIR).parent_path() / "qel-export-today.zip";
  ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
  TempDir dir("pylorak-gen-sample");
  // No seed is passed, so the result must be the same on each run without one. A change to the
  // generator that alters its output for these arguments also calls for a new sample archive.
  outside::ToolRun run =
      outside::RunTool({GEN_EXPORT_PATH, "--quiet", "--out", (dir / "today.zip").string(), "--registrations",
                        "200", "--edge-cases", "--edge-rate", "0", "--layout", "today", "--zip"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(TempDir::Read(dir / "today.zip"), TempDir::Read(sample));
}

TEST(GenExport, RejectsBadUsage) {
  TempDir dir("pylorak-gen-usage");
  // The rows from the third on name an existing folder, so the refusal has to come from the
  // argument after it. The last row gives a folder name for the archive without asking for an
  // archive.
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--out"},
                                               {"--out", dir.Path().string(), "--registrations", "x"},
                                               {"--out", dir.Path().string(), "--edge-rate", "2"},
                                               {"--out", dir.Path().string(), "--bogus"},
                                               {"--out", dir.Path().string(), "--layout", "wide"},
                                               {"--out", dir.Path().string(), "--zip-folder", "x"}}) {
    std::vector<std::string> argv = {GEN_EXPORT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // Only status 2 is accepted, so a run that succeeds or ends with another failure code fails
    // the row. The last argument serves as the label.
    EXPECT_EQ(outside::RunTool(argv).exitStatus, 2) << (args.empty() ? "" : args.back());
  }
}

}  // namespace
}  // namespace pylorak
