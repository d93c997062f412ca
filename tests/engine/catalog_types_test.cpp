// A catalog table (MSysObjects) whose stored definition gives its columns other types than a
// catalog's: the engine reads the columns as that definition says, and must refuse the file as
// damaged (EngineError 3049) rather than take a 16-bit Type for a 32-bit one or the reverse.
// Found by the reader's fuzz target: a changed type byte of ParentId ended the open with an
// exception that was not an EngineError.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "engine/dao.h"
#include "engine/jet/database.h"
#include "engine/jet/table_definition.h"
#include "support/temp_dir.h"

namespace {

constexpr jet::PageNumber kCatalogPage = 2;

std::string MakeDatabase(const pylorak::TempDir& dir) {
  const std::string path = (dir / "catalog.mdb").string();
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
  dao::TableDef& td = db->CreateTableDef("T");
  dao::Field& f = td.CreateField("A", dao::dbText, 10);
  td.Fields.Append(f);
  db->TableDefs.Append(td);
  db->Close();
  return path;
}

// Rewrites the catalog's definition in the file with one column's type changed.
void RetypeCatalogColumn(const std::string& path, const std::string& column, jet::ColumnType type) {
  std::string bytes = pylorak::TempDir::Read(path);
  const jet::PageNumber pages = static_cast<jet::PageNumber>(bytes.size() / jet::kPageSize);
  auto read = [&](jet::PageNumber n, std::span<std::uint8_t> out) {
    std::memcpy(out.data(), bytes.data() + std::size_t{n} * jet::kPageSize, jet::kPageSize);
  };
  std::vector<jet::PageNumber> chain;
  const auto logical = jet::ReadTdefChain(kCatalogPage, pages, read, &chain);
  jet::TableDefinition def = jet::DecodeTableDefinition(logical, kCatalogPage);
  bool found = false;
  for (jet::ColumnDef& c : def.columns) {
    if (c.name == column) {
      c.type = type;
      found = true;
    }
  }
  ASSERT_TRUE(found) << column;
  const auto encoded = jet::EncodeTableDefinition(def);
  ASSERT_EQ(jet::TdefPageCount(encoded.size()), chain.size());
  jet::WriteTdefPages(encoded, chain, [&](jet::PageNumber n, std::span<const std::uint8_t> data) {
    std::memcpy(bytes.data() + std::size_t{n} * jet::kPageSize, data.data(), jet::kPageSize);
  });
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(CatalogTypes, ACatalogColumnOfAnotherTypeIsRefusedAsDamage) {
  struct Case {
    const char* column;
    jet::ColumnType type;
  } cases[] = {
      {"ParentId", jet::ColumnType::Integer}, {"Id", jet::ColumnType::Integer},
      {"Type", jet::ColumnType::Long},        {"Flags", jet::ColumnType::Integer},
      {"ParentId", jet::ColumnType::Double},  {"Id", jet::ColumnType::Float},
  };
  for (const Case& c : cases) {
    pylorak::TempDir dir("catalog-types");
    const std::string path = MakeDatabase(dir);
    ASSERT_NO_THROW(jet::Database::OpenReadOnly(path));
    RetypeCatalogColumn(path, c.column, c.type);
    for (bool readOnly : {true, false}) {
      try {
        auto db = readOnly ? jet::Database::OpenReadOnly(path) : jet::Database::Open(path);
        ADD_FAILURE() << c.column << ": opened";
      } catch (const dao::EngineError& e) {
        EXPECT_EQ(e.Number(), dao::kErrCorrupt) << c.column << ": " << e.Description();
      } catch (const std::exception& e) {
        ADD_FAILURE() << c.column << " as type " << static_cast<int>(c.type)
                      << ": not an EngineError: " << e.what();
      }
    }
  }
}

}  // namespace
