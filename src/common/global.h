// The shared state of a run: every value the procedures pass to one another, under its own name.
// The program (or a test) owns one Global; the procedures of Code reach it by reference. There
// are no real global variables. Each section lists the values of one part of the system.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/dao.h"

namespace pylorak {

using DateTime = std::chrono::system_clock::time_point;

struct Global {
  // The process-wide database engine.
  dao::DBEngine DBEngine;

  // --- Paths -------------------------------------------------------------------------------
  std::string IniPath;             // the settings file
  std::string RaInputPath;         // settings key InputFileRaReg
  std::string RegistrationDbPath;  // settings key OutputFile
  std::string TowerDbPaths[5];     // settings keys TwrLocMdbFileA .. TwrLocMdbFileE
  std::int16_t NamePosition = 0;
  std::string DataFolder;          // folder of the input files, with its trailing separator
  std::string OwnerSiteDbPath;     // the owner and site database, beside the registration db
  std::string TempDbPath;          // the compaction target

  // --- Run control -------------------------------------------------------------------------
  std::int16_t ProcessSelector = 0;  // 0 none, 1 full import, 3 tower-site population
  std::int16_t StepCounter = 0;
  std::int16_t RepairLines = 0;      // 1 = repair lines first
  std::string RunTitle;
  std::string ActionText;            // text of the next ProcessLog row
  std::string CompactMessage;
  std::string MessageText;

  // --- Progress counters shown by the status window -----------------------------------------
  std::int32_t RecordsRead = 0;
  std::int32_t BytesRead = 0;
  std::int32_t CurrentFileSize = 0;
  std::int32_t TotalRecords = 0;
  float PercentDone = 0;

  // --- Log values --------------------------------------------------------------------------
  DateTime LogDateTime{};
  std::int32_t DatabaseSize = 0;

  // --- Engine objects ----------------------------------------------------------------------
  dao::Workspace* TheWorkspace = nullptr;
  std::unique_ptr<dao::Database> TheDatabase;  // the database being worked on
  std::unique_ptr<dao::Recordset> LogRecordset;  // table recordset on ProcessLog

  // --- Reading state of an import step (import/) ------------------------------------------

  // --- Owner and site build, tower-site population (derive/) -------------------------------
};

}  // namespace pylorak
