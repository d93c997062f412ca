// The table data against an independent listing of every table: fields in order with type and
// size, indexes in order with their field, and the database each table belongs to.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "schema/tables.h"

namespace pylorak {
namespace {

// Fields as "Name:Tn" (text of n characters), ":I" integer, ":L" long, ":S" single, ":D" double,
// ":M" memo; indexes as "idxName(Field)".
struct Expected {
  // Both lists are compared as whole strings, so the entries must be parted by exactly one blank.
  // Where a list runs over several literals, each piece but the last ends with that blank, because
  // adjacent literals are joined as they stand.
  const char* table;
  const char* fields;
  const char* indexes;
};

// Written out by hand and not derived from the table data, so a slip there cannot repeat itself
// here. A deliberate schema change has to be made in both places. Near twins differ in small ways
// that are easy to level by mistake: AntSite_A has a 30 character info field where B and C have 40
// and D and E have 80, and D and E have neither a TowerReg field nor an index for one.
const Expected kExpected[] = {
    {"ProcessLog",
     "ActionCounter:I ActionText:T50 CurrentDateTime:T30 MdbSize:L InputFileSize:L RecordsProcessed:L",
     "idxActionCounter(ActionCounter)"},
    {"Lice",
     "LicenseeIdKey:T20 LiceTin:T10 LiceFrn:T10 LiceName:T80 LiceDBA:T40 LiceStreet2:T40 LiceStreet1:T60 "
     "LicePOB:T40 LiceCity:T20 LiceState:T2 LiceZipCode:T10 LiceCountry:T5 LicePhone:T14 LiceFax:T14 "
     "LiceEmail:T50 LiceAttn:T35 LiceType:T1 EntityType:T2",
     "idxLicenseeIdKey(LicenseeIdKey) idxLiceName(LiceName)"},
    {"Site",
     "TowerReg:T10 StructureType:T6 Name:T20 Street:T80 City:T20 County:T30 State:T2 Country:T5 FipsCode:T5 "
     "LatDMS:T10 LatSec:T10 LonDMS:T10 LonSec:T10 HorizDatum:T6 Nepa:T1 GrEl:T6 HgtStructure:T6 HgtToTip:T6 "
     "OwnerSiteId:T20 OwnerType:T6 OwnerStatus:T6 OwnerClass:T6",
     "idxTowerReg(TowerReg) idxOwnerSiteId(OwnerSiteId)"},
    {"RegCoTower",
     "RecordTypeT:T2 ContentIndicatorT:T3 FileNumberT:T8 RegistrationNumberT:T20 UniqueSystemIdentifierT:T9 "
     "CoordinateTypeT:T1 LatDegT:I LatMinT:I LatSecT:S LatDirT:T1 LatTotalSecT:D LonDegT:I LonMinT:I "
     "LonSecT:S LonDirT:T1 LonTotalSecT:D ExtraPiecesT:M",
     "idxRegistrationNumberT(RegistrationNumberT) idxFileNumberT(FileNumberT)"},
    {"RegCoArray",
     "RecordTypeA:T2 ContentIndicatorA:T3 FileNumberA:T8 RegistrationNumberA:T20 UniqueSystemIdentifierA:T9 "
     "CoordinateTypeA:T1 LatDegA:I LatMinA:I LatSecA:S LatDirA:T1 LatTotalSecA:D LonDegA:I LonMinA:I "
     "LonSecA:S LonDirA:T1 LonTotalSecA:D ExtraPiecesA:M",
     "idxRegistrationNumberA(RegistrationNumberA) idxFileNumberA(FileNumberA)"},
    {"RegEnO",
     "RecordType:T2 ContentIndicator:T3 FileNumber:T8 RegistrationNumber:T7 UniqueSystemIdentifier:T9 "
     "EntityType:T1 LicenseeId:T9 EntityName:M FirstName:T20 Mi:T1 LastName:T20 Suffix:T3 Phone:T10 "
     "InternetAddress:T50 StreetAddress:T35 PoBox:T20 City:T20 State:T2 ZipCode:T9 Attention:T35 Frn:T10 "
     "EntityTypeCode:T1 EntityTypeText:T50 Fax:T10 StreetAddress2:T35",
     "idxLicenseeId(LicenseeId) idxRegistrationNumber(RegistrationNumber) idxFileNumber(FileNumber) "
     "idxFrn(Frn)"},
    {"RegEnR",
     "RecordType:T2 ContentIndicator:T3 FileNumber:T8 RegistrationNumber:T7 UniqueSystemIdentifier:T9 "
     "EntityType:T1 LicenseeId:T9 EntityName:M FirstName:T20 Mi:T1 LastName:T20 Suffix:T3 Phone:T10 "
     "InternetAddress:T50 StreetAddress:T35 PoBox:T20 City:T20 State:T2 ZipCode:T9 Attention:T35 Frn:T10 "
     "EntityTypeCode:T1 EntityTypeText:T50 Fax:T10 StreetAddress2:T35",
     "idxLicenseeId(LicenseeId) idxRegistrationNumber(RegistrationNumber) idxFileNumber(FileNumber) "
     "idxFrn(Frn)"},
    {"RegHs",
     "RecordType:T2 ContentIndicator:T3 FileNumber:T8 RegistrationNumber:T7 UniqueSystemIdentifier:T9 "
     "Date:T8 Description:T50",
     "idxRegistrationNumber(RegistrationNumber) idxFileNumber(FileNumber)"},
    {"RegRa",
     "RecordType:T2 ContentIndicator:T3 FileNumber:T8 RegistrationNumber:T7 UniqueSystemIdentifier:T9 "
     "ApplicationPurpose:T2 PreviousPurpose:T2 InputSourceCode:T1 StatusCode:T1 DateEntered:T8 "
     "DateReceived:T8 DateIssued:T8 DateConstructed:T8 DateDismantled:T8 DateAction:T8 ArchiveFlagCode:T1 "
     "Version:I SignatureFirstName:T20 SignatureMiddleInitial:T1 SignatureLastName:T20 SignatureSuffix:T3 "
     "SignatureTitle:T40 InvalidSignature:T1 StructureStreetAddress:T80 StructureCity:T20 "
     "StructureStateCode:T2 HeightOfStructure:S GroundElevation:D OverallHeightAboveGround:D "
     "OverallHeightAmsl:S StructureType:T6 DateFaaDeterminationIssued:T8 FaaStudyNumber:T20 "
     "FaaCircularNumber:T10 SpecificationOption:I PaintingAndLighting:M FaaEmiFlag:T1 NepaFlag:T1 "
     "CountyCode:T5 StructureZipCode:T10 MarkLightCode:T3 MarkLightText:M DateSigned:T8 ExtraPieces:M",
     "idxRegistrationNumber(RegistrationNumber) idxFileNumber(FileNumber) idxFaaStudyNumber(FaaStudyNumber)"},
    {"RegRe",
     "RecordType:T2 ContentIndicator:T3 FileNumber:T8 RegistrationNumber:T7 UniqueSystemIdentifier:T9 "
     "RemarkType:T3 DateKeyed:T8 SequenceNumber:I RemarkText:M",
     "idxRegistrationNumber(RegistrationNumber) idxFileNumber(FileNumber)"},
    {"RegSc",
     "RecordType:T2 ContentIndicator:T3 FileNumber:T8 RegistrationNumber:T7 UniqueSystemIdentifier:T9 "
     "DateKeyed:T8 SequenceNumber:I RemarkText:M",
     "idxRegistrationNumber(RegistrationNumber) idxFileNumber(FileNumber)"},
    {"AntSiteOwner",
     "StructureOwnerKey:T20 GrpFrn:L KovRegNum:T15 LiceTin:T10 LiceName:T80 LiceDBA:T40 LiceStreet2:T40 "
     "LiceStreet1:T60 LicePOB:T40 LiceCity:T20 LiceState:T2 LiceZipCode:T10 LiceCountry:T5 LicePhone:T14 "
     "LiceFax:T14 LiceEmail:T50 LiceAttn:T35 LiceType:T1 EntityType:T2",
     "idxStructureOwnerKey(StructureOwnerKey) idxLiceName(LiceName) idxKovRegNum(KovRegNum) "
     "idxGrpFrn(GrpFrn)"},
    {"AntSiteInfo",
     "AntSiteKey:T20 StructureOwnerKey:T20 TowerArrayFlag:T1 TowerReg:T10 StructureType:T6 Name:T20 "
     "Street:T80 City:T20 County:T30 State:T2 Country:T5 FipsCode:T5 LatDMS:T10 LatSec:T10 LonDMS:T10 "
     "LonSec:T10 LatDMSHi:T10 LatSecHi:T10 LonDMSHi:T10 LonSecHi:T10 HorizDatum:T6 Nepa:T1 GrEl:T6 "
     "HgtStructure:T6 HgtToTip:T6 OwnerSiteId:T20 OwnerType:T6 OwnerStatus:T6 OwnerClass:T6",
     "idxAntSiteKey(AntSiteKey) idxStructureOwnerKey(StructureOwnerKey) idxTowerReg(TowerReg) "
     "idxOwnerSiteId(OwnerSiteId)"},
    {"AntSite_A", "TowerSiteKeyA:T20 TowerSiteInfoA:T30 TowerRegA:T10 AntSite_CountA:L",
     "idxTowerSiteKeyA(TowerSiteKeyA) idxTowerSiteInfoA(TowerSiteInfoA) idxTowerRegA(TowerRegA)"},
    {"AntSite_B", "TowerSiteKeyB:T20 TowerSiteInfoB:T40 TowerRegB:T10 AntSite_CountB:L",
     "idxTowerSiteKeyB(TowerSiteKeyB) idxTowerSiteInfoB(TowerSiteInfoB) idxTowerRegB(TowerRegB)"},
    {"AntSite_C", "TowerSiteKeyC:T20 TowerSiteInfoC:T40 TowerRegC:T10 AntSite_CountC:L",
     "idxTowerSiteKeyC(TowerSiteKeyC) idxTowerSiteInfoC(TowerSiteInfoC) idxTowerRegC(TowerRegC)"},
    {"AntSite_D", "TowerSiteKeyD:T20 TowerSiteInfoD:T80 AntSite_CountD:L",
     "idxTowerSiteKeyD(TowerSiteKeyD) idxTowerSiteInfoD(TowerSiteInfoD)"},
    {"AntSite_E", "TowerSiteKeyE:T20 TowerSiteInfoE:T80 AntSite_CountE:L",
     "idxTowerSiteKeyE(TowerSiteKeyE) idxTowerSiteInfoE(TowerSiteInfoE)"},
};

// Text carries its size, so a field of 50 characters gives "T50"; the other types are one letter
// without a size. A type with no letter gives "?" and its number, which matches nothing in the
// listing and names the culprit in the failure message.
std::string TypeCode(const FieldSpec& f) {
  switch (f.type) {
    case dao::dbText: return "T" + std::to_string(f.size);
    case dao::dbInteger: return "I";
    case dao::dbLong: return "L";
    case dao::dbSingle: return "S";
    case dao::dbDouble: return "D";
    case dao::dbMemo: return "M";
    default: return "?" + std::to_string(f.type);
  }
}

// Builds the same form as Expected::fields. For ProcessLog the first field gives "ActionCounter:I"
// with no blank before it, and the second adds " ActionText:T50". Since the order is kept, two
// swapped fields fail just as a wrong size does.
std::string FieldListing(const TableSpec& t) {
  std::string s;
  for (const FieldSpec& f : t.fields) s += (s.empty() ? "" : " ") + f.name + ":" + TypeCode(f);
  return s;
}

// Keeps the order of the table data, unlike the function of the same name in schema_checks.cpp,
// which sorts because a file does not preserve the order of creation.
std::string IndexListing(const TableSpec& t) {
  std::string s;
  for (const IndexSpec& i : t.indexes) s += (s.empty() ? "" : " ") + i.name + "(" + i.field + ")";
  return s;
}

// The names stay unsorted, so that the creation order can be checked.
std::vector<std::string> Names(const std::vector<TableSpec>& tables) {
  std::vector<std::string> names;
  for (const TableSpec& t : tables) names.push_back(t.name);
  return names;
}

TEST(Tables, EveryTableHasExactlyItsFieldsAndIndexesInOrder) {
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.table);
    const TableSpec* t = FindTableSpec(e.table);
    // Stops the test at an unknown table, since the next lines dereference the pointer.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(FieldListing(*t), e.fields);
    EXPECT_EQ(IndexListing(*t), e.indexes);
  }
}

