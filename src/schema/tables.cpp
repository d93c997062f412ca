/*
 * Spells out the table layouts as plain data and serves them as three constant lists, one for each
 * kind of database. Small helpers make single fields and indexes, and shared field groups are
 * joined with Concat into whole tables, so a change to a group reaches each table that uses it.
 * The order inside each list is the order of creation, for fields and indexes as well as for
 * tables. Callers either take a whole list or find one table by name with FindTableSpec; nothing
 * here touches a database.
 */
#include "schema/tables.h"

#include <utility>

namespace pylorak {
namespace {

using dao::dbDouble;
using dao::dbInteger;
using dao::dbLong;
using dao::dbMemo;
using dao::dbSingle;
using dao::dbText;

// Only text fields carry a size. Memo fields are made with Num like the numeric ones and so have
// size 0.
FieldSpec Text(std::string name, int size) { return {std::move(name), dbText, size}; }
FieldSpec Num(std::string name, dao::DataType type) { return {std::move(name), type, 0}; }
// The index name is derived from the field: Idx("LiceName") gives index "idxLiceName" on LiceName.
// The field must be spelled as in the table's field list, as nothing here checks it.
IndexSpec Idx(const std::string& field) { return {"idx" + field, field}; }

// The five header fields every record table begins with; only the registration number's size
// differs between tables.
std::vector<FieldSpec> RecordHeader(int registrationNumberSize, const std::string& suffix = "") {
  // The suffix goes on each name, so with "T" the first field is RecordTypeT; without one the
  // names stay bare.
  return {Text("RecordType" + suffix, 2), Text("ContentIndicator" + suffix, 3),
          Text("FileNumber" + suffix, 8), Text("RegistrationNumber" + suffix, registrationNumberSize),
          Text("UniqueSystemIdentifier" + suffix, 9)};
}

// The first list is taken by value, so callers can move theirs in; the second is copied onto its
// end. Field order is therefore argument order.
std::vector<FieldSpec> Concat(std::vector<FieldSpec> a, const std::vector<FieldSpec>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ActionCounter is a plain dbInteger, which in DAO is 16 bits wide and ends at 32767, while the
// sizes and the record count are dbLong, 32 bits. CurrentDateTime is text, not a date type.
TableSpec ProcessLog() {
  return {"ProcessLog",
          "ProcessLog Table",
          {Num("ActionCounter", dbInteger), Text("ActionText", 50), Text("CurrentDateTime", 30),
           Num("MdbSize", dbLong), Num("InputFileSize", dbLong), Num("RecordsProcessed", dbLong)},
          {Idx("ActionCounter")}};
}

// The licensee fields after the key and the FRN, shared by Lice and AntSiteOwner.
std::vector<FieldSpec> LicenseeBody() {
  // Changing a size or the order here changes both tables. Lice puts 3 fields in front of these 15
  // and has 18; AntSiteOwner puts 4 in front and has 19. LiceStreet2 stands before LiceStreet1,
  // and that is the order in which the columns are created.
  return {Text("LiceName", 80),   Text("LiceDBA", 40),   Text("LiceStreet2", 40), Text("LiceStreet1", 60),
          Text("LicePOB", 40),    Text("LiceCity", 20),  Text("LiceState", 2),    Text("LiceZipCode", 10),
          Text("LiceCountry", 5), Text("LicePhone", 14), Text("LiceFax", 14),     Text("LiceEmail", 50),
          Text("LiceAttn", 35),   Text("LiceType", 1),   Text("EntityType", 2)};
}

// The key and the name are indexed; LiceTin and LiceFrn are not.
TableSpec Lice() {
  return {"Lice",
          "Lice Table",
          Concat({Text("LicenseeIdKey", 20), Text("LiceTin", 10), Text("LiceFrn", 10)}, LicenseeBody()),
          {Idx("LicenseeIdKey"), Idx("LiceName")}};
}

// Shared by Site (false) and AntSiteInfo (true). The plain form has 22 fields. The four Hi fields
// go in the middle, between LonSec and HorizDatum, which makes 26, so the columns after them sit
// four places later in AntSiteInfo than the plain form would put them.
std::vector<FieldSpec> SiteBody(bool withHighCoordinates) {
  std::vector<FieldSpec> f = {Text("TowerReg", 10), Text("StructureType", 6), Text("Name", 20),
                              Text("Street", 80),   Text("City", 20),         Text("County", 30),
                              Text("State", 2),     Text("Country", 5),       Text("FipsCode", 5),
                              Text("LatDMS", 10),   Text("LatSec", 10),       Text("LonDMS", 10),
                              Text("LonSec", 10)};
  // Has to run before the closing fields are joined on; done later, the Hi fields would end up
  // last in the table.
  if (withHighCoordinates) {
    f = Concat(std::move(f),
               {Text("LatDMSHi", 10), Text("LatSecHi", 10), Text("LonDMSHi", 10), Text("LonSecHi", 10)});
  }
  return Concat(std::move(f), {Text("HorizDatum", 6), Text("Nepa", 1), Text("GrEl", 6),
                               Text("HgtStructure", 6), Text("HgtToTip", 6), Text("OwnerSiteId", 20),
                               Text("OwnerType", 6), Text("OwnerStatus", 6), Text("OwnerClass", 6)});
}

TableSpec Site() { return {"Site", "Site  Table", SiteBody(false), {Idx("TowerReg"), Idx("OwnerSiteId")}}; }

// RegCoTower and RegCoArray share one layout; every field and index name ends in the suffix.
// The columns after the described ones hold what only today's export layout has; the pieces of
// unknown meaning are kept in one memo column (ExtraPieces).
TableSpec Coordinates(std::string name, std::string label, const std::string& s) {
  // The registration number is 20 characters here against 7 in the other record tables. With
  // suffix "T" the latitude seconds become LatSecT and the indexes idxRegistrationNumberT and
  // idxFileNumberT. Each call gives 17 fields: the 5 header fields and 12 more. Degrees and
  // minutes are whole numbers, seconds are single precision, and the total seconds are double.
  return {std::move(name),
          std::move(label),
          Concat(RecordHeader(20, s),
                 {Text("CoordinateType" + s, 1), Num("LatDeg" + s, dbInteger), Num("LatMin" + s, dbInteger),
                  Num("LatSec" + s, dbSingle), Text("LatDir" + s, 1), Num("LatTotalSec" + s, dbDouble),
                  Num("LonDeg" + s, dbInteger), Num("LonMin" + s, dbInteger), Num("LonSec" + s, dbSingle),
                  Text("LonDir" + s, 1), Num("LonTotalSec" + s, dbDouble), Num("ExtraPieces" + s, dbMemo)}),
          {Idx("RegistrationNumber" + s), Idx("FileNumber" + s)}};
}

// RegEnO and RegEnR are identical but for their names.
TableSpec Entities(std::string name) {
  // The label is fixed, so the window shows "Reg EN Table" for both tables and only the order of
  // creation tells them apart. EntityName is a memo field and has no size limit set here, unlike
  // the person's name fields beside it.
  return {std::move(name),
          "Reg EN Table",
          Concat(RecordHeader(7), {Text("EntityType", 1),
                                   Text("LicenseeId", 9),
                                   Num("EntityName", dbMemo),
                                   Text("FirstName", 20),
                                   Text("Mi", 1),
                                   Text("LastName", 20),
                                   Text("Suffix", 3),
                                   Text("Phone", 10),
                                   Text("InternetAddress", 50),
                                   Text("StreetAddress", 35),
                                   Text("PoBox", 20),
                                   Text("City", 20),
                                   Text("State", 2),
                                   Text("ZipCode", 9),
                                   Text("Attention", 35),
                                   Text("Frn", 10),
                                   Text("EntityTypeCode", 1),
                                   Text("EntityTypeText", 50),
                                   Text("Fax", 10),
                                   Text("StreetAddress2", 35)}),
          {Idx("LicenseeId"), Idx("RegistrationNumber"), Idx("FileNumber"), Idx("Frn")}};
}

// Both added fields are text, the date included, so its 8 characters are stored as given and no
// date type checks them.
TableSpec History() {
  return {"RegHs",
          "Reg HS Table",
          Concat(RecordHeader(7), {Text("Date", 8), Text("Description", 50)}),
          {Idx("RegistrationNumber"), Idx("FileNumber")}};
}

// The widest record table. Dates are 8-character text, the heights are numeric in a mix of single
// and double precision, and the free texts PaintingAndLighting, MarkLightText and ExtraPieces are
// memo fields. Besides the two indexes the other record tables also have, it gets one on
// FaaStudyNumber.
TableSpec Registrations() {
  return {"RegRa",
          "Reg RA Table",
          Concat(RecordHeader(7), {Text("ApplicationPurpose", 2),
                                   Text("PreviousPurpose", 2),
                                   Text("InputSourceCode", 1),
                                   Text("StatusCode", 1),
                                   Text("DateEntered", 8),
                                   Text("DateReceived", 8),
                                   Text("DateIssued", 8),
                                   Text("DateConstructed", 8),
                                   Text("DateDismantled", 8),
                                   Text("DateAction", 8),
                                   Text("ArchiveFlagCode", 1),
                                   Num("Version", dbInteger),
                                   Text("SignatureFirstName", 20),
                                   Text("SignatureMiddleInitial", 1),
                                   Text("SignatureLastName", 20),
                                   Text("SignatureSuffix", 3),
                                   Text("SignatureTitle", 40),
                                   Text("InvalidSignature", 1),
                                   Text("StructureStreetAddress", 80),
                                   Text("StructureCity", 20),
                                   Text("StructureStateCode", 2),
                                   Num("HeightOfStructure", dbSingle),
                                   Num("GroundElevation", dbDouble),
                                   Num("OverallHeightAboveGround", dbDouble),
                                   Num("OverallHeightAmsl", dbSingle),
                                   Text("StructureType", 6),
                                   Text("DateFaaDeterminationIssued", 8),
                                   Text("FaaStudyNumber", 20),
                                   Text("FaaCircularNumber", 10),
                                   Num("SpecificationOption", dbInteger),
                                   Num("PaintingAndLighting", dbMemo),
                                   Text("FaaEmiFlag", 1),
                                   Text("NepaFlag", 1),
                                   Text("CountyCode", 5),
                                   Text("StructureZipCode", 10),
                                   Text("MarkLightCode", 3),
                                   Num("MarkLightText", dbMemo),
                                   Text("DateSigned", 8),
                                   Num("ExtraPieces", dbMemo)}),
          {Idx("RegistrationNumber"), Idx("FileNumber"), Idx("FaaStudyNumber")}};
}

// RegSc is the layout of RegRe without RemarkType.
TableSpec Remarks(bool withRemarkType) {
  std::vector<FieldSpec> f = RecordHeader(7);
  // Must come between the header and DateKeyed, so it is pushed before the rest is joined on.
  // RegRe ends up with 9 fields and RegSc with 8.
  if (withRemarkType) f.push_back(Text("RemarkType", 3));
  f = Concat(std::move(f),
             {Text("DateKeyed", 8), Num("SequenceNumber", dbInteger), Num("RemarkText", dbMemo)});
  // The same flag chooses the name, the label and the layout, so the three cannot drift apart.
  return {withRemarkType ? "RegRe" : "RegSc",
          withRemarkType ? "Reg RE Table" : "Reg SC Table",
          std::move(f),
          {Idx("RegistrationNumber"), Idx("FileNumber")}};
}

// Carries the label "Lice Table", the same text as the Lice table, so the label does not identify
// the table. GrpFrn is a number (dbLong), whereas LiceFrn in Lice is text.
TableSpec AntSiteOwner() {
  return {"AntSiteOwner",
          "Lice Table",
          Concat({Text("StructureOwnerKey", 20), Num("GrpFrn", dbLong), Text("KovRegNum", 15),
                  Text("LiceTin", 10)},
                 LicenseeBody()),
          {Idx("StructureOwnerKey"), Idx("LiceName"), Idx("KovRegNum"), Idx("GrpFrn")}};
}

// StructureOwnerKey is text of 20 characters and indexed both here and in AntSiteOwner; keep the
// two sizes equal so that a key that fits one table fits the other.
TableSpec AntSiteInfo() {
  return {"AntSiteInfo",
          "Site Info Table",
          Concat({Text("AntSiteKey", 20), Text("StructureOwnerKey", 20), Text("TowerArrayFlag", 1)},
                 SiteBody(true)),
          {Idx("AntSiteKey"), Idx("StructureOwnerKey"), Idx("TowerReg"), Idx("OwnerSiteId")}};
}

// AntSite_A to AntSite_E: every name ends in the letter; D and E have no registration field.
TableSpec Tower(char letter, std::string label, int infoSize, bool withRegistration) {
  // The letter as a one-character string, appended to each name below. For 'A' this gives table
  // AntSite_A with TowerSiteKeyA, TowerSiteInfoA, TowerRegA and AntSite_CountA.
  const std::string l(1, letter);
  TableSpec t{"AntSite_" + l,
              std::move(label),
              {Text("TowerSiteKey" + l, 20), Text("TowerSiteInfo" + l, infoSize)},
              {Idx("TowerSiteKey" + l), Idx("TowerSiteInfo" + l)}};
  // Adds the field and its index together, since an index needs its field in the table. A to C get
  // 4 fields and 3 indexes, D and E 3 fields and 2 indexes.
  if (withRegistration) {
    t.fields.push_back(Text("TowerReg" + l, 10));
    t.indexes.push_back(Idx("TowerReg" + l));
  }
  // Appended after the optional field, so the count is the last column in either layout; it has no
  // index.
  t.fields.push_back(Num("AntSite_Count" + l, dbLong));
  return t;
}

}  // namespace

// The static list is filled on the first call and is constant afterwards, so its elements never
// move and pointers into it stay valid. The two functions after this one work the same way.
const std::vector<TableSpec>& RegistrationTables() {
  static const std::vector<TableSpec> kTables = {
      ProcessLog(),
      Lice(),
      Site(),
      Coordinates("RegCoTower", "Reg CO Tower Table", "T"),
      Coordinates("RegCoArray", "Reg CO Array Table", "A"),
      Entities("RegEnO"),
      Entities("RegEnR"),
      History(),
      Registrations(),
      Remarks(true),
      Remarks(false),
  };
  return kTables;
}

const std::vector<TableSpec>& OwnerSiteTables() {
  static const std::vector<TableSpec> kTables = {AntSiteOwner(), AntSiteInfo()};
  return kTables;
}

// Position matters here: CreateTowerDatabase indexes this list with 0 for A up to 4 for E, so a
// changed order would put one letter's table into another letter's file.
const std::vector<TableSpec>& TowerTables() {
  static const std::vector<TableSpec> kTables = {
      Tower('A', "Ant Site A Table", 30, true), Tower('B', "Tower B Table", 40, true),
      Tower('C', "Tower C Table", 40, true),    Tower('D', "Tower D Table", 80, false),
      Tower('E', "Tower E Table", 80, false),
  };
  return kTables;
}

// Searches the three lists in turn, building any that do not exist yet, and returns the first
// match. Names are unique across the lists, so the search order does not affect the result; a
// duplicate added later would be hidden by the earlier entry. The comparison covers the whole name
// and is case-sensitive: "Site" does not find AntSite_A, and "site" finds nothing.
const TableSpec* FindTableSpec(std::string_view name) {
  for (const auto* list : {&RegistrationTables(), &OwnerSiteTables(), &TowerTables()}) {
    for (const TableSpec& t : *list) {
      if (t.name == name) return &t;
    }
  }
  return nullptr;
}

}  // namespace pylorak
