// A fresh registration database in a temporary folder, a Global pointing at it, recording
// ports, and a reader of the ProcessLog rows, for the tests of the run driver, the process log
// and compaction.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/code.h"
#include "schema/new_registration_databases.h"
#include "support/recording_ports.h"
#include "support/temp_dir.h"

namespace pylorak {

struct LogRow {
  std::int16_t actionCounter;
  std::string actionText;
  std::string currentDateTime;
  std::int32_t mdbSize;
  std::int32_t inputFileSize;
  std::int32_t recordsProcessed;
};

class ProcessLogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_.DataFolder = dir_.Path().string() + "/";
    g_.RegistrationDbPath = g_.DataFolder + "qeldb.mdb";
    NewRegistrationDatabases(g_, ports_, ports_).Load();
    ports_.calls.clear();
  }

  // Opens the shared handles on ProcessLog, as the callers of WriteProcessLog do.
  void OpenLog() {
    g_.TheWorkspace = &g_.DBEngine.Workspaces(0);
    g_.TheDatabase = g_.TheWorkspace->OpenDatabase(g_.RegistrationDbPath);
    g_.LogRecordset = g_.TheDatabase->OpenRecordset("ProcessLog", dao::dbOpenTable);
  }
  void CloseLog() {
    g_.LogRecordset.reset();
    if (g_.TheDatabase) g_.TheDatabase->Close();
    g_.TheDatabase.reset();
  }

  std::vector<LogRow> LogRows() {
    dao::DBEngine engine;
    auto db = engine.Workspaces(0).OpenDatabase(g_.RegistrationDbPath);
    auto rs = db->OpenRecordset("ProcessLog", dao::dbOpenTable);
    std::vector<LogRow> rows;
    if (rs->RecordCount() > 0) rs->MoveFirst();
    for (; !rs->Eof(); rs->MoveNext()) {
      rows.push_back(
          {rs->Fields("ActionCounter").Value().AsInteger(), rs->Fields("ActionText").Value().AsText(),
           rs->Fields("CurrentDateTime").Value().AsText(), rs->Fields("MdbSize").Value().AsLong(),
           rs->Fields("InputFileSize").Value().AsLong(), rs->Fields("RecordsProcessed").Value().AsLong()});
    }
    rs->Close();
    db->Close();
    return rows;
  }

  Code code() { return Code(g_, ports_, ports_, ports_); }

  TempDir dir_{"runlog"};
  Global g_;
  RecordingPorts ports_;
};

}  // namespace pylorak
