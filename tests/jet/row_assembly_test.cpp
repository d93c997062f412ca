// Rows assembled from cells read back with the same cells: the null mask carries each column's
// presence, in a narrow table and in one with more columns than a 64-bit word has bits.
#include <gtest/gtest.h>

#include "engine/jet/catalog.h"
#include "engine/jet/row_codec.h"

namespace {

// Each width gets its own layout and plan, and each presence pattern makes one row that is
// assembled, decoded and compared column by column. With 70 columns, 64 to 69 lie beyond a 64-bit
// word, and every pattern marks at least one of them present, such as 65 when every fifth is.
TEST(RowAssembly, EveryColumnsPresenceSurvivesNarrowAndWideTables) {
  for (const std::size_t columnCount : {std::size_t{6}, std::size_t{70}}) {
    jet::TableSpec spec;
    spec.name = "T";
    for (std::size_t i = 0; i < columnCount; ++i) {
      const bool text = i % 3 == 0;
      spec.columns.push_back({"C" + std::to_string(i), text ? jet::ColumnType::Text : jet::ColumnType::Long,
                              text ? std::uint16_t{20} : std::uint16_t{0}, jet::kColumnUpdatable, text});
    }
    const jet::TableDefinition def = jet::LayoutTable(spec);
    const jet::RowPlan plan(def);
    // Makes sure the two widths really fall on either side of the plan's one-word case.
    EXPECT_EQ(plan.maskInOneWord, columnCount <= 64);
    for (const std::size_t every : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
      std::vector<std::uint8_t> present(columnCount), fixedArea(plan.fixedAreaSize);
      // The offsets stay 0, so all present Text cells share the same two bytes.
      std::vector<std::size_t> offset(columnCount), length(columnCount), variableAt(columnCount);
      const std::uint8_t bytes[] = {'x', 'y'};
      for (std::size_t i = 0; i < columnCount; ++i) {
        present[i] = (i % every == 0) ? 1 : 0;
        // Only Text gets a length; a present Long takes its bytes from the zeroed fixed area.
        if (present[i] && !def.columns[i].IsFixed()) length[i] = 2;
      }
      std::vector<std::uint8_t> row;
      jet::AssembleRow(plan, {fixedArea.data(), present.data(), bytes, offset.data(), length.data(), false},
                       variableAt.data(), row);
      std::vector<jet::Cell> cells;
      jet::DecodeRow(def, row, 3, cells);
      for (std::size_t i = 0; i < columnCount; ++i) {
        EXPECT_EQ(cells[i].present, present[i] != 0) << columnCount << " columns, column " << i;
        if (present[i] && !def.columns[i].IsFixed()) {
          EXPECT_EQ(cells[i].bytes.size(), 2u);
        }
      }
    }
  }
}

}  // namespace
