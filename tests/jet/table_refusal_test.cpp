// A table definition the file format refuses: each refusal has its own DAO number and text,
// names the table (and the file), and leaves the database without the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/jet/database.h"
#include "engine/jet/page_file.h"

namespace {

using jet::ColumnType;
using jet::NewColumn;
using jet::NewIndex;

// Each case carries one fault in an otherwise acceptable definition, so the number and text that
// come back can be put down to that fault alone.
TEST(TableRefusal, EachFaultHasItsOwnNumberAndText) {
  const std::vector<NewColumn> one = {{"A", ColumnType::Text, 10, false}};
  // Jet allows 255 fields in a table, so 256 distinct names go just one past the limit without
  // also tripping the duplicate-name refusal.
  std::vector<NewColumn> tooManyColumns;
  for (int i = 0; i < 256; ++i)
    tooManyColumns.push_back({"C" + std::to_string(i), ColumnType::Long, 0, false});
  // The limit is 32 indexes. All 33 have different names and use the existing column A, so only
  // their count is at fault.
  std::vector<NewIndex> tooManyIndexes;
  for (int i = 0; i < 33; ++i) tooManyIndexes.push_back({"idx" + std::to_string(i), {"A"}});
  struct Case {
    const char* what;
    std::string table;
    std::vector<NewColumn> columns;
    std::vector<NewIndex> indexes;
    int number;
    std::string text;
  } const cases[] = {
      {"a bad table name", "A.B", one, {}, 3125, "'A.B' is not a valid name."},
      {"a bad column name", "T", {{"A!", ColumnType::Long, 0, false}}, {}, 3125, "'A!' is not a valid name."},
      {"an existing table", "Existing", one, {}, 3010, "Table 'Existing' already exists."},
      {"no column", "T", {}, {}, 3264, "No field defined--cannot append TableDef or Index."},
      {"too many columns", "T", tooManyColumns, {}, 3190, "Too many fields defined."},
      {"a column twice", "T", {one[0], one[0]}, {}, 3191, "Cannot define field more than once."},
      {"too many indexes", "T", one, tooManyIndexes, 3626,
       "The operation failed. There are too many indexes on table 'T'. Delete some of the indexes on the "
       "table and try the operation again."},
      {"an index of no column", "T", one, {{"idx", {"B"}}}, 3265, "Item not found in this collection."},
  };
  // All cases share this one database. Most reuse the name "T", so a table left behind by one
  // refusal would make the next case report 3010 instead of its own number.
  auto db = jet::Database::CreateOn(jet::MakeMemoryPageFile());
  db->CreateTable("Existing", one, {});
  for (const Case& c : cases) {
    try {
      db->CreateTable(c.table, c.columns, c.indexes);
      // This failure is not fatal, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const dao::EngineError& e) {
      EXPECT_EQ(e.Number(), c.number) << c.what;
      EXPECT_EQ(e.Description(), c.text) << c.what;
      EXPECT_EQ(e.table, c.table) << c.what;
    }
    // "Existing" was created before the loop and stays after its refusal, so the lookup must skip
    // it.
    if (c.table != "Existing") {
      EXPECT_EQ(db->FindTable(c.table), nullptr) << c.what;
    }
  }
}

TEST(ErrorTable, TextsPutInTheNameAndThrowFillsThePlace) {
  EXPECT_EQ(dao::ErrorText(dao::kErrFileNotFound, "x.mdb"), "Could not find file 'x.mdb'.");
  EXPECT_EQ(dao::ErrorText(dao::kErrFieldTooSmall),
            "The field is too small to accept the amount of data you attempted to add.");
  EXPECT_EQ(dao::CorruptFileText("x.mdb"),
            "Cannot open database 'x.mdb'. It may not be a database that your application recognizes, or "
            "the file may be corrupt.");
  try {
    // The message passed here takes the place of the table's own text, and the braces give file,
    // table, field and page, which ReportWithContext appends in that order.
    dao::ThrowError(dao::kErrDiskIo, "Disk or network error. (full)", {"x.mdb", "T", "F", 7});
  } catch (const dao::EngineError& e) {
    EXPECT_EQ(e.ReportWithContext(),
              "Error 3043  ---  Disk or network error. (full) (file x.mdb, table T, field F, page 7)");
  }
  try {
    // Without a message, the text comes from the error table. Report gives only number and text.
    dao::ThrowError(dao::kErrNoCurrentRecord);
  } catch (const dao::EngineError& e) {
    EXPECT_EQ(e.Report(), "Error 3021  ---  No current record.");
  }
}

}  // namespace