// The order is part of what the user sees: the tables are made and their labels shown one after
// another in list order, and the creation tests search the call log for such runs. The tower list
// must also stay in letter order, because its index is used for the database path of the same
// letter.
TEST(Tables, DatabasesHoldTheirTablesInCreationOrder) {
  EXPECT_EQ(Names(RegistrationTables()),
            (std::vector<std::string>{"ProcessLog", "Lice", "Site", "RegCoTower", "RegCoArray", "RegEnO",
                                      "RegEnR", "RegHs", "RegRa", "RegRe", "RegSc"}));
  EXPECT_EQ(Names(OwnerSiteTables()), (std::vector<std::string>{"AntSiteOwner", "AntSiteInfo"}));
  EXPECT_EQ(Names(TowerTables()),
            (std::vector<std::string>{"AntSite_A", "AntSite_B", "AntSite_C", "AntSite_D", "AntSite_E"}));
  // An unknown name gives a null pointer and not an exception, so a caller has to check before
  // using the result.
  EXPECT_EQ(FindTableSpec("Nothing"), nullptr);
}

TEST(Tables, LabelTexts) {
  // A label does not identify a table: RegEnO and RegEnR share "Reg EN Table", and AntSiteOwner
  // shows the same "Lice Table" as Lice. The two blanks in "Site  Table" and the different wording
  // for AntSite_A are expected exactly as written, and the creation tests look for the same texts
  // among the form's captions.
  const std::pair<const char*, const char*> cases[] = {
      {"ProcessLog", "ProcessLog Table"},
      {"Lice", "Lice Table"},
      {"Site", "Site  Table"},
      {"RegCoTower", "Reg CO Tower Table"},
      {"RegCoArray", "Reg CO Array Table"},
      {"RegEnO", "Reg EN Table"},
      {"RegEnR", "Reg EN Table"},
      {"RegHs", "Reg HS Table"},
      {"RegRa", "Reg RA Table"},
      {"RegRe", "Reg RE Table"},
      {"RegSc", "Reg SC Table"},
      {"AntSiteOwner", "Lice Table"},
      {"AntSiteInfo", "Site Info Table"},
      {"AntSite_A", "Ant Site A Table"},
      {"AntSite_B", "Tower B Table"},
      {"AntSite_C", "Tower C Table"},
      {"AntSite_D", "Tower D Table"},
      {"AntSite_E", "Tower E Table"},
  };
  for (const auto& [table, label] : cases) {
    // Checked first because the next line goes through the pointer. An ASSERT ends the whole test,
    // so the labels after an unknown table are not compared.
    ASSERT_NE(FindTableSpec(table), nullptr) << table;
    EXPECT_EQ(FindTableSpec(table)->label, label) << table;
  }
}

