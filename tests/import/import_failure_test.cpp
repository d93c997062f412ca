// A line that fails ends its step with a report naming the step, file, line, field and value;
// the rows committed before stay, the database is closed and no repaired file is left behind.
#include <gtest/gtest.h>

#include <string>

#include "common/run_error.h"
#include "import_fixture.h"

namespace pylorak {
namespace {

struct FailureCase {
  const char* name;
  void (Code::*step)();
  const char* file;
  std::string before;  // two lines that store one row
  std::string badLine;
  const char* table;
  const char* heading;
  const char* field;
  std::string value;
  int number;  // 0: whatever the engine says
};

const std::string kRaGood = "RA|A|F1" + std::string(35, '|');

TEST(ImportFailure, ReportsTheLineAndKeepsWhatWasCommitted) {
  const FailureCase cases[] = {
      {"RE line without its remark text", &Code::ImportReData, "re.dat",
       "RE|A|F1|R1|U1|T|03/14/1999|1|ok\r\nmore", "RE|A|F2|R1|U1|T|03/14/1999|1", "RegRe",
       "Error in polulating Qel Re table", "RemarkText", "", 9},
      {"CO line cut short before its routing piece", &Code::ImportCoData, "co.dat",
       "CO|A|F1|R1|U1|T|40|30|1|N|1|75|10|5|W|2\r\nmore", "CO|A|F2", "RegCoTower",
       "Error in polulating Qel Co table", "RegistrationNumberT", "", 9},
      {"HS description over its field size", &Code::ImportHsData, "hs.dat",
       "HS|A|F1|R1|U1|03/14/1999|ok\r\nmore", "HS|A|F2|R1|U1|03/14/1999|" + std::string(51, 'd'), "RegHs",
       "Error in polulating Qel Hs table", "Description", std::string(51, 'd'), 0},
      {"RA line of 39 pieces", &Code::ImportRaData, "ra.dat", kRaGood + "\r\n  ", kRaGood + "|Y", "RegRa",
       "Error in polulating Qel Ra table", "NepaFlag", "|Y", 0},
      {"RA version beyond a 16-bit integer", &Code::ImportRaData, "ra.dat", kRaGood + "\r\n  ",
       "RA|A|F2" + std::string(14, '|') + "40000" + std::string(21, '|'), "RegRa",
       "Error in polulating Qel Ra table", "Version", "40000", 0},
      {"SC sequence number the engine cannot convert", &Code::ImportScData, "sc.dat",
       "SC|A|F1|R1|U1|03/14/1999|1|ok\r\nmore", "SC|A|F2|R1|U1|03/14/1999|abc|x", "RegSc",
       "Error in polulating Qel Sc table", "SequenceNumber", "abc", 0},
      {"CO number beyond a double", &Code::ImportCoData, "co.dat",
       "CO|A|F1|R1|U1|T|40|30|1|N|1|75|10|5|W|2\r\nmore", "CO|A|F2|R1|U1|T|40|30|1E400|N|1|75|10|5|W|2",
       "RegCoTower", "Error in polulating Qel Co table", "LatSecT", "1E400", 6},
  };
  for (const FailureCase& c : cases) {
    ImportFixture f;
    // The row before is broken over two lines, so the bad line is line 3 of the file; the
    // good line after it is never read.
    const std::string after = c.before.substr(0, c.before.find('\r'));
    f.Write(c.file, c.before + "\r\n" + c.badLine + "\r\n" + after + "\r\n");
    try {
      (f.code.*c.step)();
      ADD_FAILURE() << c.name << ": no failure";
      continue;
    } catch (const RunError& error) {
      EXPECT_EQ(error.Heading(), c.heading) << c.name;
      EXPECT_EQ(error.File(), f.g.DataFolder + c.file) << c.name;
      EXPECT_EQ(error.Line(), 3) << c.name;
      EXPECT_EQ(error.Field(), c.field) << c.name;
      EXPECT_EQ(error.OffendingValue(), c.value) << c.name;
      if (c.number != 0) {
        EXPECT_EQ(error.Number(), c.number) << c.name;
      }
      EXPECT_NE(std::string(error.what()).find(error.Report()), std::string::npos) << c.name;
      EXPECT_EQ(error.Report().rfind("Error " + std::to_string(error.Number()) + "  ---  ", 0), 0u);
    }
    EXPECT_FALSE(f.g.TheDatabase) << c.name;
    EXPECT_FALSE(f.g.LogRecordset) << c.name;
    EXPECT_FALSE(f.g.DBEngine.InTransaction()) << c.name;
    EXPECT_FALSE(f.Exists("datafile.tmp")) << c.name;
    EXPECT_EQ(f.Rows(c.table).size(), 1u) << c.name;  // the good line
    EXPECT_TRUE(f.Rows("ProcessLog").empty()) << c.name;
  }
}

}  // namespace
}  // namespace pylorak
