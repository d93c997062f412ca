/*
 * Assembles the SQL texts piece by piece; each piece but the last ends in a space, so that joined
 * words do not run together.
 */
#include "derive/query_texts.h"

namespace pylorak {

std::string OwnerSiteQueryText() {
  const std::string q = "\"";
  std::string text;
  text += "SELECT RegEnO.FileNumber, RegEnO.ContentIndicator, ";
  text += "RegEnO.EntityName, RegEnO.LastName, ";
  text += "RegEnO.Frn, ";
  text += "RegRa.StatusCode, ";
  text += "RegEnO.State, RegEnO.City, RegEnO.PoBox, RegEnO.StreetAddress, ";
  text += "RegRa.ArchiveFlagCode, ";
  text += "RegRa.StructureStateCode, RegRa.StructureCity, ";
  text += "RegCoArray.RegistrationNumberA, RegCoArray.CoordinateTypeA, ";
  text += "RegCoArray.LatTotalSecA, RegCoArray.LonTotalSecA, ";
  text += "RegCoTower.RegistrationNumberT, RegCoTower.CoordinateTypeT, ";
  text += "RegCoTower.LatTotalSecT, RegCoTower.LonTotalSecT ";
  text +=
      "FROM ((RegEnO LEFT JOIN RegRa ON RegEnO.FileNumber = RegRa.FileNumber) LEFT JOIN "
      "RegCoArray ON RegRa.FileNumber = RegCoArray.FileNumberA) LEFT JOIN RegCoTower ON "
      "RegRa.FileNumber = RegCoTower.FileNumberT ";
  // A Null status equals neither C nor G, so a registration entity without a RegRa record is
  // dropped despite the LEFT JOIN. A missing array or tower record keeps its row, with Nulls in
  // those columns.
  text += "Where (((RegEnO.ContentIndicator) = " + q + "REG" + q + ") And ";
  text += "((RegRa.StatusCode) = " + q + "C" + q + " Or ";
  text += "(RegRa.StatusCode) = " + q + "G" + q + ") And ";
  text += "((RegRa.ArchiveFlagCode) = " + q + "C" + q + ")) ";
  // The order decides content too: of several registrations sharing an owner key, the lowest file
  // number supplies the owner row.
  text += "ORDER BY RegEnO.FileNumber";
  return text;
}

std::string TowerSiteQueryText() {
  std::string text;
  text += "SELECT AntSiteInfo.AntSiteKey, AntSiteInfo.LatDMS, AntSiteInfo.LonDMS, AntSiteInfo.TowerReg ";
  text += "From AntSiteInfo ";
  text += "ORDER BY AntSiteInfo.AntSiteKey";
  return text;
}

}  // namespace pylorak