// Every index names a field of its own table, once; text sizes are ones the engine accepts.
TEST(Tables, IndexesCoverOwnFieldsAndTextSizesAreValid) {
  // Taking the addresses works because the three functions return references to lists that live
  // on. This loop reads the table data alone, so it also covers a table that has no entry in
  // kExpected.
  for (const auto* list : {&RegistrationTables(), &OwnerSiteTables(), &TowerTables()}) {
    for (const TableSpec& t : *list) {
      std::set<std::string> fields;
      for (const FieldSpec& f : t.fields) {
        // insert gives false in second when the name is already in the set, so a field listed
        // twice in one table fails here.
        EXPECT_TRUE(fields.insert(f.name).second) << t.name << "." << f.name;
        if (f.type == dao::dbText) {
          // Both ends are allowed: 1, as for a flag such as Nepa, and 255. Other types are passed
          // over, as their size is not a number of characters.
          EXPECT_TRUE(f.size >= 1 && f.size <= 255) << t.name << "." << f.name;
        }
      }
      // A new set for each table, because index names need to differ within one table only.
      // idxRegistrationNumber, for example, is found in RegHs, RegRa and several others.
      std::set<std::string> indexes;
      for (const IndexSpec& i : t.indexes) {
        EXPECT_TRUE(indexes.insert(i.name).second) << t.name << "." << i.name;
        // A set holds a name at most once, so the count is 1 for a field of this table and 0 for a
        // misspelt one or one that belongs to another table. It relies on the loop above having
        // collected all the fields first.
        EXPECT_EQ(fields.count(i.field), 1u) << t.name << "." << i.name;
      }
    }
  }
}

}  // namespace
}  // namespace pylorak
