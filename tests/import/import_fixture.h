// A registration database in a fresh folder, a Global set up as the run driver leaves it before
// an import step, and recording ports; plus reading a table back as rows of values.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/code.h"
#include "common/global.h"
#include "schema/new_registration_databases.h"
#include "support/recording_ports.h"
#include "support/temp_dir.h"

namespace pylorak {

using Row = std::map<std::string, dao::Value>;

struct ImportFixture {
  TempDir dir{"pylorak-import"};
  Global g;
  RecordingPorts ports;
  Code code{g, ports, ports, ports};

  ImportFixture() {
    g.DataFolder = dir.Path().string() + "/";
    g.RegistrationDbPath = (dir / "qeldb.mdb").string();
    NewRegistrationDatabases(g, ports, ports).Load();
    g.RunTitle = "Market:  ";
    g.RepairLines = 1;
    g.StepCounter = 1;
    ports.calls.clear();
  }

  void Write(const std::string& name, const std::string& bytes) { dir.Write(name, bytes); }

  // Every row of table, in stored order, each field by name.
  std::vector<Row> Rows(const std::string& table) {
    auto& ws = g.DBEngine.Workspaces(0);
    auto db = ws.OpenDatabase(g.RegistrationDbPath);
    auto rs = db->OpenRecordset(table, dao::dbOpenTable);
    std::vector<Row> rows;
    if (rs->RecordCount() > 0) {
      for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        Row row;
        for (int i = 0; i < rs->FieldCount(); ++i) row[rs->Fields(i).Name()] = rs->Fields(i).Value();
        rows.push_back(std::move(row));
      }
    }
    rs->Close();
    db->Close();
    return rows;
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
};

}  // namespace pylorak
