/*
 * Counts the rows of a database's user tables through the DAO layer, then holds the other readers'
 * counts against them. ForEachRow is the one walk over the file, and both row functions are
 * callbacks on it. Take runs it first, since its counts are the yardstick for the rest, and
 * gathers each difference as a line of Census::problem instead of stopping at the first.
 */
#include "reader_census.h"

#include "temp_dir.h"

#include <exception>

#include "engine/dao.h"
#include "outside_readers.h"
#include "prerequisites.h"

namespace pylorak::census {
namespace {

// Calls body with every row's values of every user table (or only of table when given).
template <class Body>
void ForEachRow(const std::filesystem::path& file, const std::string& only, Body body) {
  dao::DBEngine engine;
  auto db = engine.Workspaces(0).OpenDatabase(file.string());
  for (int t = 0; t < db->TableDefs.Count(); ++t) {
    dao::TableDef& def = db->TableDefs[t];
    if (def.IsSystem() || (!only.empty() && def.Name() != only)) continue;
    auto rs = db->OpenRecordset(def.Name(), dao::dbOpenTable);
    std::vector<dao::Value> values;
    // The call with a null row lets OurRowCounts enter an empty table with 0; without it the table
    // would be absent from the map and the table totals in Take would differ.
    body(def.Name(), nullptr);  // the table, before its rows
    if (rs->RecordCount() > 0) {
      for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        // One vector serves all rows of a table, so a body must copy what it wants to keep after
        // it returns.
        values.clear();
        for (int i = 0; i < rs->FieldCount(); ++i) values.push_back(rs->Fields(i).Value());
        body(def.Name(), &values);
      }
    }
    rs->Close();
  }
  db->Close();
}

void Note(std::string& problem, const std::string& text) {
  if (!problem.empty()) problem += "\n";
  problem += text;
}

}  // namespace

RowCounts OurRowCounts(const std::filesystem::path& file) {
  RowCounts counts;
  ForEachRow(file, "", [&](const std::string& table, const std::vector<dao::Value>* row) {
    if (row == nullptr)
      counts[table] = 0;
    else
      ++counts[table];
  });
  return counts;
}

std::vector<std::string> OurRowTexts(const std::filesystem::path& file, const std::string& table) {
  std::vector<std::string> rows;
  ForEachRow(file, table, [&](const std::string&, const std::vector<dao::Value>* row) {
    if (row == nullptr) return;
    std::string text;
    for (std::size_t i = 0; i < row->size(); ++i) {
      // The values "a", Null, "b" give "a|<null>|b", with no bar at either end.
      if (i > 0) text += '|';
      text += (*row)[i].IsNull() ? std::string("<null>") : (*row)[i].ToText();
    }
    rows.push_back(std::move(text));
  });
  return rows;
}

Census Take(const std::filesystem::path& file) {
  Census c;
  const std::string name = file.filename().string();
  try {
    c.rows = OurRowCounts(file);
    c.readers.push_back("ours");
  } catch (const std::exception& e) {
    Note(c.problem, name + ": our reader: " + e.what());
    // Without our counts there is nothing to compare with, so the other readers are not run and
    // readers stays empty.
    return c;
  }
  // Missing readers are left out of the census in a user's clone, and fail it in CI.
  if (Have(MissingMdbTools(), "mdbtools' census of " + name)) {
    // Entered before the programs run, so a reader that then fails is still listed, with its
    // failure in problem.
    c.readers.push_back("mdbtools");
    try {
      for (const auto& [table, count] : c.rows) {
        const std::size_t theirs = outside::MdbExport(file, table).rows.size();
        if (theirs != count) {
          Note(c.problem, name + ": mdb-export counts " + std::to_string(theirs) + " rows in " + table +
                              ", ours " + std::to_string(count));
        }
      }
      const auto tables = outside::MdbTables(file, false);
      // The loop above asks only about tables we know; comparing totals shows when mdbtools lists
      // more.
      if (tables.size() != c.rows.size()) {
        Note(c.problem, name + ": mdb-tables lists " + std::to_string(tables.size()) + " user tables, ours " +
                            std::to_string(c.rows.size()));
      }
    } catch (const std::exception& e) {
      Note(c.problem, name + ": mdbtools: " + e.what());
    }
  }
  if (Have(MissingMdbReader(), "mdb-reader's census of " + name)) {
    c.readers.push_back("mdb-reader");
    try {
      const outside::Dump dump = outside::ReaderDump(file);
      std::size_t userTables = 0;
      for (const outside::Table& t : dump.tables) {
        if (t.system) continue;
        ++userTables;
        if (!t.error.empty()) Note(c.problem, name + ": mdb-reader cannot read " + t.name + ": " + t.error);
        const auto ours = c.rows.find(t.name);
        if (ours == c.rows.end()) {
          Note(c.problem, name + ": mdb-reader sees a table " + t.name + " that ours does not");
        } else if (t.rows.size() != ours->second || t.rowCount != ours->second) {
          Note(c.problem, name + ": mdb-reader counts " + std::to_string(t.rows.size()) + " rows (" +
                              std::to_string(t.rowCount) + " in its header) in " + t.name + ", ours " +
                              std::to_string(ours->second));
        }
      }
      // The loop notes tables that ours lacks, and this total catches the reverse: with ours A and
      // B and theirs only A, the loop finds nothing wrong, but 1 against 2 is noted.
      if (userTables != c.rows.size()) {
        Note(c.problem, name + ": mdb-reader sees " + std::to_string(userTables) + " user tables, ours " +
                            std::to_string(c.rows.size()));
      }
    } catch (const std::exception& e) {
      Note(c.problem, name + ": mdb-reader: " + e.what());
    }
  }
  return c;
}

Census TakeAsLeft(const std::filesystem::path& file) {
  TempDir dir("census-as-left");
  // Keeping the file name makes the problem lines name the file just as Take on the original
  // would.
  const std::filesystem::path copy = dir / file.filename().string();
  std::filesystem::copy_file(file, copy);
  return Take(copy);
}

}  // namespace pylorak::census
