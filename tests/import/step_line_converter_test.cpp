// Converting a line's pieces by a step's map, as the reading thread does ahead of storing: each
// map entry gets the value StepRowWriter assigns (trimmed text, lower case, cut, dates, signed
// numbers, Null for an empty engine-converted number, an overflow flagged rather than thrown),
// and a line too short for the map gets nothing. Through the pipeline, every line's fields come
// with that line, across batches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_step_table.h"
#include "import/prepared_lines.h"
#include "import/step_row_writer.h"
#include "support/temp_dir.h"

namespace pylorak {
namespace {

std::vector<dao::ConvertedField> ConvertLine(const ImportStepParams& params, const std::string& line,
                                             dao::TextArena& arena) {
  Pieces pieces;  // views of the arena's copy, which outlives the call
  SplitPieces(arena.Copy(line), SplitLimitOf(params.layouts), pieces);
  StepLineConverter converter(params);
  pieces.count = converter.FitPieces(pieces.piece.data(), pieces.count);
  std::vector<dao::ConvertedField> out;
  converter.Convert(pieces, arena, out);
  return out;
}

int RuleOf(const ImportStepParams& params, std::string_view field) {
  for (std::size_t i = 0; i < params.layouts[0].fields.size(); ++i) {
    if (params.layouts[0].fields[i].field == field) return static_cast<int>(i);
  }
  ADD_FAILURE() << "no rule for " << field;
  return 0;
}

TEST(StepLineConverter, GivesEachFieldTheValueItIsStoredWith) {
  dao::TextArena arena;
  // CO: trimmed text, numbers, and the signs of the total seconds by the direction letters.
  const auto co =
      ConvertLine(kCoStep, "CO| A |  F1  |R1|U1|T|40|30|15.5| S |145815.5|74|0|0| W |266400", arena);
  ASSERT_EQ(co.size(), kCoStep.layouts[0].fields.size());
  EXPECT_EQ(co[RuleOf(kCoStep, "ContentIndicator")].text, "A");
  EXPECT_EQ(co[RuleOf(kCoStep, "FileNumber")].text, "F1");
  EXPECT_EQ(co[RuleOf(kCoStep, "LatSec")].number, 15.5);
  EXPECT_EQ(co[RuleOf(kCoStep, "LatTotalSec")].number, -145815.5);
  EXPECT_EQ(co[RuleOf(kCoStep, "LonTotalSec")].number, -266400);
  EXPECT_FALSE(co[RuleOf(kCoStep, "LonTotalSec")].failed);

  const auto overflow = ConvertLine(kCoStep, "CO|A|F|R|U|T|1e999|0|0|N|0|0|0|0|E|0", arena);
  ASSERT_EQ(overflow.size(), kCoStep.layouts[0].fields.size());
  EXPECT_TRUE(overflow[RuleOf(kCoStep, "LatDeg")].failed);
  EXPECT_FALSE(overflow[RuleOf(kCoStep, "LonDeg")].failed);

  // EN: a memo piece, lower case, cut to a length.
  const auto en = ConvertLine(kEnStep,
                              "EN|A|F|R|U|O|L1|  Big Name  |First|m|Last|Jr|555|"
                              "Me@Example.COM|1 Road|Box|City|Texas|75001|"
                              "Attention of somebody with a long name here|FRN",
                              arena);
  ASSERT_EQ(en.size(), kEnStep.layouts[0].fields.size());
  EXPECT_EQ(en[RuleOf(kEnStep, "EntityName")].text, "Big Name");
  EXPECT_EQ(en[RuleOf(kEnStep, "InternetAddress")].text, "me@example.com");
  EXPECT_EQ(en[RuleOf(kEnStep, "State")].text, "Te");
  EXPECT_EQ(en[RuleOf(kEnStep, "Attention")].text, "Attention of somebody with a long n");

  // SC: a date and an engine-converted number, given and empty.
  const auto sc = ConvertLine(kScStep, "SC|A|F|R|U| 12/31/2020 | 7 |remark", arena);
  ASSERT_EQ(sc.size(), kScStep.layouts[0].fields.size());
  EXPECT_EQ(sc[RuleOf(kScStep, "DateKeyed")].text, "20201231");
  EXPECT_EQ(sc[RuleOf(kScStep, "SequenceNumber")].text, "7");
  EXPECT_FALSE(sc[RuleOf(kScStep, "SequenceNumber")].null);
  const auto empty = ConvertLine(kScStep, "SC|A|F|R|U||   |", arena);
  ASSERT_EQ(empty.size(), kScStep.layouts[0].fields.size());
  EXPECT_EQ(empty[RuleOf(kScStep, "DateKeyed")].text, "");
  EXPECT_TRUE(empty[RuleOf(kScStep, "SequenceNumber")].null);

  // Too few pieces: nothing (the step refuses the line before storing anything).
  EXPECT_TRUE(ConvertLine(kScStep, "SC|A|F|R|U|12/31/2020|7", arena).empty());
}

TEST(StepLineConverter, ThePipelineHandsEachLineItsOwnFields) {
  // Enough lines for many batches; every line's date and lower-cased text are made by the
  // converter (stored in the batch), and short and blank lines have none.
  std::string bytes;
  for (int i = 0; i < 9000; ++i) {
    const std::string n = std::to_string(i);
    if (i % 11 == 0) {
      bytes += "SC|short|" + n + "\r\n";
    } else if (i % 13 == 0) {
      bytes += "   \r\n";
    } else {
      bytes += "SC|A|F" + n + "|R|U|01/02/" + std::to_string(1000 + i) + "|" + n + "|R" +
               std::string(static_cast<std::size_t>(i % 300), 'x') + "\r\n";
    }
  }
  TempDir dir("pylorak-converter");
  dir.Write("sc.dat", bytes);
  // With one preparing thread, and with two taking batches in turn.
  for (const std::size_t threads : {1u, 2u}) {
    SCOPED_TRACE(threads);
    StepLineConverter first(kScStep), second(kScStep);
    std::vector<LineConverter*> converters{&first, &second};
    converters.resize(threads);
    PreparedLines pipeline((dir / "sc.dat").string(), "heading", SplitLimitOf(kScStep.layouts), 4096,
                           converters);
    dao::BulkRecord line;
    int count = 0;
    while (pipeline.Next(line)) {
      const int i = count++;
      if (i % 11 == 0 || i % 13 == 0) {
        EXPECT_TRUE(line.fields.empty()) << "line " << i;
        continue;
      }
      ASSERT_FALSE(line.fields.empty()) << "line " << i;
      EXPECT_EQ(line.fields[RuleOf(kScStep, "FileNumber")].text, "F" + std::to_string(i));
      EXPECT_EQ(line.fields[RuleOf(kScStep, "DateKeyed")].text, std::to_string(1000 + i) + "0102");
      EXPECT_EQ(line.fields[RuleOf(kScStep, "SequenceNumber")].text, std::to_string(i));
      EXPECT_EQ(line.fields[RuleOf(kScStep, "RemarkText")].text.size(),
                1 + static_cast<std::size_t>(i % 300));
    }
    EXPECT_EQ(count, 9000);
  }
}

}  // namespace
}  // namespace pylorak
