// The layouts of the six export files, as data: for each file, each layout its lines may have,
// with its number of pieces and, piece by piece, the field it feeds and the conversion it takes.
// The register has published two layouts: the one the tables were made for ("described") and a
// wider one of today ("today"), which adds pieces to ra.dat, en.dat and co.dat and moves some
// of the others; hs.dat, re.dat and sc.dat have one layout only. The first layout of a file is
// the described one: a line whose number of pieces fits no layout of its file is read by it.
//
// The import steps (import_step_table.h), the export generator and the tests read these tables;
// nothing else numbers the pieces of a line. Plain constant data without dependencies, so that
// the generator can use it without linking the program.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace pylorak {

// How a piece becomes a field value.
enum class Conversion {
  Text,        // trimmed of spaces; assigned as text
  Number,      // the leading-number rule; assigned as a double
  Date,        // MM/DD/YYYY to YYYYMMDD text
  Memo,        // the field is set to "" and the trimmed piece appended as a chunk
  EngineText,  // trimmed text handed to the engine, which converts it for a numeric field
  Rest,        // this piece and every one after it, joined by "|" as they stand (a memo field);
               // Null when they are all empty
};

// A sign rule of a number field, decided by the trimmed text of another piece.
enum class SignRule {
  None,
  NegateOnLetter,        // negated when the piece equals the letter (latitude: "S")
  PositiveOnlyOnLetter,  // negated unless the piece equals the letter (longitude: "E")
};

struct FieldRule {
  int piece = 0;           // numbered from 1
  std::string_view field;  // the field name, before the table's suffix
  Conversion conversion = Conversion::Text;
  std::size_t cutTo = 0;   // Text: keep only the first cutTo characters (0: all)
  bool lowerCase = false;  // Text: converted to lower case
  SignRule sign = SignRule::None;
  int signPiece = 0;
  std::string_view signLetter = {};
};

struct ExportLayout {
  std::string_view name;              // "described" or "today"
  int pieces;                         // pieces of a well-formed line
  std::span<const FieldRule> fields;  // in assignment order
};

