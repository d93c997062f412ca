/*
 * Compares a database file with the table data twice: through the project's own engine, and
 * through mdbtools and mdb-reader, so that an error shared by the engine's writing and reading
 * still shows. Specs turns a table list into the pointers both checks take. Each check first
 * matches the sorted table names, then walks the tables one by one, fields by position and indexes
 * as sorted "name(field)" texts. The small functions at the top translate a field into the words
 * each outside tool uses. Both checks expect empty tables, so they belong right after a creation,
 * before rows are added.
 */
#include "schema_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "engine/dao.h"
#include "support/outside_readers.h"

namespace pylorak::testing {
namespace {

// Both sides of a name comparison are sorted, so the order in which a file lists its tables does
// not matter, while a missing, extra or doubled name does.
std::vector<std::string> SortedNames(const std::vector<const TableSpec*>& tables) {
  std::vector<std::string> names;
  for (const TableSpec* t : tables) names.push_back(t->name);
  std::sort(names.begin(), names.end());
  return names;
}

// mdb-schema's words for our types.
std::string AccessType(const FieldSpec& f) {
  // A type without a case gives "?", which is none of the words above, so a new field type shows
  // up as a mismatch until it is added here.
  switch (f.type) {
    case dao::dbText: return "Text (" + std::to_string(f.size) + ")";
    case dao::dbInteger: return "Integer";
    case dao::dbLong: return "Long Integer";
    case dao::dbSingle: return "Single";
    case dao::dbDouble: return "Double";
    case dao::dbMemo: return "Memo/Hyperlink (255)";  // mdb-schema shows every memo so
    default: return "?";
  }
}

// mdb-reader's words and byte sizes for our types.
std::pair<std::string, int> ReaderType(const FieldSpec& f) {
  switch (f.type) {
    // The reader gives text sizes in bytes at two per character, so a field of 50 characters is
    // expected as 100.
    case dao::dbText: return {"text", 2 * f.size};
    case dao::dbInteger: return {"integer", 2};
    case dao::dbLong: return {"long", 4};
    case dao::dbSingle: return {"float", 4};
    case dao::dbDouble: return {"double", 8};
    // Size 0 tells the caller not to compare sizes for this type.
    case dao::dbMemo: return {"memo", 0};
    default: return {"?", 0};
  }
}

// Column name -> the value of a Boolean property as mdb-prop prints it ("yes", "no"; missing when
// not set).
std::map<std::string, std::string> PropertyByColumn(const std::filesystem::path& file,
                                                    const std::string& table, const std::string& property) {
  const outside::ToolRun run = outside::RunTool({"mdb-prop", file.string(), table});
  EXPECT_TRUE(run.Ok()) << run.err;
  std::map<std::string, std::string> result;
  std::istringstream lines(run.out);
  std::string line, column;
  while (std::getline(lines, line)) {
    // The tool prints a "name: " line and then that column's properties, so the latest name is
    // kept until the next one. The prefix is six characters long, hence substr(6).
    if (line.rfind("name: ", 0) == 0) column = line.substr(6);
    const std::size_t at = line.find(property + ": ");
    // Skips the property name, the colon and the blank: AllowZeroLength has 15 characters, so the
    // value starts 17 after the match.
    if (at != std::string::npos) result[column] = line.substr(at + property.size() + 2);
  }
  return result;
}

// "idxName(Field)" for each index of the table, sorted.
std::vector<std::string> IndexListing(const TableSpec& table) {
  std::vector<std::string> listing;
  for (const IndexSpec& i : table.indexes) listing.push_back(i.name + "(" + i.field + ")");
  std::sort(listing.begin(), listing.end());
  return listing;
}

}  // namespace

// The result points into the given vector, which must outlive it and must not be resized
// meanwhile. The table lists are returned by reference, so passing them straight in is fine.
std::vector<const TableSpec*> Specs(const std::vector<TableSpec>& tables) {
  std::vector<const TableSpec*> specs;
  for (const TableSpec& t : tables) specs.push_back(&t);
  return specs;
}

void ExpectEngineSees(const std::filesystem::path& file, const std::vector<const TableSpec*>& tables) {
  SCOPED_TRACE(file.string());
  dao::DBEngine engine;
  std::unique_ptr<dao::Database> db = engine.Workspaces(0).OpenDatabase(file.string());
  std::vector<std::string> names;
  for (int i = 0; i < db->TableDefs.Count(); ++i) {
    // System tables are left out, since the table data does not describe them.
    if (!db->TableDefs[i].IsSystem()) names.push_back(db->TableDefs[i].Name());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, SortedNames(tables));
  for (const TableSpec* spec : tables) {
    SCOPED_TRACE(spec->name);
    dao::TableDef* def = db->TableDefs.Find(spec->name);
    // The ASSERT lines leave the function at once: the code below dereferences def, and the loop
    // is in range only if the field counts agree.
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->Fields.Count(), static_cast<int>(spec->fields.size()));
    for (std::size_t i = 0; i < spec->fields.size(); ++i) {
      const dao::Field& f = def->Fields[static_cast<int>(i)];
      EXPECT_EQ(f.Name(), spec->fields[i].name);
      EXPECT_EQ(f.Type(), spec->fields[i].type) << f.Name();
      if (f.Type() == dao::dbText) {
        EXPECT_EQ(f.Size(), spec->fields[i].size) << f.Name();
      }
    }
    // The file keeps index definitions sorted by name, as Access does, whatever the order of
    // creation; compare them as a set.
    std::vector<std::string> indexes;
    for (int i = 0; i < def->Indexes.Count(); ++i) {
      const dao::Index& x = def->Indexes[i];
      indexes.push_back(x.Name() + "(" + x.Fields + ")");
      EXPECT_FALSE(x.Primary || x.Unique || x.IgnoreNulls) << x.Name();
    }
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, IndexListing(*spec));
    EXPECT_EQ(def->RecordCount(), 0);
  }
  db->Close();
}

