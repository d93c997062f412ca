// The two query texts the program runs, built piece by piece the way the program builds them,
// for the parser and query tests.
#pragma once

#include <string>

namespace pylorak::sqltexts {

// The left joins keep a RegEnO row that has no partner, but the Where tests on RegRa then drop it,
// since a null StatusCode matches neither "C" nor "G". Missing RegCoArray or RegCoTower rows do
// stay, with null coordinates. The two are joined independently by file number, so 2 array rows
// and 3 tower rows for one file give 6 result rows.
inline std::string OwnerSiteQueryText() {
  const std::string q = "\"";
  return std::string("SELECT RegEnO.FileNumber, RegEnO.ContentIndicator, ") +
         "RegEnO.EntityName, RegEnO.LastName, " + "RegEnO.Frn, " + "RegRa.StatusCode, " +
         "RegEnO.State, RegEnO.City, RegEnO.PoBox, RegEnO.StreetAddress, " + "RegRa.ArchiveFlagCode, " +
         "RegRa.StructureStateCode, RegRa.StructureCity, " +
         "RegCoArray.RegistrationNumberA, RegCoArray.CoordinateTypeA, " +
         "RegCoArray.LatTotalSecA, RegCoArray.LonTotalSecA, " +
         "RegCoTower.RegistrationNumberT, RegCoTower.CoordinateTypeT, " +
         "RegCoTower.LatTotalSecT, RegCoTower.LonTotalSecT " +
         "FROM ((RegEnO LEFT JOIN RegRa ON RegEnO.FileNumber = RegRa.FileNumber) LEFT JOIN RegCoArray ON "
         "RegRa.FileNumber = RegCoArray.FileNumberA) LEFT JOIN RegCoTower ON RegRa.FileNumber = "
         "RegCoTower.FileNumberT " +
         "Where (((RegEnO.ContentIndicator) = " + q + "REG" + q + ") And " + "((RegRa.StatusCode) = " + q +
         "C" + q + " Or " + "(RegRa.StatusCode) = " + q + "G" + q + ") And " +
         "((RegRa.ArchiveFlagCode) = " + q + "C" + q + ")) " + "ORDER BY RegEnO.FileNumber";
}

// There is no Where clause, so a row with empty coordinates or TowerReg comes back too.
inline std::string SiteQueryText() {
  return std::string(
             "SELECT AntSiteInfo.AntSiteKey, AntSiteInfo.LatDMS, AntSiteInfo.LonDMS, AntSiteInfo.TowerReg ") +
         "From AntSiteInfo " + "ORDER BY AntSiteInfo.AntSiteKey";
}

}  // namespace pylorak::sqltexts
