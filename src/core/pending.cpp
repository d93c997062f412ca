// Procedures not written yet. Each is removed from here when its real definition lands.
#include "core/code.h"

namespace pylorak {

void Code::ReadSettings() {}
void Code::WriteDefaultSettings() {}
void Code::RunProcess() {}
void Code::FixNewLineChar() {}
void Code::WriteProcessLog() {}
void Code::CompactRegistrationDb() {}
void Code::ImportCoData() {}
void Code::ImportEnData() {}
void Code::ImportHsData() {}
void Code::ImportRaData() {}
void Code::ImportReData() {}
void Code::ImportScData() {}
void Code::BuildOwnerAndSiteTables() {}
void Code::FetchRegistration() {}
void Code::FetchOwnerEntity() {}
void Code::FetchTowerCoordinates() {}
void Code::FetchArrayCoordinates() {}
void Code::BuildOwnerRecord() {}
void Code::BuildTowerSiteRecord() {}
void Code::BuildArraySiteRecord() {}
void Code::PopulateTowerSiteA() {}

}  // namespace pylorak
