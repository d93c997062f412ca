// A full import of a tiny export, one record per file: the ProcessLog rows the run leaves, in
// order, with their step numbers, texts, file sizes and record counts.
#include <filesystem>
#include <map>

#include "process_log_fixture.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"

namespace pylorak {
namespace {

namespace fs = std::filesystem;

// One line of pieceCount pieces, with the given pieces (numbered from 1) filled in.
std::string Line(int pieceCount, const std::map<int, std::string>& pieces) {
  std::string line;
  for (int i = 1; i <= pieceCount; ++i) {
    if (i > 1) line += '|';
    if (auto it = pieces.find(i); it != pieces.end()) line += it->second;
  }
  return line + "\r\n";
}

using FullImport = ProcessLogFixture;

TEST_F(FullImport, LeavesOneLogRowPerStepThenBuildCompactionAndClosing) {
  const std::map<int, std::string> header = {{2, "REG"}, {3, "A0000001"}, {4, "1000001"}, {5, "1"}};
  auto with = [&](std::string type, std::map<int, std::string> more) {
    more.insert(header.begin(), header.end());
    more[1] = std::move(type);
    return more;
  };
  const struct {
    const char* file;
    std::string content;
  } files[] = {
      {"co.dat",
       Line(16, with("CO", {{6, "T"}, {7, "40"}, {10, "N"}, {11, "145800"}, {15, "W"}, {16, "266400"}}))},
      {"en.dat",
       Line(21, with("EN", {{6, "O"}, {7, "L00000001"}, {8, "Tower Owner Inc"}, {21, "0001234567"}}))},
      {"hs.dat", Line(7, with("HS", {{6, "01/02/2020"}, {7, "Constructed"}}))},
      {"ra.dat", Line(38, with("RA", {{9, "C"}, {16, "C"}, {17, "1"}, {25, "Town"}, {26, "NY"}}))},
      {"re.dat", Line(9, with("RE", {{6, "RMK"}, {8, "1"}, {9, "A remark"}}))},
      {"sc.dat", Line(8, with("SC", {{7, "1"}, {8, "A condition"}}))},
  };
  for (const auto& f : files) dir_.Write(f.file, f.content);
  g_.ProcessSelector = 1;
  code().RunProcess();

  // Each step logs the size of the file it read: the repaired copy, which begins with one empty
  // line (CR LF) before the records.
  const auto size = [&](const char* file) {
    return static_cast<std::int32_t>(fs::file_size(dir_ / file)) + 2;
  };
  struct Expected {
    std::int16_t step;
    std::string text;
    std::int32_t fileSize, records;
  } const expected[] = {
      {1, "Market:  CO Reg data!", size("co.dat"), 1}, {2, "Market:  EN Reg data!", size("en.dat"), 1},
      {3, "Market:  HS Reg data!", size("hs.dat"), 1}, {4, "Market:  RA Reg data!", size("ra.dat"), 1},
      {5, "Market:  RE Reg data!", size("re.dat"), 1}, {6, "Market:  SC Reg data!", size("sc.dat"), 1},
      {6, "Market:  CO Reg data!", size("sc.dat"), 1},  // the owner and site build: one query row
      {6, "Market:  Compressing database !", 0, 0},    {7, "Market:  Compacting database!", 0, 0},
  };
  const std::vector<LogRow> rows = LogRows();
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].actionCounter, expected[i].step);
    EXPECT_EQ(rows[i].actionText, expected[i].text);
    EXPECT_EQ(rows[i].inputFileSize, expected[i].fileSize);
    EXPECT_EQ(rows[i].recordsProcessed, expected[i].records);
    EXPECT_GT(rows[i].mdbSize, 0);
  }
  EXPECT_FALSE(fs::exists(dir_ / "datafile.tmp"));
  EXPECT_FALSE(fs::exists(dir_ / "tmpQel.mdb"));

  // The compacted database reads the same outside.
  if (!Have(MissingOutsideReaders(), "the outside readers' check of the compacted database")) return;
  const outside::Dump dump = outside::ReaderDump(g_.RegistrationDbPath);
  const outside::Table& log = dump.Get("ProcessLog");
  ASSERT_EQ(log.rows.size(), std::size(expected));
  for (std::size_t i = 0; i < log.rows.size(); ++i) {
    EXPECT_EQ(log.At(i, "ActionCounter"), std::to_string(expected[i].step));
    EXPECT_EQ(log.At(i, "ActionText"), expected[i].text);
  }
  for (const char* table : {"RegCoTower", "RegEnO", "RegHs", "RegRa", "RegRe", "RegSc"}) {
    EXPECT_EQ(dump.Get(table).rows.size(), 1u) << table;
  }
  EXPECT_EQ(outside::MdbExport(g_.RegistrationDbPath, "ProcessLog").rows.size(), std::size(expected));
}

}  // namespace
}  // namespace pylorak
