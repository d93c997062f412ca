// A registration database and its owner and site database, freshly created in a temporary folder
// by the program's own creation form, with helpers to add registration records and to read the
// derived tables back. The fixture owns the Global, the recording ports and the folder.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/code.h"
#include "schema/new_registration_databases.h"
#include "support/recording_ports.h"
#include "support/temp_dir.h"

namespace pylorak {

// Field name and value of one record to add; fields not named stay Null.
using Record = std::vector<std::pair<std::string, dao::Value>>;
// A row read back: field name to text ("" for Null is told apart by IsNull in Value).
using RowValues = std::map<std::string, dao::Value>;

// Records with the values a current registration needs; extra pairs override or add fields.
inline Record RaRecord(const std::string& fileNumber, const std::string& registrationNumber,
                       Record extra = {}) {
  Record r = {{"RecordType", "RA"},
              {"ContentIndicator", "REG"},
              {"FileNumber", fileNumber},
              {"RegistrationNumber", registrationNumber},
              {"UniqueSystemIdentifier", "1"},
              {"StatusCode", "C"},
              {"ArchiveFlagCode", "C"},
              {"StructureStreetAddress", "1 TOWER RD"},
              {"StructureCity", "SPRINGFIELD"},
              {"StructureStateCode", "VA"},
              {"HeightOfStructure", 30.5f},
              {"GroundElevation", 120.0},
              {"OverallHeightAboveGround", 45.7},
              {"StructureType", "TOWER"},
              {"NepaFlag", "Y"}};
  for (auto& [name, value] : extra) r.emplace_back(name, value);
  return r;
}

inline Record EnRecord(const std::string& fileNumber, Record extra = {}) {
  Record r = {{"RecordType", "EN"},
              {"ContentIndicator", "REG"},
              {"FileNumber", fileNumber},
              {"RegistrationNumber", ""},
              {"UniqueSystemIdentifier", "1"},
              {"EntityType", "O"},
              {"EntityName", "ACME TOWERS"},
              {"FirstName", ""},
              {"Mi", ""},
              {"LastName", ""},
              {"StreetAddress", "9 MAIN ST"},
              {"PoBox", ""},
              {"City", "RICHMOND"},
              {"State", "VA"},
              {"ZipCode", "232190001"},
              {"Phone", "8045550100"},
              {"InternetAddress", "a@b.c"},
              {"Attention", ""},
              {"Frn", ""}};
  for (auto& [name, value] : extra) r.emplace_back(name, value);
  return r;
}

// A coordinate record for RegCoTower (suffix "T") or RegCoArray (suffix "A").
inline Record CoRecord(const std::string& suffix, const std::string& fileNumber, Record extra = {}) {
  auto n = [&](const char* name) { return std::string(name) + suffix; };
  Record r = {{n("RecordType"), "CO"},
              {n("ContentIndicator"), "REG"},
              {n("FileNumber"), fileNumber},
              {n("RegistrationNumber"), "9999999"},
              {n("UniqueSystemIdentifier"), "1"},
              {n("CoordinateType"), suffix == "T" ? "T" : "B"},
              {n("LatDeg"), std::int16_t{38}},
              {n("LatMin"), std::int16_t{25}},
              {n("LatSec"), 30.5f},
              {n("LatDir"), "N"},
              {n("LatTotalSec"), 138330.5},
              {n("LonDeg"), std::int16_t{77}},
              {n("LonMin"), std::int16_t{2}},
              {n("LonSec"), 15.3f},
              {n("LonDir"), "W"},
              {n("LonTotalSec"), -277335.3}};
  for (auto& [name, value] : extra) r.emplace_back(name, value);
  return r;
}

class DeriveFixture : public ::testing::Test {
 protected:
  DeriveFixture() : dir_("pylorak-derive") {
    g.RegistrationDbPath = (dir_ / "qeldb.mdb").string();
    NewRegistrationDatabases(g, ports, ports).Load();
    g.RunTitle = "Market:  ";
    g.StepCounter = 6;
  }

  // Appends records to a table of the registration database (or of another database file).
  void Add(const std::string& table, const std::vector<Record>& records) {
    AddTo(g.RegistrationDbPath, table, records);
  }

  void AddTo(const std::string& path, const std::string& table, const std::vector<Record>& records) {
    dao::Workspace& ws = g.DBEngine.Workspaces(0);
    auto db = ws.OpenDatabase(path);
    auto rs = db->OpenRecordset(table, dao::dbOpenTable);
    for (const Record& record : records) {
      g.DBEngine.BeginTrans();
      rs->AddNew();
      for (const auto& [name, value] : record) rs->Fields(name) = value;
      rs->Update();
      g.DBEngine.CommitTrans();
    }
    rs->Close();
    db->Close();
  }

  // Every row of a table, in storage order.
  std::vector<RowValues> Rows(const std::string& path, const std::string& table) {
    dao::Workspace& ws = g.DBEngine.Workspaces(0);
    auto db = ws.OpenDatabase(path);
    auto rs = db->OpenRecordset(table, dao::dbOpenTable);
    std::vector<RowValues> rows;
    if (!rs->Eof()) rs->MoveFirst();
    for (; !rs->Eof(); rs->MoveNext()) {
      RowValues row;
      for (int i = 0; i < rs->FieldCount(); ++i) row[rs->Fields(i).Name()] = rs->Fields(i).Value();
      rows.push_back(std::move(row));
    }
    rs->Close();
    db->Close();
    return rows;
  }
  std::vector<RowValues> Owners() { return Rows(g.OwnerSiteDbPath, "AntSiteOwner"); }
  std::vector<RowValues> Sites() { return Rows(g.OwnerSiteDbPath, "AntSiteInfo"); }
  std::vector<RowValues> Log() { return Rows(g.RegistrationDbPath, "ProcessLog"); }

  void Build() { Code(g, ports, ports, ports).BuildOwnerAndSiteTables(); }

  // The four lookup recordsets of the keyed fetches, on a handle of the registration database;
  // CloseLookups closes whichever are set, then the handle.
  void OpenLookups() {
    lookupDb_ = g.DBEngine.Workspaces(0).OpenDatabase(g.RegistrationDbPath);
    g.CoTowerRecordset = lookupDb_->OpenRecordset("RegCoTower", dao::dbOpenTable);
    g.CoArrayRecordset = lookupDb_->OpenRecordset("RegCoArray", dao::dbOpenTable);
    g.EnOLookupRecordset = lookupDb_->OpenRecordset("RegEnO", dao::dbOpenTable);
    g.RaLookupRecordset = lookupDb_->OpenRecordset("RegRa", dao::dbOpenTable);
  }
  void CloseLookups() {
    for (auto* rs : {&g.CoTowerRecordset, &g.CoArrayRecordset, &g.EnOLookupRecordset, &g.RaLookupRecordset}) {
      if (*rs) (*rs)->Close();
      rs->reset();
    }
    if (lookupDb_) lookupDb_->Close();
    lookupDb_.reset();
  }

  int Boxes(const std::string& text) const {
    int n = 0;
    for (const MessageBoxSpec& b : ports.boxes) n += b.text == text ? 1 : 0;
    return n;
  }

  TempDir dir_;
  Global g;
  RecordingPorts ports;
  std::unique_ptr<dao::Database> lookupDb_;
};

inline std::string Text(const RowValues& row, const std::string& field) { return row.at(field).ToText(); }

}  // namespace pylorak
