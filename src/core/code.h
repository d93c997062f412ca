// The procedures of a run. Each takes no arguments and returns nothing: they talk through the
// Global they were given and through the ports. The Global and the ports must outlive the Code.
// A test builds a fresh Global, recording ports, and calls a procedure.
//
// Declarations are grouped by the folder that defines them (import/, derive/).
#pragma once

#include "common/global.h"
#include "ports/ports.h"

namespace pylorak {

class Code {
 public:
  Code(Global& g, StatusWindow& status, Prompt& prompt, Pump& pump)
      : g_(g), status_(status), prompt_(prompt), pump_(pump) {}

  // --- core/: settings file -----------------------------------------------------------------
  void ReadSettings();
  void WriteDefaultSettings();

  // --- import/: run driver, line repair, process log and compaction, import steps ----------
  void RunProcess();
  void FixNewLineChar();
  void WriteProcessLog();
  void CompactRegistrationDb();
  void ImportCoData();
  void ImportEnData();
  void ImportHsData();
  void ImportRaData();
  void ImportReData();
  void ImportScData();

  // --- derive/: owner and site build, keyed fetches, record builders, tower-site population -
  void BuildOwnerAndSiteTables();
  void FetchRegistration();
  void FetchOwnerEntity();
  void FetchTowerCoordinates();
  void FetchArrayCoordinates();
  void BuildOwnerRecord();
  void BuildTowerSiteRecord();
  void BuildArraySiteRecord();
  void PopulateTowerSiteA();

 private:
  // Opens the registration database, writes one ProcessLog row from the globals and closes it;
  // on failure the handles are released and the error passes on.
  void LogToRegistrationDb();

  Global& g_;
  StatusWindow& status_;
  Prompt& prompt_;
  Pump& pump_;
};

}  // namespace pylorak