void ExpectOutsideReadersSee(const std::filesystem::path& file, const std::vector<const TableSpec*>& tables) {
  SCOPED_TRACE(file.string());
  const std::vector<outside::SchemaTable> schema = outside::MdbSchema(file);
  std::vector<std::string> names;
  for (const auto& t : schema) names.push_back(t.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, SortedNames(tables));

  const outside::Dump dump = outside::ReaderDump(file);
  EXPECT_EQ(dump.TableNames(false).size(), tables.size());

  for (const TableSpec* spec : tables) {
    SCOPED_TRACE(spec->name);
    const auto it = std::find_if(schema.begin(), schema.end(),
                                 [&](const outside::SchemaTable& t) { return t.name == spec->name; });
    ASSERT_NE(it, schema.end());
    ASSERT_EQ(it->columns.size(), spec->fields.size());
    for (std::size_t i = 0; i < spec->fields.size(); ++i) {
      EXPECT_EQ(it->columns[i].name, spec->fields[i].name);
      EXPECT_EQ(it->columns[i].type, AccessType(spec->fields[i])) << spec->fields[i].name;
      EXPECT_FALSE(it->columns[i].notNull) << spec->fields[i].name;
    }
    std::vector<std::string> indexes;
    for (const outside::SchemaIndex& x : it->indexes) {
      std::string columns;
      // An index over several columns would read "name(a,b)" and so differ from the single field
      // the table data gives.
      for (const std::string& c : x.columns) columns += (columns.empty() ? "" : ",") + c;
      indexes.push_back(x.name + "(" + columns + ")");
      EXPECT_FALSE(x.unique || x.primary) << x.name;
    }
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, IndexListing(*spec));

    for (const std::string property : {"AllowZeroLength", "UnicodeCompression"}) {
      const auto byColumn = PropertyByColumn(file, spec->name, property);
      for (const FieldSpec& f : spec->fields) {
        // Text and memo columns must show "yes" for both properties. A number column must not
        // carry the property at all, so even a "no" there is a mismatch.
        const bool textual = f.type == dao::dbText || f.type == dao::dbMemo;
        const auto found = byColumn.find(f.name);
        const std::string shown = found == byColumn.end() ? "(not set)" : found->second;
        EXPECT_EQ(shown, textual ? "yes" : "(not set)") << property << " " << f.name;
      }
    }

    const outside::Table& read = dump.Get(spec->name);
    EXPECT_TRUE(read.error.empty()) << read.error;
    EXPECT_TRUE(read.rows.empty());
    ASSERT_EQ(read.columns.size(), spec->fields.size());
    for (std::size_t i = 0; i < spec->fields.size(); ++i) {
      const auto [type, size] = ReaderType(spec->fields[i]);
      EXPECT_EQ(read.columns[i].name, spec->fields[i].name);
      EXPECT_EQ(read.columns[i].type, type) << spec->fields[i].name;
      if (size != 0) {
        EXPECT_EQ(read.columns[i].size, size) << spec->fields[i].name;
      }
    }
  }
}

}  // namespace pylorak::testing
