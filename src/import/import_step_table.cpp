/*
 * Holds the data that tells the shared import code how six input files become database rows.
 * WithHeader puts the five common rules in front of a step's own list, a table list names the
 * recordsets that can receive a line, and an ImportStepParams object joins both with file name,
 * limit and texts. The params refer to these arrays through spans without copying them, so the
 * arrays must stay at namespace scope.
 */
#include "import/import_step_table.h"

#include <array>

namespace pylorak {
namespace {

using C = Conversion;

// Every table begins with the same five header fields, pieces 1 to 5.
template <std::size_t N>
constexpr std::array<FieldRule, N + 5> WithHeader(const FieldRule (&rest)[N]) {
  // A step's own rules must begin at piece 6, because they land right behind these five. For
  // kHsOwn N is 2 and the result has 7 rules.
  std::array<FieldRule, N + 5> all{{
      {1, "RecordType", C::Text},
      {2, "ContentIndicator", C::Text},
      {3, "FileNumber", C::Text},
      {4, "RegistrationNumber", C::Text},
      {5, "UniqueSystemIdentifier", C::Text},
  }};
  for (std::size_t i = 0; i < N; ++i) all[i + 5] = rest[i];
  return all;
}

// The two sign rules differ for an empty or unexpected letter. A LatTotalSec of 1000 is negated
// only when piece 10 is S, while a LonTotalSec of 1000 becomes -1000 unless piece 15 is E, so also
// when that piece is empty.
constexpr FieldRule kCoOwn[] = {
    {6, "CoordinateType", C::Text},
    {7, "LatDeg", C::Number},
    {8, "LatMin", C::Number},
    {9, "LatSec", C::Number},
    {10, "LatDir", C::Text},
    {11, "LatTotalSec", C::Number, 0, false, SignRule::NegateOnLetter, 10, "S"},
    {12, "LonDeg", C::Number},
    {13, "LonMin", C::Number},
    {14, "LonSec", C::Number},
    {15, "LonDir", C::Text},
    {16, "LonTotalSec", C::Number, 0, false, SignRule::PositiveOnlyOnLetter, 15, "E"},
};
constexpr auto kCoFields = WithHeader(kCoOwn);
// Piece 6 picks the table: T goes to RegCoTower and whatever else it holds to RegCoArray. One rule
// list serves both, since LatDeg becomes LatDegT or LatDegA through the suffix.
constexpr TargetTable kCoTables[] = {
    {"RegCoTower", "T", &Global::CoTowerRecordset, "T", false},
    {"RegCoArray", "A", &Global::CoArrayRecordset, "", true},
};

constexpr FieldRule kEnOwn[] = {
    {6, "EntityType", C::Text},
    {7, "LicenseeId", C::Text},
    {8, "EntityName", C::Memo},
    {9, "FirstName", C::Text},
    {10, "mi", C::Text},  // field names are matched without regard to letter case
    {11, "LastName", C::Text},
    {12, "Suffix", C::Text},
    {13, "Phone", C::Text},
    {14, "InternetAddress", C::Text, 0, true},
    {15, "StreetAddress", C::Text},
    {16, "PoBox", C::Text},
    {17, "City", C::Text},
    {18, "State", C::Text, 2},
    {19, "ZipCode", C::Text},
    {20, "Attention", C::Text, 35},
    {21, "Frn", C::Text},
};
constexpr auto kEnFields = WithHeader(kEnOwn);
// Neither entry takes other values, so a line whose piece 6 is neither O nor R has no target. That
// is why kEnStep has an unroutedText.
constexpr TargetTable kEnTables[] = {
    {"RegEnO", "", &Global::EnORecordset, "O", false},
    {"RegEnR", "", &Global::EnRRecordset, "R", false},
};

constexpr FieldRule kHsOwn[] = {
    {6, "Date", C::Date},
    {7, "Description", C::Text},
};
constexpr auto kHsFields = WithHeader(kHsOwn);
constexpr TargetTable kHsTables[] = {{"RegHs", "", &Global::HsRecordset, "", true}};

constexpr FieldRule kRaOwn[] = {
    {6, "ApplicationPurpose", C::Text},
    {7, "PreviousPurpose", C::Text},
    {8, "InputSourceCode", C::Text},
    {9, "StatusCode", C::Text},
    {10, "DateEntered", C::Date},
    {11, "DateReceived", C::Date},
    {12, "DateIssued", C::Date},
    {13, "DateConstructed", C::Date},
    {14, "DateDismantled", C::Date},
    {15, "DateAction", C::Date},
    {16, "ArchiveFlagCode", C::Text},
    {17, "Version", C::Number},
    {18, "SignatureFirstName", C::Text},
    {19, "SignatureMiddleInitial", C::Text},
    {20, "SignatureLastName", C::Text},
    {21, "SignatureSuffix", C::Text},
    {22, "SignatureTitle", C::Text},
    {23, "InvalidSignature", C::Text},
    {24, "StructureStreetAddress", C::Text},
    {25, "StructureCity", C::Text},
    {26, "StructureStateCode", C::Text},
    {27, "HeightOfStructure", C::Number},
    {28, "GroundElevation", C::Number},
    {29, "OverallHeightAboveGround", C::Number},
    {30, "OverallHeightAmsl", C::Number},
    {31, "StructureType", C::Text},
    {32, "DateFaaDeterminationIssued", C::Date},
    {33, "FaaStudyNumber", C::Text},
    {34, "FaaCircularNumber", C::Text},
    {35, "SpecificationOption", C::Number},
    {36, "PaintingAndLighting", C::Text},  // a memo field, assigned like a text field
    {37, "FaaEmiFlag", C::Text},
    {38, "NepaFlag", C::Text},
};
constexpr auto kRaFields = WithHeader(kRaOwn);
constexpr TargetTable kRaTables[] = {{"RegRa", "", &Global::RaRecordset, "", true}};

constexpr FieldRule kReOwn[] = {
    {6, "RemarkType", C::Text},
    {7, "DateKeyed", C::Date},
    {8, "SequenceNumber", C::Number},
    {9, "RemarkText", C::Memo},
};
constexpr auto kReFields = WithHeader(kReOwn);
constexpr TargetTable kReTables[] = {{"RegRe", "", &Global::ReRecordset, "", true}};

// SequenceNumber is EngineText here but Number in kReOwn. There a piece without digits becomes 0
// by the leading-number rule; here the engine gets the text and converts it itself.
constexpr FieldRule kScOwn[] = {
    {6, "DateKeyed", C::Date},
    {7, "SequenceNumber", C::EngineText},
    {8, "RemarkText", C::Memo},
};
constexpr auto kScFields = WithHeader(kScOwn);
constexpr TargetTable kScTables[] = {{"RegSc", "", &Global::ScRecordset, "", true}};

}  // namespace

// The limit equals the highest piece number in the rules, here 16 from 5 header rules and 11 own
// ones. A rule for a later piece needs a higher limit too.
const ImportStepParams kCoStep{"co.dat", "CO", 16, kCoTables, 6, "", "CO Reg data!", kCoFields,
                             true, "Error in polulating Qel Co table"};
const ImportStepParams kEnStep{"en.dat", "EN", 21, kEnTables, 6, "EntityType = ", "EN Reg data!",
                             kEnFields, false, "Error in polulating Qel En table"};
const ImportStepParams kHsStep{"hs.dat", "HS", 7, kHsTables, 0, "", "HS Reg data!", kHsFields,
                             true, "Error in polulating Qel Hs table"};
const ImportStepParams kRaStep{"ra.dat", "RA", 38, kRaTables, 0, "", "RA Reg data!", kRaFields,
                             true, "Error in polulating Qel Ra table"};
const ImportStepParams kReStep{"re.dat", "RE", 9, kReTables, 0, "", "RE Reg data!", kReFields,
                             true, "Error in polulating Qel Re table"};
const ImportStepParams kScStep{"sc.dat", "SC", 8, kScTables, 0, "", "SC Reg data!", kScFields,
                             true, "Error in polulating Qel Sc table"};

}  // namespace pylorak
