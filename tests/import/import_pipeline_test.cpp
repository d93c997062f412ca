// Import steps over files of many batches of lines: the reading thread runs ahead of the rows
// being stored, and none of that may show. A failing line deep in the file ends the step naming
// its own line, with every row before it kept and none after it; a line for no table shows its
// message box in line order among the progress updates.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/run_error.h"
#include "import_fixture.h"

namespace pylorak {
namespace {

std::string HsLine(int file, const std::string& description = "d") {
  return "HS|A|F" + std::to_string(file) + "|R1|123|03/14/1999|" + description;
}

TEST(ImportPipeline, AFailingLineDeepInTheFileKeepsEveryRowBeforeItAndNoneAfter) {
  // Far more lines than the pipeline holds ahead of the storing thread: the lines after the
  // first few batches come with their rows prepared, and the refused one is stored the usual
  // way, which reports it.
  for (const int repair : {1, 0}) {
    ImportFixture f;
    f.g.RepairLines = static_cast<std::int16_t>(repair);
    std::string input;
    for (int i = 1; i <= 40000; ++i) {
      if (i == 30001) {
        input += HsLine(i, std::string(51, 'x')) + "\r\n";  // over the field size
      } else if (i == 10 && repair == 1) {
        input += HsLine(i, "broken") + "\r\nrecord\r\n";  // one source line more than records
      } else {
        input += HsLine(i) + "\r\n";
      }
    }
    f.Write("hs.dat", input);
    try {
      f.code.ImportHsData();
      ADD_FAILURE() << "no failure, repair " << repair;
      continue;
    } catch (const RunError& error) {
      EXPECT_EQ(error.Heading(), "Error in polulating Qel Hs table");
      EXPECT_EQ(error.File(), f.g.DataFolder + "hs.dat");
      EXPECT_EQ(error.Line(), 30001 + repair) << "repair " << repair;
      EXPECT_EQ(error.Field(), "Description");
      EXPECT_EQ(error.OffendingValue(), std::string(51, 'x'));
    }
    EXPECT_FALSE(f.g.TheDatabase);
    EXPECT_FALSE(f.Exists("datafile.tmp"));
    const auto rows = f.Rows("RegHs");
    ASSERT_EQ(rows.size(), 30000u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].at("FileNumber").ToText(), "F" + std::to_string(i + 1));
    }
  }
}

std::string EnLine(int file, const std::string& type) {
  return "EN|A|F" + std::to_string(file) + "|R1|U1|" + type +
         "|L1|ACME|Jo|Q|Doe|Jr|5551234|jo@x.com|1 Main St|Box 9|Austin|TX|78701|Attn|FRN1";
}

TEST(ImportPipeline, AnUnroutedLineShowsItsBoxInLineOrder) {
  ImportFixture f;
  f.g.RepairLines = 0;
  std::string input;
  for (int i = 1; i <= 5000; ++i) input += EnLine(i, i == 4321 ? "X" : "O") + "\r\n";
  f.Write("en.dat", input);
  f.code.ImportEnData();
  ASSERT_EQ(f.ports.boxes.size(), 1u);
  EXPECT_EQ(f.ports.boxes[0].text, "EntityType = X");
  EXPECT_EQ(f.ports.boxes[0].detail, f.g.DataFolder + "en.dat, line 4321");
  const auto& calls = f.ports.calls;
  const auto box = std::find(calls.begin(), calls.end(), "Ask Pylorak");
  const auto before = std::find(calls.begin(), calls.end(), "Caption frmStatus.lblRecordCount=4,300");
  const auto after = std::find(calls.begin(), calls.end(), "Caption frmStatus.lblRecordCount=4,400");
  ASSERT_NE(box, calls.end());
  EXPECT_LT(before, box);
  EXPECT_LT(box, after);
  const auto rows = f.Rows("RegEnO");
  ASSERT_EQ(rows.size(), 4999u);
  EXPECT_EQ(rows[4319].at("FileNumber").ToText(), "F4320");
  EXPECT_EQ(rows[4320].at("FileNumber").ToText(), "F4322");
}

}  // namespace
}  // namespace pylorak
