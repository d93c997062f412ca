// The parameters of the six import steps, as data: input file, record type code, number of
// pieces, target tables with their routing, log text, texts and the piece-to-field map. One
// reader (ImportStep) and one row writer (StepRowWriter) serve every step by reading these tables.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "common/global.h"

namespace pylorak {

// How a piece becomes a field value.
enum class Conversion {
  Text,        // trimmed of spaces; assigned as text
  Number,      // the leading-number rule; assigned as a double
  Date,        // MM/DD/YYYY to YYYYMMDD text
  Memo,        // the field is set to "" and the trimmed piece appended as a chunk
  EngineText,  // trimmed text handed to the engine, which converts it for a numeric field
};

// A sign rule of a number field, decided by the trimmed text of another piece.
enum class SignRule {
  None,
  NegateOnLetter,      // negated when the piece equals the letter (latitude: "S")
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

struct TargetTable {
  std::string_view table;   // "RegCoTower"
  std::string_view suffix;  // appended to every field name ("T"), or ""
  std::unique_ptr<dao::Recordset> Global::*recordset;
  std::string_view routeValue;  // the routing piece's trimmed text that selects this table
  bool takesOtherValues;        // selected when no table's routeValue matches
};

struct ImportStepParams {
  std::string_view inputFile;     // "co.dat"
  std::string_view code;          // "CO"
  int fieldLimit;                 // pieces per line
  std::span<const TargetTable> tables;  // in opening order
  int routePiece;                 // the piece that selects the table; 0: a single table
  std::string_view unroutedText;  // message box text before the piece, when no table takes it
  std::string_view logText;       // "CO Reg data!"
  std::span<const FieldRule> fields;  // in assignment order
  bool yieldAfterStore;           // yield to the window system after every stored line
  std::string_view errorHeading;  // "Error in polulating Qel Co table"
};

extern const ImportStepParams kCoStep;
extern const ImportStepParams kEnStep;
extern const ImportStepParams kHsStep;
extern const ImportStepParams kRaStep;
extern const ImportStepParams kReStep;
extern const ImportStepParams kScStep;

}  // namespace pylorak
