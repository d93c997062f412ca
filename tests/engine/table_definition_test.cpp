// Table definitions: the encoded form decodes back to the same definition, is cut over pages so
// that it never ends in a page's last 8 bytes, and a definition spanning several pages is read
// by the outside readers too.
#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/jet/catalog.h"
#include "engine/jet/table_definition.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"
#include "support/temp_dir.h"

namespace {

TEST(TableDefinition, EncodesAndDecodesEveryField) {
  jet::TableSpec spec;
  spec.name = "T";
  // Text and Memo columns alternate with fixed ones here, so that the fixed offsets and the count
  // of variable columns have to be worked out separately from the column order.
  spec.columns = {{"Name", jet::ColumnType::Text, 100, jet::kColumnUpdatable, true},
                  {"Count", jet::ColumnType::Long},
                  {"Notes", jet::ColumnType::Memo, 0, jet::kColumnUpdatable, true},
                  {"Flag", jet::ColumnType::Boolean},
                  {"Ratio", jet::ColumnType::Double}};
  spec.indexes = {{"idxName", {0}}, {"idxCount", {1}, 0x81, 1}};
  jet::TableDefinition def = jet::LayoutTable(spec);
  // These values are set by hand after the layout, each different from the others where it
  // matters, so that a field decoded from the wrong place shows up.
  def.rowCount = 12345;
  def.ownedMap = jet::MakeRowPointer(20, 0);
  def.freeMap = jet::MakeRowPointer(20, 1);
  def.realIndexes[0].rootPage = 21;
  def.columns[2].lvOwnedMap = jet::MakeRowPointer(20, 4);
  def.columns[2].lvFreeMap = jet::MakeRowPointer(20, 5);
  auto bytes = jet::EncodeTableDefinition(def);
  jet::TableDefinition back = jet::DecodeTableDefinition(bytes, 19);
  EXPECT_EQ(back.rowCount, 12345u);
  ASSERT_EQ(back.columns.size(), 5u);
  EXPECT_EQ(back.columns[0].name, "Name");
  EXPECT_EQ(back.columns[0].length, 100);
  EXPECT_TRUE(back.columns[0].Compressible());
  EXPECT_FALSE(back.columns[0].IsFixed());
  EXPECT_EQ(back.columns[1].fixedOffset, 0);
  EXPECT_EQ(back.columns[4].fixedOffset, 4);  // the Boolean takes no room
  EXPECT_EQ(back.columns[2].lvFreeMap, jet::MakeRowPointer(20, 5));
  // Name and Notes are the variable ones; the Long, the Boolean and the Double are not counted.
  EXPECT_EQ(back.variableColumns, 2);
  ASSERT_EQ(back.logicalIndexes.size(), 2u);
  EXPECT_EQ(back.logicalIndexes[0].name, "idxCount");  // stored in name order
  // The logical indexes are sorted by name but the real ones keep the order of the spec, so
  // idxCount comes first and still points to real index 1. Code that takes both lists to run in
  // parallel would mix up the two indexes.
  EXPECT_EQ(back.logicalIndexes[0].realIndex, 1u);
  EXPECT_EQ(back.realIndexes[0].rootPage, 21u);
  EXPECT_EQ(back.realIndexes[1].flags, 0x81);
  // Every cut of the bytes is refused cleanly.
  for (std::size_t n = 0; n < bytes.size(); n += 7)
    EXPECT_THROW(jet::DecodeTableDefinition(std::span<const std::uint8_t>(bytes.data(), n), 19),
                 dao::EngineError)
        << n;
}

TEST(TableDefinition, NeverEndsInTheLastEightBytesOfAPage) {
  // The limits fit a first page carrying 4096 bytes and later pages carrying 4088. One page may
  // end at 4096 - 8 = 4088 at the latest, two pages at 4096 + 4088 - 8 = 8176, which is the 4096 +
  // 4080 case; one byte more takes another page.
  const std::pair<std::size_t, std::size_t> cases[] = {{100, 1},         {4088, 1},        {4089, 2},
                                                       {4096, 2},        {4097, 2},        {4096 + 4080, 2},
                                                       {4096 + 4081, 3}, {4096 + 4088, 3}, {4096 + 4089, 3}};
  for (auto [length, pages] : cases) EXPECT_EQ(jet::TdefPageCount(length), pages) << length;
}

TEST(TableDefinition, WideTablesSpanPagesAndOutsideReadersFollow) {
  pylorak::TempDir dir("jetcore-wide");
  std::string path = (dir / "wide.mdb").string();
  // The names alone have 150 * 26 letters plus 340 digits, 4240 characters, so the definition
  // can't fit in one page of 4096 bytes.
  constexpr int kColumns = 150;
  {
    dao::DBEngine engine;
    auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
    dao::TableDef& td = db->CreateTableDef("Wide");
    for (int i = 0; i < kColumns; ++i) {
      std::string name = "AQuiteLongColumnNameNumber" + std::to_string(i);
      // Every third column is a Long, so column 0 takes the number 42 and column 149, with 149 % 3
      // = 2, is a text of up to 5 characters, enough for "last".
      dao::Field& f = td.CreateField(name, i % 3 == 0 ? dao::dbLong : dao::dbText, 5);
      f.AllowZeroLength = true;
      td.Fields.Append(f);
    }
    db->TableDefs.Append(td);
    auto rs = db->OpenRecordset("Wide");
    rs->AddNew();
    // The last column is set before the first, so the values don't arrive in column order.
    rs->Fields(kColumns - 1) = "last";
    rs->Fields(0) = std::int32_t{42};
    rs->Update();
  }
  // A second engine opens the file after the block above has destroyed the first, so the
  // definition must be read back from the file.
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).OpenDatabase(path);
  auto rs = db->OpenRecordset("Wide");
  // Our own reading is checked ahead of the prerequisite line, so it doesn't depend on the outside
  // readers being there.
  EXPECT_EQ(rs->FieldCount(), kColumns);
  EXPECT_EQ(rs->Fields(kColumns - 1).Value(), dao::Value("last"));
  PYLORAK_NEED(pylorak::MissingOutsideReaders());
  EXPECT_EQ(pylorak::outside::MdbSchemaTable(path, "Wide").columns.size(),
            static_cast<std::size_t>(kColumns));
  auto dump = pylorak::outside::ReaderDump(path);
  const auto& t = dump.Get("Wide");
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.At(0, "AQuiteLongColumnNameNumber149"), "last");
  EXPECT_EQ(pylorak::outside::MdbExport(path, "Wide").At(0, "AQuiteLongColumnNameNumber0"), "42");
}

}  // namespace
