// The bulk append: records come back in source order over many batches whichever preparing thread
// made them ready, each with what its own preparer made of it; rows encoded ahead are placed and
// rows without one are assigned by the caller; transactions hold as many records as asked; a
// failure of the source, of a preparer or of an append comes after everything before it, and an
// append's failure rolls back only the open transaction.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/bulk_append.h"
#include "support/temp_dir.h"

namespace {

// Records "0", "1", ... numbered from 1; fails when asked for record failAt.
class CountingSource final : public dao::RecordSource {
 public:
  CountingSource(std::int64_t count, std::int64_t failAt = 0) : count_(count), failAt_(failAt) {}
  bool Read(std::string_view& bytes, std::int64_t& number) override {
    if (read_ == count_) return false;
    if (read_ + 1 == failAt_) throw std::runtime_error("cannot read " + std::to_string(failAt_));
    text_ = std::to_string(read_++);
    bytes = text_;
    number = read_;
    return true;
  }

 private:
  std::int64_t count_, failAt_, read_ = 0;
  std::string text_;
};

// Makes each record "<bytes>!" with the record's text as one piece and its value as a field;
// given a table's preparer, encodes the row (Key = the text) unless the value is a multiple of 5.
class MarkingPreparer final : public dao::RecordPreparer {
 public:
  explicit MarkingPreparer(dao::RowPreparer* rows = nullptr, int key = 0, std::string failOn = "")
      : rows_(rows), key_(key), failOn_(std::move(failOn)) {}
  void Prepare(std::string_view bytes, dao::RecordDraft& record) override {
    if (bytes == failOn_) throw std::runtime_error("cannot prepare " + failOn_);
    const std::string_view text = record.Texts().Copy(std::string(bytes) + "!");
    record.SetText(text, bytes.size());
    const std::string_view piece[] = {bytes};
    record.AddPieces(piece);
    record.Fields().push_back({text, std::stod(std::string(bytes))});
    if (rows_ == nullptr || std::stoll(std::string(bytes)) % 5 == 0) return;
    rows_->AddNew();
    rows_->SetText(key_, bytes);
    rows_->Finish(record.Row());
    record.KeepRow();
  }

