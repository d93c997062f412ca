// Rows read in place (ReadRowInPlace): the layout points into the page cache, and
// PageStillCached tells when the cache has let the page go, so that a reader holding a row
// across trims locates it again instead of reading freed or reused memory. Cells decode
// (DecodeInRowCell) to the values stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/jet/database.h"
#include "engine/jet/text_codec.h"
#include "support/temp_dir.h"

namespace {

std::string Text(int row) {
  return "row " + std::to_string(row) + " " + std::string(150, static_cast<char>('a' + row % 26));
}

struct Held {
  int row = 0;
  jet::RowPointer pointer = 0;
  jet::RowLayout layout;
  jet::PageNumber page = 0;
  const std::uint8_t* bytes = nullptr;
};

TEST(RowInPlace, HeldRowsSurviveTrimsOfTheCache) {
  pylorak::TempDir dir("jet-in-place");
  auto db = jet::Database::Create((dir / "p.mdb").string());
  db->SetCacheLimits(4, 8);
  db->checkpointInterval = std::chrono::hours(1);
  jet::Table& t = db->CreateTable(
      "T", {{"A", jet::ColumnType::Text, 200, true}, {"N", jet::ColumnType::Long, 0, false}}, {});
  jet::Table& u = db->CreateTable("U", {{"N", jet::ColumnType::Long, 0, false}}, {});
  constexpr int kRows = 2000;  // about a hundred data pages
  std::vector<dao::Value> row(2);
  for (int i = 0; i < kRows; ++i) {
    row[0] = dao::Value(Text(i));
    row[1] = dao::Value(std::int32_t{i});
    db->AppendRow(t, row);
  }
  db->Checkpoint();  // every page clean: a trim may drop any of them

  std::vector<jet::RowPointer> pointers;
  db->ScanRows(t, pointers);
  ASSERT_EQ(pointers.size(), static_cast<std::size_t>(kRows));
  std::vector<Held> held;
  for (int i = 0; i < kRows; i += 100) {
    Held h;
    h.row = i;
    h.pointer = pointers[static_cast<std::size_t>(i)];
    h.bytes = db->ReadRowInPlace(t, h.pointer, h.layout, h.page);
    held.push_back(h);
  }
  // Every row read once more (the cache fills far past its bound), then appends elsewhere,
  // which trim the cache as they go.
  jet::RowLayout layout;
  jet::PageNumber page = 0;
  for (jet::RowPointer p : pointers) db->ReadRowInPlace(t, p, layout, page);
  std::vector<dao::Value> other(1);
  for (int i = 0; i < 3000; ++i) {
    other[0] = dao::Value(std::int32_t{i});
    db->AppendRow(u, other);
  }

  int dropped = 0;
  dao::Value a, n;
  for (Held& h : held) {
    if (!db->PageStillCached(h.page, h.bytes)) {
      ++dropped;
      h.bytes = db->ReadRowInPlace(t, h.pointer, h.layout, h.page);
      ASSERT_TRUE(db->PageStillCached(h.page, h.bytes));
    }
    jet::DecodeInRowCell(t.def.columns[0], h.layout.Split(t.def.columns[0]), h.page, a);
    jet::DecodeInRowCell(t.def.columns[1], h.layout.Split(t.def.columns[1]), h.page, n);
    EXPECT_EQ(a, dao::Value(Text(h.row))) << h.row;
    EXPECT_EQ(n, dao::Value(std::int32_t{h.row})) << h.row;
  }
  EXPECT_GT(dropped, 0) << "the cache kept every page: the test no longer covers a dropped page";
  db->Close();
}

// Text cells decode to the text stored, whichever form the encoder chose: compressed, or (too
// short to gain, or not Latin-1) UTF-16 units, ASCII or not.
TEST(RowInPlace, TextCellsDecodeToTheTextStored) {
  jet::ColumnDef column;
  column.name = "A";
  column.type = jet::ColumnType::Text;
  column.length = 200;
  const std::string texts[] = {"",
                               "C",
                               "NY",
                               "ABCDEFGH",
                               "ABCDEFGHI",
                               "\xC3\xA9",
                               "\xE2\x82\xAC",
                               "a\xC3\xA9",
                               "caf\xC3\xA9 au lait",
                               std::string("a\0b", 3),
                               std::string(1, '\x7F'),
                               "\xF0\x9F\x93\xA1 mast"};
  dao::Value out("left from an earlier row, longer than any text below");
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<std::uint8_t> bytes;
    jet::EncodeText(text, true, bytes);
    jet::Cell cell;
    cell.present = true;
    cell.bytes = bytes;
    jet::DecodeInRowCell(column, cell, 1, out);
    EXPECT_EQ(out, dao::Value(text));
  }
}

}  // namespace
