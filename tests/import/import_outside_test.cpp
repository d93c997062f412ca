// What the six steps store reads the same with the outside readers (mdbtools, mdb-reader):
// text decoded from the code page, memo chunks, signed totals, both routes of CO and EN.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_fixture.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"

namespace pylorak {
namespace {

TEST(ImportOutside, BothReadersSeeTheImportedRows) {
  PYLORAK_NEED(pylorak::MissingOutsideReaders());
  ImportFixture f;
  f.Write("co.dat",
          "CO|A|F1|R1|U1|T|40|30|15.5|S|144000.5|75|10|5.25|W|270605.25\r\n"
          "CO|A|F1|R1|U1|A|40|30|15.5|N|144000.5|75|10|5.25|E|270605.25\r\n");
  f.Write("en.dat",
          "EN|A|F1|R1|U1|O|L1|Soci\xE9t\xE9 des tours|Jo|Q|Doe||5551234|JO@X.COM|1 Rue|Box|"
          "Montr\xE9"
          "al|QC|H2X|Attn|FRN1\r\n"
          "EN|A|F1|R1|U1|R|L2|Agent|||||||||||||\r\n");
  f.Write("hs.dat", "HS|A|F1|R1|U1|03/14/1999|Built\r\n");
  f.Write("ra.dat", "RA|A|F1|R1" + std::string(22, '|') + "|123.4" + std::string(12, '|') + "\r\n");
  f.Write("re.dat", "RE|A|F1|R1|U1|T|03/14/1999|2|first line\r\nsecond line\r\n");
  f.Write("sc.dat", "SC|A|F1|R1|U1|03/14/1999|3|condition\r\n");
  for (auto step : {&Code::ImportCoData, &Code::ImportEnData, &Code::ImportHsData, &Code::ImportRaData,
                    &Code::ImportReData, &Code::ImportScData}) {
    (f.code.*step)();
  }
  const auto file = f.dir / "qeldb.mdb";
  // mdb-export prints an empty text like a Null (it sees a length of 0 either way); every
  // other difference between the readers counts.
  std::vector<std::string> differences;
  for (const std::string& d : outside::Disagreements(file, 1000)) {
    if (d.find("mdb-export Null, mdb-reader \"\"") == std::string::npos) differences.push_back(d);
  }
  EXPECT_EQ(differences, std::vector<std::string>{});

  const outside::Dump dump = outside::ReaderDump(file);
  EXPECT_EQ(dump.Get("RegCoTower").At(0, "LatTotalSecT"), "-144000.5");
  EXPECT_EQ(dump.Get("RegCoTower").At(0, "LonTotalSecT"), "-270605.25");
  EXPECT_EQ(dump.Get("RegCoArray").At(0, "LonTotalSecA"), "270605.25");
  EXPECT_EQ(dump.Get("RegEnO").At(0, "EntityName"), "Soci\xC3\xA9t\xC3\xA9 des tours");
  EXPECT_EQ(dump.Get("RegEnO").At(0, "City"),
            "Montr\xC3\xA9"
            "al");
  EXPECT_EQ(dump.Get("RegEnO").At(0, "InternetAddress"), "jo@x.com");
  EXPECT_EQ(dump.Get("RegEnR").rows.size(), 1u);
  EXPECT_EQ(dump.Get("RegRe").At(0, "RemarkText"), "first line {/n} second line");
  EXPECT_EQ(dump.Get("RegSc").At(0, "SequenceNumber"), "3");
  EXPECT_EQ(dump.Get("RegRa").At(0, "HeightOfStructure"), "123.4");
  EXPECT_EQ(dump.Get("ProcessLog").rows.size(), 6u);

  const outside::Table hs = outside::MdbExport(file, "RegHs");
  ASSERT_EQ(hs.rows.size(), 1u);
  EXPECT_EQ(hs.At(0, "Date"), "19990314");
}

}  // namespace
}  // namespace pylorak