 private:
  dao::RowPreparer* rows_;
  int key_;
  std::string failOn_;
};

TEST(BulkAppend, HandsOutEveryRecordInOrderAsItsPreparerMadeIt) {
  dao::DBEngine engine;
  // Across many batches (of at most 2,048 records), with no preparer, one, or three.
  for (const std::int64_t count : {0, 1, 20000}) {
    for (const std::size_t threads : {0u, 1u, 3u}) {
      SCOPED_TRACE(std::to_string(count) + " records, " + std::to_string(threads) + " preparers");
      std::vector<MarkingPreparer> marking(threads);
      std::vector<dao::RecordPreparer*> preparers;
      for (MarkingPreparer& p : marking) preparers.push_back(&p);
      CountingSource source(count);
      dao::BulkAppend append(engine, source, preparers);
      dao::BulkRecord record;
      std::int64_t seen = 0;
      while (append.Next(record)) {
        ++seen;
        ASSERT_EQ(record.number, seen);
        ASSERT_EQ(append.Number(), seen);
        const std::string bytes = std::to_string(seen - 1);
        EXPECT_EQ(record.sourceBytes, bytes.size());
        EXPECT_EQ(record.row, nullptr);
        if (threads == 0) {
          EXPECT_EQ(record.text, bytes);
          EXPECT_TRUE(record.pieces.empty());
          EXPECT_TRUE(record.fields.empty());
        } else {
          EXPECT_EQ(record.text, bytes + "!");
          ASSERT_EQ(record.pieces.size(), 1u);
          EXPECT_EQ(record.pieces[0], bytes);
          ASSERT_EQ(record.fields.size(), 1u);
          EXPECT_EQ(record.fields[0].number, static_cast<double>(seen - 1));
        }
      }
      EXPECT_EQ(seen, count);
      EXPECT_FALSE(append.Next(record));  // the end stays the end
    }
  }
}

TEST(BulkAppend, AFailureOfTheSourceOrOfAPreparerComesAfterEveryRecordBeforeIt) {
  dao::DBEngine engine;
  struct Case {
    std::int64_t sourceFailsAt;  // 0: never
    const char* preparerFailsOn;
    const char* message;
    std::int64_t before;
  };
  const Case cases[] = {
      {1, "", "cannot read 1", 0},
      {15001, "", "cannot read 15001", 15000},
      {0, "0", "cannot prepare 0", 0},
      {0, "12345", "cannot prepare 12345", 12345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MarkingPreparer first(nullptr, 0, c.preparerFailsOn), second(nullptr, 0, c.preparerFailsOn);
    CountingSource source(20000, c.sourceFailsAt);
    dao::BulkAppend append(engine, source, {&first, &second});
    dao::BulkRecord record;
    std::int64_t seen = 0;
    try {
      while (append.Next(record)) ASSERT_EQ(record.number, ++seen);
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    EXPECT_EQ(seen, c.before);
    EXPECT_FALSE(append.Next(record));
  }
}

TEST(BulkAppend, StopsCleanlyWhenClosedEarly) {
  dao::DBEngine engine;
  for (const int taken : {0, 1, 3000}) {
    MarkingPreparer first, second;
    CountingSource source(50000);
    dao::BulkAppend append(engine, source, {&first, &second});
    dao::BulkRecord record;
    for (int i = 0; i < taken; ++i) ASSERT_TRUE(append.Next(record));
    if (taken < 3000) continue;  // the destructor stops it
    append.Close();
    append.Close();  // closing twice is harmless
    EXPECT_FALSE(append.Next(record));
  }
}

std::unique_ptr<dao::Database> MakeDatabase(dao::DBEngine& engine, const std::string& path) {
  auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
  dao::TableDef& td = db->CreateTableDef("T");
  td.Fields.Append(td.CreateField("Key", dao::dbText, 20));
  dao::Index& ix = td.CreateIndex("idxKey");
  ix.Fields = "Key";
  td.Indexes.Append(ix);
  db->TableDefs.Append(td);
  return db;
}

std::vector<std::string> Keys(dao::Database& db) {
  auto rs = db.OpenRecordset("SELECT Key FROM T ORDER BY Key", dao::dbOpenSnapshot);
  std::vector<std::string> keys;
  for (; !rs->Eof(); rs->MoveNext()) keys.push_back(rs->Fields("Key").Value().ToText());
  return keys;
}

TEST(BulkAppend, AppendsRowsEncodedAheadOrAssignedInTransactionsOfTheSizeAsked) {
  pylorak::TempDir dir("pylorak-bulk-append");
  dao::DBEngine engine;
  auto db = MakeDatabase(engine, (dir / "bulk.mdb").string());
  auto rs = db->OpenRecordset("T", dao::dbOpenTable);
  std::unique_ptr<dao::RowPreparer> rows = rs->MakeRowPreparer();
  const int key = rs->Fields("Key").OrdinalPosition();
  // One preparing thread, so that the table's one preparer is used by one thread only.
  MarkingPreparer preparer(rows.get(), key);
  CountingSource source(13);
  {
    dao::BulkAppend append(engine, source, {&preparer}, 3);
    dao::BulkRecord record;
    int assigned = 0;
    while (append.Next(record)) {
      const std::string bytes(record.pieces[0]);
      // Records 0 and 5 have no row encoded ahead: they are assigned here.
      EXPECT_EQ(record.row == nullptr, std::stoi(bytes) % 5 == 0) << bytes;
      const auto assign = [&] {
        ++assigned;
        rs->AddNew();
        rs->Fields("Key").SetText(bytes);
        rs->Update();
      };
      if (bytes != "10") {
        append.Append(*rs, record, assign);
        continue;
      }
      // The eleventh record's own failure: its transaction (records 9 and 10) is rolled back.
      EXPECT_THROW(append.Append(*rs, record, [&] { throw std::runtime_error("refused"); }),
                   std::runtime_error);
      EXPECT_FALSE(engine.InTransaction());
      break;
    }
    EXPECT_EQ(assigned, 2);
    EXPECT_EQ(Keys(*db), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8"}));

    // Records appended after a failure start a new transaction; Close rolls back the open one.
    ASSERT_TRUE(append.Next(record));
    append.Append(*rs, record, [] {});
    EXPECT_TRUE(engine.InTransaction());
    append.Commit();
    EXPECT_FALSE(engine.InTransaction());
    ASSERT_TRUE(append.Next(record));
    append.Append(*rs, record, [] {});
    append.Close();
    EXPECT_FALSE(engine.InTransaction());
  }
  // Record 11 committed, 12 rolled back by Close (keys in text order).
  EXPECT_EQ(Keys(*db), (std::vector<std::string>{"0", "1", "11", "2", "3", "4", "5", "6", "7", "8"}));
}

TEST(TextArena, KeepsEveryViewUntilClearedWhateverItsSize) {
  dao::TextArena arena;
  std::vector<std::pair<std::string, std::string_view>> stored;
  for (std::size_t i = 0; i < 3000; ++i) {
    // Mostly small texts, now and then one larger than a chunk.
    const std::size_t size = i % 500 == 7 ? (std::size_t{1} << 17) + i : i % 97;
    std::string text(size, static_cast<char>('a' + i % 26));
    stored.emplace_back(text, arena.Copy(text));
  }
  std::size_t total = 0;
  for (const auto& [text, view] : stored) {
    EXPECT_EQ(view, text);
    total += text.size();
  }
  EXPECT_EQ(arena.Size(), total);
  arena.Clear();
  EXPECT_EQ(arena.Size(), 0u);
  EXPECT_EQ(arena.Copy("again"), "again");
  EXPECT_TRUE(arena.Copy("").empty());
}

}  // namespace
