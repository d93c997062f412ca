// The parameters of the six import steps, as data: input file, record type code, the file's
// layouts (pieces and piece-to-field maps, export_layout.h), target tables with their routing,
// log text and texts. One reader (ImportStep) and one row writer (StepRowWriter) serve every step
// by reading these tables.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "common/global.h"
#include "import/export_layout.h"

namespace pylorak {

struct TargetTable {
  std::string_view table;   // "RegCoTower"
  std::string_view suffix;  // appended to every field name ("T"), or ""
  std::unique_ptr<dao::Recordset> Global::*recordset;
  std::string_view routeValue;  // the routing piece's trimmed text that selects this table
  bool takesOtherValues;        // selected when no table's routeValue matches
};

struct ImportStepParams {
  std::string_view inputFile;             // "co.dat"
  std::string_view code;                  // "CO"
  std::span<const ExportLayout> layouts;  // the file's layouts, the described one first
  std::span<const TargetTable> tables;    // in opening order
  int routePiece;                         // the piece that selects the table; 0: a single table
  std::string_view unroutedText;          // message box text before the piece, when no table takes it
  std::string_view logText;               // "CO Reg data!"
  bool yieldAfterStore;                   // yield to the window system after every stored line
  std::string_view errorHeading;          // "Error in polulating Qel Co table"
};

extern const ImportStepParams kCoStep;
extern const ImportStepParams kEnStep;
extern const ImportStepParams kHsStep;
extern const ImportStepParams kRaStep;
extern const ImportStepParams kReStep;
extern const ImportStepParams kScStep;

// The layout a split line is read by (its index in params.layouts), from its number of pieces.
inline std::size_t LayoutOfLine(const ImportStepParams& params, int pieces) {
  return LayoutOfPieces(params.layouts, pieces);
}

}  // namespace pylorak
