// Reading Access-made files: every table of every fixture, system tables included, gives the
// same rows and values as mdbtools exports; columns of a type the engine cannot decode are
// reported as such. None of them is taken for damaged by the checks the reader makes before it
// trusts a file (opened for writing, every table scanned, every index loaded).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "engine/base/engine_error.h"
#include "engine/jet/database.h"
#include "engine/jet/value_codec.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace out = pylorak::outside;

// Checks the engine against Access-made files: its rows must equal mdb-export's, a changed version
// byte must be refused with a fitting message, and opening for writing must report no damage. The
// three tests share this sorted list of fixtures, which is empty when the directory is missing. In
// the comparison, each row of both sides becomes a line of strings, and the sorted lines are
// compared. Comparable, ComparableType and NumberType settle which columns enter a line and in
// what form, so both sides must apply them alike or the lines differ in length.
std::vector<fs::path> Fixtures() {
  std::vector<fs::path> files;
  if (!fs::is_directory(PYLORAK_FIXTURES_DIR)) return files;
  for (const auto& e : fs::directory_iterator(PYLORAK_FIXTURES_DIR))
    if (e.path().extension() == ".mdb" && fs::file_size(e.path()) > 0) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Our value in the form mdb-export prints it; std::nullopt = not comparable as text (binary
// columns are left out: mdb-export cuts and drops some of them).
std::optional<std::string> Comparable(const jet::ColumnDef& c, const dao::Value& v) {
  if (v.IsNull()) return std::string("<null>");
  switch (c.type) {
    // mdb-export ends a text at its first NUL character.
    case jet::ColumnType::Text:
    // Without a NUL, find gives npos and substr keeps the whole text; "ab\0cd" becomes "ab".
    case jet::ColumnType::Memo: return v.AsText().substr(0, v.AsText().find('\0'));
    case jet::ColumnType::Byte:
    case jet::ColumnType::Integer: return std::to_string(v.AsInteger());
    case jet::ColumnType::Long: return std::to_string(v.AsLong());
    // Any nonzero value counts as true, so a stored -1 matches the exported "1".
    case jet::ColumnType::Boolean: return v.AsInteger() ? "1" : "0";
    default: return std::nullopt;
  }
}

// Must name the same types that Comparable has a case for. The export side has no dao::Value to
// pass to Comparable, so it picks its columns by this test alone.
bool ComparableType(jet::ColumnType t) {
  switch (t) {
    case jet::ColumnType::Text:
    case jet::ColumnType::Memo:
    case jet::ColumnType::Byte:
    case jet::ColumnType::Integer:
    case jet::ColumnType::Long:
    case jet::ColumnType::Boolean: return true;
    default: return false;
  }
}

// These types are compared as whole hundredths, because the decimal text of the export need not
// match our own printing of the same number.
bool NumberType(jet::ColumnType t) {
  return t == jet::ColumnType::Float || t == jet::ColumnType::Double || t == jet::ColumnType::Money;
}

TEST(Fixtures, EveryTableReadsAsMdbtoolsExportsIt) {
  auto files = Fixtures();
  PYLORAK_NEED(pylorak::MissingFixture(PYLORAK_FIXTURES_DIR));
  // An existing directory without usable files must fail here, or the loop below would pass
  // without comparing anything.
  ASSERT_FALSE(files.empty()) << "no .mdb fixtures in " << PYLORAK_FIXTURES_DIR;
  PYLORAK_NEED(pylorak::MissingMdbTools());
  std::size_t tablesChecked = 0, undecodableSeen = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    auto db = jet::Database::OpenReadOnly(file.string());
    for (const auto& t : db->Tables()) {
      SCOPED_TRACE(t->name);
      std::vector<jet::RowPointer> rows;
      db->ScanRows(*t, rows);
      out::Table exported = out::MdbExport(file, t->name);
      ASSERT_EQ(rows.size(), exported.rows.size());
      // Rows as comparable text, sorted on both sides (overflow rows may be listed elsewhere).
      std::vector<std::vector<std::string>> ours, theirs;
      std::vector<int> exportColumn;
      for (const auto& c : t->def.columns) {
        auto at = exported.ColumnIndex(c.name);
        // The -1 marks a column the export lacks. It becomes a failure further down only if the
        // column's type can be decoded.
        exportColumn.push_back(at ? static_cast<int>(*at) : -1);
      }
      std::vector<dao::Value> values;
      std::vector<bool> undecodable;
      for (jet::RowPointer r : rows) {
        db->ReadRow(*t, r, values, &undecodable);
        std::vector<std::string> line;
        for (std::size_t i = 0; i < t->def.columns.size(); ++i) {
          const auto& c = t->def.columns[i];
          // A value flagged undecodable must belong to a type CanDecode rejects. The export side
          // skips by type alone, so a flag on any other type would also leave our line one cell
          // short.
          if (undecodable[i]) {
            ++undecodableSeen;
            EXPECT_FALSE(jet::CanDecode(c.type)) << c.name;
            continue;
          }
          if (NumberType(c.type)) {
            // 1.25 becomes "125" here, and the exported text "1.2500" becomes "125" below.
            line.push_back(values[i].IsNull() ? "<null>"
                                              : std::to_string(std::lround(values[i].ToDouble() * 100)));
            continue;
          }
          // Types in neither group, such as DateTime, are left out on both sides.
          if (!ComparableType(c.type)) continue;
          auto text = Comparable(c, values[i]);
          if (text) line.push_back(*text);
        }
        ours.push_back(line);
      }
      for (const auto& row : exported.rows) {
        std::vector<std::string> line;
        for (std::size_t i = 0; i < t->def.columns.size(); ++i) {
          const auto& c = t->def.columns[i];
          if (!jet::CanDecode(c.type)) continue;
          if (exportColumn[i] < 0) {
            ADD_FAILURE() << "mdb-export lacks column " << c.name;
            continue;
          }
          const out::Cell& cell = row[static_cast<std::size_t>(exportColumn[i])];
          if (NumberType(c.type)) {
            line.push_back(!cell ? "<null>"
                                 : std::to_string(std::lround(std::strtod(cell->c_str(), nullptr) * 100)));
            continue;
          }
          if (!ComparableType(c.type)) continue;
          // mdb-export shows a zero-length text as it shows Null.
          bool text = c.type == jet::ColumnType::Text || c.type == jet::ColumnType::Memo;
          line.push_back(!cell || (text && cell->empty()) ? "<null>" : *cell);
        }
        theirs.push_back(line);
      }
      // The export side has already turned empty text into the Null marker, so ours follows. This
      // must come before sorting, since "" and "<null>" sort to different places.
      for (auto& line : ours)
        for (std::size_t k = 0; k < line.size(); ++k)
          if (line[k].empty()) line[k] = "<null>";
      std::sort(ours.begin(), ours.end());
      std::sort(theirs.begin(), theirs.end());
      EXPECT_EQ(ours, theirs);
      ++tablesChecked;
    }
  }
  // These floors keep the test from passing when hardly any table was read or the undecodable
  // branch never ran.
  EXPECT_GT(tablesChecked, 100u);
  EXPECT_GT(undecodableSeen, 0u);  // MSysAccessObjects.Data
}

TEST(Fixtures, OldAndNewFormatsAreRefusedByName) {
  auto files = Fixtures();
  PYLORAK_NEED(pylorak::MissingFixture(PYLORAK_FIXTURES_DIR));
  ASSERT_FALSE(files.empty()) << "no .mdb fixtures in " << PYLORAK_FIXTURES_DIR;
  std::vector<char> page(4096);
  {
    // A real first page serves as the base, so between the cases below only the version byte
    // changes.
    std::FILE* f = std::fopen(files.front().string().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(page.data(), 1, page.size(), f), page.size());
    std::fclose(f);
  }
  // Each case pairs a version byte with a word that the error text must contain.
  struct Case {
    std::uint8_t version;
    const char* word;
  } cases[] = {{0, "Jet 3"}, {2, "Access 2007"}, {5, "Access 2007"}};
  // The process id keeps test processes running at the same time out of each other's directory.
  auto dir = fs::temp_directory_path() / ("jetcore-formats-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const auto& c : cases) {
    page[0x14] = static_cast<char>(c.version);
    auto path = dir / "f.mdb";
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    std::fwrite(page.data(), 1, page.size(), f);
    // With these three copies the file is four pages long, 16384 bytes, and not just a lone
    // header.
    for (int i = 0; i < 3; ++i) std::fwrite(page.data(), 1, page.size(), f);
    std::fclose(f);
    try {
      jet::Database::OpenReadOnly(path.string());
      // Reached only if the open did not throw.
      ADD_FAILURE() << "opened version " << int(c.version);
    } catch (const dao::EngineError& e) {
      EXPECT_EQ(e.Number(), dao::kErrNotADatabase);
      EXPECT_NE(e.Description().find(c.word), std::string::npos) << e.Description();
    }
  }
  // The checks on the error are non-fatal, so a case that fails them still leads to this removal.
  fs::remove_all(dir);
}

TEST(Fixtures, NoneIsTakenForDamaged) {
  const std::vector<fs::path> files = Fixtures();
  PYLORAK_NEED(pylorak::MissingFixture(PYLORAK_FIXTURES_DIR));
  ASSERT_FALSE(files.empty()) << "no .mdb fixtures in " << PYLORAK_FIXTURES_DIR;
  pylorak::TempDir dir("fixtures-checked");
  for (const fs::path& fixture : files) {
    SCOPED_TRACE(fixture.filename().string());
    const fs::path copy = dir / fixture.filename().string();
    // Open, unlike OpenReadOnly, opens the file for writing, so it gets a copy and the fixture
    // stays as it was.
    fs::copy_file(fixture, copy, fs::copy_options::overwrite_existing);
    try {
      auto db = jet::Database::Open(copy.string());
      for (const auto& t : db->Tables()) {
        std::vector<jet::RowPointer> rows;
        db->ScanRows(*t, rows);
        for (std::size_t i = 0; i < t->def.realIndexes.size(); ++i) {
          // The inner try lets the loop go on to the next index after one that cannot be used.
          try {
            db->Index(*t, i);
          } catch (const dao::EngineError& e) {
            // An index this engine cannot use (a sort order it does not compute) is not damage.
            EXPECT_NE(e.Number(), dao::kErrCorrupt) << t->name << " index " << i << ": " << e.Description();
          }
        }
      }
    } catch (const dao::EngineError& e) {
      // Outside index loading no error is tolerated, whatever its number. The failure is recorded
      // and the next fixture is still tried.
      ADD_FAILURE() << e.Description();
    }
  }
}

}  // namespace
