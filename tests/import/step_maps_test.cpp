// The piece-to-field maps of the six steps, end to end: each case imports one line into a new
// registration database and checks the fields of the one row it stores.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "import_fixture.h"

namespace pylorak {
namespace {

// Builds export lines, runs an import step on them and compares the stored rows with expected
// text. The line helpers start from a complete set of pieces, replace the ones a case is about and
// join them with bars, so a case states just its differences. A table ties each line to the step
// that reads it, the file it is written to and the table where the row should land. Every case
// gets a fixture of its own, so rows from one never count in another. The last test covers lines
// that a step reads but does not store.
std::string Join(const std::vector<std::string>& pieces) {
  std::string line;
  for (std::size_t i = 0; i < pieces.size(); ++i) line += (i ? "|" : "") + pieces[i];
  return line;
}

// A CO line; the pieces after the header can be replaced by number (1-based).
std::string CoLine(std::vector<std::pair<int, std::string>> changes) {
  // Piece 11 is not the sum of pieces 7 to 9: 40, 30 and 15.5 would make 40 * 3600 + 30 * 60 +
  // 15.5 = 145815.5. A stored 144000.5 therefore shows that the total is taken from the line and
  // not worked out.
  std::vector<std::string> p = {"CO",   "A", "F1",       "R1", "U1", "T",    "40", "30",
                                "15.5", "N", "144000.5", "75", "10", "5.25", "W",  "270605.25"};
  for (auto& [n, text] : changes) p[static_cast<std::size_t>(n - 1)] = text;
  return Join(p);
}

// Starts from the 21 pieces of an owner's line. Numbers count from 1, so {18, "Texas"} overwrites
// p[17], the TX; they must stay within 1 to 21, as the index is not checked.
std::string EnLine(std::vector<std::pair<int, std::string>> changes) {
  std::vector<std::string> p = {"EN",          "A",     "F1",     "R1",  "U1",    "O",       "L1",
                                "ACME TOWERS", "Jo",    "Q",      "Doe", "Jr",    "5551234", "jo@x.com",
                                "1 Main St",   "Box 9", "Austin", "TX",  "78701", "Attn",    "FRN1"};
  for (auto& [n, text] : changes) p[static_cast<std::size_t>(n - 1)] = text;
  return Join(p);
}

// All 38 pieces exist even when empty, because a line with fewer pieces than a step's map needs is
// refused. A case fills in the few it is about.
std::string RaLine(std::vector<std::pair<int, std::string>> changes) {
  std::vector<std::string> p(38, "");
  p[0] = "RA";
  p[2] = "F1";
  for (auto& [n, text] : changes) p[static_cast<std::size_t>(n - 1)] = text;
  return Join(p);
}

using Fields = std::vector<std::pair<std::string, std::string>>;  // field, stored value as text

// One row of the table below. The expected list may name just some of the fields; the others are
// not checked.
struct MapCase {
  const char* name;
  void (Code::*step)();
  const char* file;
  std::string line;
  const char* table;
  Fields expected;
};

TEST(StepMaps, StoreEachPieceInItsField) {
  // Dates are cut by position, not parsed: year from characters 7 to 10, month from 1 and 2, day
  // from 4 and 5. So 03/14/1999 becomes 19990314, while 7/5/1999 gives 99, 7/ and /1, stored as
  // 997//1. The two directions follow different rules: S turns a latitude negative and an empty
  // one does not, but a longitude is negated for W, for a lower-case e and for an empty piece, and
  // kept for E.
  const MapCase cases[] = {
      {"CO tower",
       &Code::ImportCoData,
       "co.dat",
       CoLine({}),
       "RegCoTower",
       {{"CoordinateTypeT", "T"},
        {"LatDegT", "40"},
        {"LatSecT", "15.5"},
        {"LatTotalSecT", "144000.5"},
        {"LonTotalSecT", "-270605.25"},
        {"LonDirT", "W"}}},
      {"CO lower-case t is an array",
       &Code::ImportCoData,
       "co.dat",
       CoLine({{6, "t"}}),
       "RegCoArray",
       {{"CoordinateTypeA", "t"}}},
      {"CO empty type is an array",
       &Code::ImportCoData,
       "co.dat",
       CoLine({{6, ""}}),
       "RegCoArray",
       {{"CoordinateTypeA", ""}}},
      {"CO south negates the latitude only",
       &Code::ImportCoData,
       "co.dat",
       CoLine({{10, "S"}}),
       "RegCoTower",
       {{"LatTotalSecT", "-144000.5"}, {"LatDegT", "40"}, {"LatMinT", "30"}}},
      {"CO empty latitude direction stays positive",
       &Code::ImportCoData,
       "co.dat",
       CoLine({{10, ""}}),
       "RegCoTower",
       {{"LatTotalSecT", "144000.5"}}},
      {"CO east keeps the longitude",
       &Code::ImportCoData,
       "co.dat",
       CoLine({{15, "E"}}),
       "RegCoTower",
       {{"LonTotalSecT", "270605.25"}}},
      {"CO lower-case e negates",
       &Code::ImportCoData,
       "co.dat",
       CoLine({{15, "e"}}),
       "RegCoTower",
       {{"LonTotalSecT", "-270605.25"}}},
      {"CO empty longitude direction negates",
       &Code::ImportCoData,
       "co.dat",
       CoLine({{15, ""}}),
       "RegCoTower",
       {{"LonTotalSecT", "-270605.25"}, {"LonDegT", "75"}}},
      {"CO empty numbers store 0",
       &Code::ImportCoData,
       "co.dat",
       CoLine({{7, ""}, {8, ""}, {9, ""}, {10, "S"}, {11, ""}, {16, ""}}),
       "RegCoTower",
       {{"LatDegT", "0"}, {"LatMinT", "0"}, {"LatSecT", "0"}, {"LatTotalSecT", "0"}, {"LonTotalSecT", "0"}}},
      {"EN owner",
       &Code::ImportEnData,
       "en.dat",
       EnLine({}),
       "RegEnO",
       {{"EntityType", "O"}, {"EntityName", "ACME TOWERS"}, {"Mi", "Q"}, {"Frn", "FRN1"}}},
      {"EN registrant", &Code::ImportEnData, "en.dat", EnLine({{6, "R"}}), "RegEnR", {{"EntityType", "R"}}},
      {"EN lower-cases the e-mail address only",
       &Code::ImportEnData,
       "en.dat",
       EnLine({{14, "JO.DOE@X.COM"}, {11, "DOE"}}),
       "RegEnO",
       {{"InternetAddress", "jo.doe@x.com"}, {"LastName", "DOE"}}},
      {"EN cuts state and attention",
       &Code::ImportEnData,
       "en.dat",
       EnLine({{18, "Texas"}, {20, std::string(50, 'a')}}),
       "RegEnO",
       {{"State", "Te"}, {"Attention", std::string(35, 'a')}}},
      {"EN trims the entity name memo",
       &Code::ImportEnData,
       "en.dat",
       EnLine({{8, "   ACME  "}}),
       "RegEnO",
       {{"EntityName", "ACME"}}},
      {"EN decodes the code page",
       &Code::ImportEnData,
       "en.dat",
       EnLine({{17,
                "Montr\xE9"
                "al"}}),
       "RegEnO",
       {{"City",
         "Montr\xC3\xA9"
         "al"}}},
      {"HS",
       &Code::ImportHsData,
       "hs.dat",
       "HS|A|F1|R1|U1|03/14/1999|Built",
       "RegHs",
       {{"Date", "19990314"}, {"Description", "Built"}}},
      {"HS empty date", &Code::ImportHsData, "hs.dat", "HS|A|F1|R1|U1||x", "RegHs", {{"Date", ""}}},
      {"RA dates by position",
       &Code::ImportRaData,
       "ra.dat",
       RaLine({{10, "03/14/1999"}, {11, "7/5/1999"}, {12, ""}}),
       "RegRa",
       {{"DateEntered", "19990314"}, {"DateReceived", "997//1"}, {"DateIssued", ""}}},
      {"RA empty numbers store 0",
       &Code::ImportRaData,
       "ra.dat",
       RaLine({}),
       "RegRa",
       {{"Version", "0"},
        {"HeightOfStructure", "0"},
        {"GroundElevation", "0"},
        {"SpecificationOption", "0"}}},
      {"RA single-precision height",
       &Code::ImportRaData,
       "ra.dat",
       RaLine({{27, "123.4"}, {28, "1234.5678"}, {36, "Paint it red"}, {38, "Y"}}),
       "RegRa",
       {{"HeightOfStructure", "123.4"},
        {"GroundElevation", "1234.5678"},
        {"PaintingAndLighting", "Paint it red"},
        {"NepaFlag", "Y"}}},
      {"RE sequence number by the leading-number rule",
       &Code::ImportReData,
       "re.dat",
       "RE|A|F1|R1|U1|T|03/14/1999|12A|  a remark | with bar  ",
       "RegRe",
       {{"RemarkType", "T"},
        {"DateKeyed", "19990314"},
        {"SequenceNumber", "12"},
        {"RemarkText", "a remark | with bar"}}},
      {"RE empty sequence number",
       &Code::ImportReData,
       "re.dat",
       "RE|A|F1|R1|U1|T||| x",
       "RegRe",
       {{"SequenceNumber", "0"}, {"RemarkText", "x"}}},
      {"SC sequence number as text",
       &Code::ImportScData,
       "sc.dat",
       "SC|A|F1|R1|U1|03/14/1999| 7 |remark",
       "RegSc",
       {{"DateKeyed", "19990314"}, {"SequenceNumber", "7"}, {"RemarkText", "remark"}}},
  };
  for (const MapCase& c : cases) {
    ImportFixture f;
    f.Write(c.file, c.line + "\r\n");
    (f.code.*c.step)();
    const auto rows = f.Rows(c.table);
    // Ends the whole test on a wrong count, since rows[0] below needs a row; later cases are then
    // not tried.
    ASSERT_EQ(rows.size(), 1u) << c.name;
    for (const auto& [field, value] : c.expected) {
      // Comparing as text lets one table cover numbers, dates and strings alike. It also tells 0
      // from -0, which matters for an empty total with direction S.
      EXPECT_EQ(rows[0].at(field).ToText(), value) << c.name << ", field " << field;
    }
  }
}

// Types are matched by case, so a small o or r is refused. The box shows the type trimmed: X for
// one with blanks around it.
TEST(StepMaps, AnEntityTypeOtherThanOOrRIsShownAndNotStored) {
  const struct {
    std::string type;
    std::string text;
  } cases[] = {
      {"o", "EntityType = o"}, {"r", "EntityType = r"}, {"", "EntityType = "}, {" X ", "EntityType = X"}};
  for (const auto& c : cases) {
    ImportFixture f;
    f.g.RepairLines = 0;
    const std::string line = EnLine({{6, c.type}});
    // The good line comes first and its row must survive the refused ones. Those still count as
    // read, so RecordsRead is 3 with one row stored.
    f.Write("en.dat", EnLine({}) + "\r\n" + line + "\r\n" + line + "\r\n");  // repeat: one box
    f.code.ImportEnData();
    ASSERT_EQ(f.ports.boxes.size(), 1u) << c.type;
    EXPECT_EQ(f.ports.boxes[0].text, c.text);
    EXPECT_EQ(f.ports.boxes[0].buttons, Buttons::OK);
    EXPECT_EQ(f.g.CurrentLineNumber, 2);
    EXPECT_EQ(f.Rows("RegEnO").size(), 1u);
    EXPECT_TRUE(f.Rows("RegEnR").empty());
    EXPECT_EQ(f.g.RecordsRead, 3);
  }
}

}  // namespace
}  // namespace pylorak
