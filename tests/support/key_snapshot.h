// KeySnapshot: a snapshot recordset of given keys, in the order given, for tests of what walks
// a snapshot. The keys are the rows of a table Keys (Position, Key) in a new database file,
// read by a query in Position order; the field Key holds them (as text). The object owns the
// database and the recordset and closes both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dao.h"

namespace pylorak {

struct KeySnapshot {
  // path: the database file to create (it must not exist).
  KeySnapshot(dao::DBEngine& engine, const std::string& path, const std::vector<std::string>& keys) {
    db = engine.Workspaces(0).CreateDatabase(path, dao::dbLangGeneral);
    dao::TableDef& td = db->CreateTableDef("Keys");
    td.Fields.Append(td.CreateField("Position", dao::dbLong));
    dao::Field& key = td.CreateField("Key", dao::dbText, 50);
    key.AllowZeroLength = true;
    td.Fields.Append(key);
    db->TableDefs.Append(td);
    auto table = db->OpenRecordset("Keys", dao::dbOpenTable);
    engine.BeginTrans();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      table->AddNew();
      table->Fields("Position") = dao::Value(static_cast<std::int32_t>(i));
      table->Fields("Key") = dao::Value(keys[i]);
      table->Update();
    }
    engine.CommitTrans();
    table->Close();
    rows = db->OpenRecordset("SELECT Keys.Key FROM Keys ORDER BY Keys.Position", dao::dbOpenSnapshot);
  }
  ~KeySnapshot() {
    rows->Close();
    db->Close();
  }
  KeySnapshot(const KeySnapshot&) = delete;
  KeySnapshot& operator=(const KeySnapshot&) = delete;

  dao::Field& Key() { return rows->Fields("Key"); }

  std::unique_ptr<dao::Database> db;
  std::unique_ptr<dao::Recordset> rows;
};

}  // namespace pylorak
