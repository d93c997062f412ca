// The row check that compaction runs over every row must refuse exactly the rows that splitting
// them into cells refuses: rows made from a few present-column patterns are damaged byte by byte
// and cut at every length, and both ways must agree on each.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/base/engine_error.h"
#include "engine/jet/catalog.h"
#include "engine/jet/row_codec.h"

namespace {

bool DecodeRefuses(const jet::TableDefinition& def, std::span<const std::uint8_t> row) {
  std::vector<jet::Cell> cells;
  try {
    jet::DecodeRow(def, row, 7, cells);
    return false;
  } catch (const dao::EngineError&) {
    return true;
  }
}

bool CheckRefuses(const jet::RowChecker& checker, std::span<const std::uint8_t> row) {
  try {
    checker.Check(row, 7);
    return false;
  } catch (const dao::EngineError&) {
    return true;
  }
}

TEST(RowChecker, RefusesExactlyWhatSplittingRefuses) {
  jet::TableSpec spec;
  spec.name = "T";
  spec.columns = {{"A", jet::ColumnType::Text, 40, jet::kColumnUpdatable, true},
                  {"B", jet::ColumnType::Long},
                  {"C", jet::ColumnType::Text, 40, jet::kColumnUpdatable, true},
                  {"D", jet::ColumnType::Double},
                  {"E", jet::ColumnType::Boolean},
                  {"F", jet::ColumnType::Text, 40, jet::kColumnUpdatable, true}};
  const jet::TableDefinition def = jet::LayoutTable(spec);
  const jet::RowPlan plan(def);
  const jet::RowChecker checker(def);
  const std::size_t n = def.columns.size();

  // Per pattern, which columns are present: all, the variable ones absent in turn, none.
  const std::vector<std::array<std::uint8_t, 6>> patterns = {
      {1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 0, 1}, {1, 1, 0, 0, 1, 1}, {1, 0, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0}};
  std::size_t refused = 0, accepted = 0, harmlessDisorder = 0;
  for (const auto& present : patterns) {
    std::vector<std::uint8_t> fixedArea(plan.fixedAreaSize, 0x11);
    const std::uint8_t varBytes[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
    std::vector<std::size_t> offset(n, 0), length(n, 0), variableAt(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      if (def.columns[i].IsFixed() || !present[i]) continue;
      offset[i] = 3 * def.columns[i].varIndex;
      length[i] = 3;
    }
    std::vector<std::uint8_t> row;
    jet::AssembleRow(plan, {fixedArea.data(), present.data(), varBytes, offset.data(), length.data(), false},
                     variableAt.data(), row);
    ASSERT_FALSE(DecodeRefuses(def, row));
    ASSERT_FALSE(CheckRefuses(checker, row));

    for (std::size_t cut = 0; cut < row.size(); ++cut) {
      const std::span<const std::uint8_t> shorter(row.data(), cut);
      ASSERT_EQ(CheckRefuses(checker, shorter), DecodeRefuses(def, shorter)) << "cut at " << cut;
    }
    for (std::size_t at = 0; at < row.size(); ++at) {
      for (const int change : {0x00, 0xFF, row[at] ^ 0x01, row[at] ^ 0x10, row[at] + 0x20}) {
        std::vector<std::uint8_t> damaged = row;
        damaged[at] = static_cast<std::uint8_t>(change);
        const bool refuses = DecodeRefuses(def, damaged);
        ASSERT_EQ(CheckRefuses(checker, damaged), refuses) << "byte " << at << " set to " << change;
        ++(refuses ? refused : accepted);
        // Offsets out of order where only absent columns would read them are no damage.
        if (!refuses && !jet::RowLayout(def, damaged, 7).VariableOffsetsInOrder()) ++harmlessDisorder;
      }
    }
  }
  // Every kind of outcome was met: the comparison is not vacuous.
  EXPECT_GT(refused, 50u);
  EXPECT_GT(accepted, 50u);
  EXPECT_GT(harmlessDisorder, 0u);
}

}  // namespace