namespace layout_data {

using C = Conversion;

// Every file begins with the same five header pieces.
template <std::size_t N>
constexpr std::array<FieldRule, N + 5> WithHeader(const FieldRule (&rest)[N]) {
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

// ---- co.dat: 16 pieces; today 18, the last two of unknown meaning ----
inline constexpr FieldRule kCoDescribedOwn[] = {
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
inline constexpr auto kCoDescribed = WithHeader(kCoDescribedOwn);
inline constexpr FieldRule kCoTodayOwn[] = {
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
    {17, "ExtraPieces", C::Rest},
};
inline constexpr auto kCoToday = WithHeader(kCoTodayOwn);

// ---- en.dat: 21 pieces; today 25 (entity type code and text, fax, second street line) ----
inline constexpr FieldRule kEnDescribedOwn[] = {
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
inline constexpr auto kEnDescribed = WithHeader(kEnDescribedOwn);
inline constexpr FieldRule kEnTodayOwn[] = {
    {6, "EntityType", C::Text},
    {7, "EntityTypeCode", C::Text},
    {8, "EntityTypeText", C::Text},
    {9, "LicenseeId", C::Text},
    {10, "EntityName", C::Memo},
    {11, "FirstName", C::Text},
    {12, "mi", C::Text},
    {13, "LastName", C::Text},
    {14, "Suffix", C::Text},
    {15, "Phone", C::Text},
    {16, "Fax", C::Text},
    {17, "InternetAddress", C::Text, 0, true},
    {18, "StreetAddress", C::Text},
    {19, "StreetAddress2", C::Text},
    {20, "PoBox", C::Text},
    {21, "City", C::Text},
    {22, "State", C::Text, 2},
    {23, "ZipCode", C::Text},
    {24, "Attention", C::Text, 35},
    {25, "Frn", C::Text},
};
inline constexpr auto kEnToday = WithHeader(kEnTodayOwn);

// ---- hs.dat: 7 pieces ----
inline constexpr FieldRule kHsOwn[] = {
    {6, "Date", C::Date},
    {7, "Description", C::Text},
};
inline constexpr auto kHs = WithHeader(kHsOwn);

// ---- ra.dat: 38 pieces; today 49 (county, ZIP code, marking and lighting, date signed, and six
// pieces of unknown meaning) ----
inline constexpr FieldRule kRaDescribedOwn[] = {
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
inline constexpr auto kRaDescribed = WithHeader(kRaDescribedOwn);
inline constexpr FieldRule kRaTodayOwn[] = {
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
    {27, "CountyCode", C::Text},
    {28, "StructureZipCode", C::Text},
    {29, "HeightOfStructure", C::Number},
    {30, "GroundElevation", C::Number},
    {31, "OverallHeightAboveGround", C::Number},
    {32, "OverallHeightAmsl", C::Number},
    {33, "StructureType", C::Text},
    {34, "DateFaaDeterminationIssued", C::Date},
    {35, "FaaStudyNumber", C::Text},
    {36, "FaaCircularNumber", C::Text},
    {37, "SpecificationOption", C::Number},
    {38, "PaintingAndLighting", C::Text},  // memo fields, assigned like text fields
    {39, "MarkLightCode", C::Text},
    {40, "MarkLightText", C::Text},
    {41, "FaaEmiFlag", C::Text},
    {42, "NepaFlag", C::Text},
    {43, "DateSigned", C::Date},
    {44, "ExtraPieces", C::Rest},  // pieces 44 to 49
};
inline constexpr auto kRaToday = WithHeader(kRaTodayOwn);

// ---- re.dat: 9 pieces ----
inline constexpr FieldRule kReOwn[] = {
    {6, "RemarkType", C::Text},
    {7, "DateKeyed", C::Date},
    {8, "SequenceNumber", C::Number},
    {9, "RemarkText", C::Memo},
};
inline constexpr auto kRe = WithHeader(kReOwn);

// ---- sc.dat: 8 pieces ----
inline constexpr FieldRule kScOwn[] = {
    {6, "DateKeyed", C::Date},
    {7, "SequenceNumber", C::EngineText},
    {8, "RemarkText", C::Memo},
};
inline constexpr auto kSc = WithHeader(kScOwn);

}  // namespace layout_data

inline constexpr std::string_view kDescribedLayout = "described";
inline constexpr std::string_view kTodayLayout = "today";

// Per file, its layouts: the described one first.
inline constexpr ExportLayout kCoLayouts[] = {{kDescribedLayout, 16, layout_data::kCoDescribed},
                                              {kTodayLayout, 18, layout_data::kCoToday}};
inline constexpr ExportLayout kEnLayouts[] = {{kDescribedLayout, 21, layout_data::kEnDescribed},
                                              {kTodayLayout, 25, layout_data::kEnToday}};
inline constexpr ExportLayout kHsLayouts[] = {{kDescribedLayout, 7, layout_data::kHs}};
inline constexpr ExportLayout kRaLayouts[] = {{kDescribedLayout, 38, layout_data::kRaDescribed},
                                              {kTodayLayout, 49, layout_data::kRaToday}};
inline constexpr ExportLayout kReLayouts[] = {{kDescribedLayout, 9, layout_data::kRe}};
inline constexpr ExportLayout kScLayouts[] = {{kDescribedLayout, 8, layout_data::kSc}};

// The layout a line of `pieces` pieces is read by: the one of exactly that many pieces, else the
// first (described) one. Returns its index.
constexpr std::size_t LayoutOfPieces(std::span<const ExportLayout> layouts, int pieces) {
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    if (layouts[i].pieces == pieces) return i;
  }
  return 0;
}

// The most pieces a line of the file is split into: one more than its widest layout when it has
// several, so that a line with more separators than the widest is told from it.
constexpr int SplitLimitOf(std::span<const ExportLayout> layouts) {
  int widest = 0;
  for (const ExportLayout& layout : layouts) widest = layout.pieces > widest ? layout.pieces : widest;
  return layouts.size() > 1 ? widest + 1 : widest;
}

// The rule of the layout's map that reads `piece`, or nullptr.
constexpr const FieldRule* RuleOfPiece(const ExportLayout& layout, int piece) {
  for (const FieldRule& rule : layout.fields) {
    if (rule.piece == piece) return &rule;
  }
  return nullptr;
}

}  // namespace pylorak
