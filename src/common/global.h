// The shared state of a run: every value the procedures pass to one another, under its own name.
// The program (or a test) owns one Global; the procedures of Code reach it by reference. There
// are no real global variables. Each section lists the values of one part of the system.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  std::string DataFolder;       // folder of the input files, with its trailing separator
  std::string OwnerSiteDbPath;  // the owner and site database, beside the registration db
  std::string TempDbPath;       // the compaction target
  std::string SettingsRefusal;  // why the settings last read cannot be used; empty when they can

  // --- Run control -------------------------------------------------------------------------
  std::int16_t ProcessSelector = 0;  // 0 none, 1 full import, 3 tower-site population
  std::int16_t StepCounter = 0;
  std::int16_t RepairLines = 0;  // 1 = repair lines first
  std::string RunTitle;
  std::string ActionText;  // text of the next ProcessLog row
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
  std::unique_ptr<dao::Database> TheDatabase;    // the database being worked on
  std::unique_ptr<dao::Recordset> LogRecordset;  // table recordset on ProcessLog

  // --- Reading state of an import step (import/) ------------------------------------------
  std::int16_t InputFileNumber = 0;  // the step's open input file (the reader holds the handle)
  std::string InputFilePath;         // the file open as InputFileNumber, as found on disk
  std::string InputArchivePath;      // the zip archive InputFilePath is a member of, or ""
  std::string RecordTypeCode;        // "CO", "EN", "HS", "RA", "RE" or "SC"
  std::string CurrentLine;           // the line being handled, trimmed (UTF-8 while importing)
  std::string PreviousLine;          // the line read before it; kept from step to step
  std::int16_t FieldLimit = 0;       // most pieces a line is split into
  std::string PendingRecord;         // line repair: the record being assembled
  std::int16_t TempFileNumber = 0;   // line repair: the repaired output file
  // Where the lines of the repaired file came from: from repairedLine on, line n of the
  // repaired file is line sourceLine + (n - repairedLine) of the step's own input file.
  struct LineOrigin {
    std::int64_t repairedLine;
    std::int64_t sourceLine;
  };
  std::vector<LineOrigin> RepairedLineOrigins;
  std::int64_t CurrentLineNumber = 0;  // line of the step's own input file being handled
  // Table recordsets of the import steps, each open only while its step runs.
  std::unique_ptr<dao::Recordset> CoTowerRecordset;  // RegCoTower
  std::unique_ptr<dao::Recordset> CoArrayRecordset;  // RegCoArray
  std::unique_ptr<dao::Recordset> EnORecordset;      // RegEnO
  std::unique_ptr<dao::Recordset> EnRRecordset;      // RegEnR
  std::unique_ptr<dao::Recordset> HsRecordset;       // RegHs
  std::unique_ptr<dao::Recordset> RaRecordset;       // RegRa
  std::unique_ptr<dao::Recordset> ReRecordset;       // RegRe
  std::unique_ptr<dao::Recordset> ScRecordset;       // RegSc

  // --- Owner and site build, tower-site population (derive/) -------------------------------
  // Record buffers filled by the keyed fetches, one slot per field copied, each overwritten by
  // the next fetch. CoTowerRecordset and CoArrayRecordset (above) serve the fetches as well.
  struct RecordHeaderFields {
    std::string RecordType, ContentIndicator, RegistrationNumber;
    std::int32_t UniqueSystemIdentifier = 0;
  };
  struct OwnerEntityFields {
    std::string EntityType, LicenseeId, EntityName, FirstName, mi, LastName, Suffix, Phone, InternetAddress,
        StreetAddress, PoBox, City, State, ZipCode, Attention, Frn;
  };
  struct RegistrationFields {  // every slot text, numbers and memos in their text form
    std::string ApplicationPurpose, PreviousPurpose, InputSourceCode, StatusCode, DateEntered, DateReceived,
        DateIssued, DateConstructed, DateDismantled, DateAction, ArchiveFlagCode, Version, SignatureFirstName,
        SignatureMiddleInitial, SignatureLastName, SignatureSuffix, SignatureTitle, InvalidSignature,
        StructureStreetAddress, StructureCity, StructureStateCode, HeightOfStructure, GroundElevation,
        OverallHeightAboveGround, OverallHeightAmsl, StructureType, DateFaaDeterminationIssued,
        FaaStudyNumber, FaaCircularNumber, SpecificationOption, PaintingAndLighting, FaaEmiFlag, NepaFlag;
  };
  struct TowerCoordFields {
    std::string RecordTypeT, ContentIndicatorT, FileNumberT, RegistrationNumberT, UniqueSystemIdentifierT,
        CoordinateTypeT, OwnerKey, LatDirT;
    std::int16_t LatDegT = 0, LatMinT = 0;
    float LatSecT = 0;
    double LatTotalSecT = 0;
    std::string LonDirT;
    std::int16_t LonDegT = 0, LonMinT = 0;
    float LonSecT = 0;
    double LonTotalSecT = 0;
  };
  struct ArrayCoordFields {
    std::string RecordTypeA, ContentIndicatorA, FileNumberA, RegistrationNumberA, UniqueSystemIdentifierA,
        CoordinateTypeA, OwnerKey, LatDirA;
    std::int16_t LatDegA = 0, LatMinA = 0;
    float LatSecA = 0;
    double LatTotalSecA = 0;
    std::string LonDirA;
    std::int16_t LonDegA = 0, LonMinA = 0;
    float LonSecA = 0;
    double LonTotalSecA = 0;
  };
  RecordHeaderFields RecordHeaderBuffer;  // by the entity fetch, then the registration fetch
  OwnerEntityFields OwnerEntityBuffer;
  RegistrationFields RegistrationBuffer;
  TowerCoordFields TowerCoordBuffer;
  ArrayCoordFields ArrayCoordBuffer;
  std::int16_t TowerFound = 0;                         // 1 when the last tower fetch found a record
  std::int16_t ArrayFound = 0;                         // 1 when the last array fetch found a record
  std::string CurrentFileNumber;                       // file number of the current query row
  std::string CurrentOwnerKey;                         // owner key of the current query row
  std::string QueryText;                               // the SQL of the open snapshot query
  std::unique_ptr<dao::Database> OwnerSiteDatabase;    // pylorak.mdb
  std::unique_ptr<dao::Database> TowerSiteDatabase;    // tower site database A
  std::unique_ptr<dao::Recordset> QueryRecordset;      // snapshot of QueryText
  std::unique_ptr<dao::Recordset> SiteOwnerRecordset;  // AntSiteOwner
  std::unique_ptr<dao::Recordset> SiteInfoRecordset;   // AntSiteInfo
  std::unique_ptr<dao::Recordset> EnOLookupRecordset;  // RegEnO, for the entity fetch
  std::unique_ptr<dao::Recordset> RaLookupRecordset;   // RegRa, for the registration fetch
  std::unique_ptr<dao::Recordset> TowerSiteRecordset;  // AntSite_A
};

}  // namespace pylorak
