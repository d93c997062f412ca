// Writes the rows of one import step from its piece-to-field map (import_step_table.h): opens
// the step's table recordsets into their globals, resolves every field once, routes each line
// to its table and assigns the converted pieces. The caller owns the transaction around Store.
//
// The recordsets belong to the Global (one member per table); Close closes and releases them.
// Field references stay valid while the recordsets are open.
#pragma once

#include <string>
#include <vector>

#include "common/global.h"
#include "import/import_step_table.h"
#include "import/piece_text.h"

namespace pylorak {

// A number piece beyond the range of a double.
struct NumberOverflow {};

class StepRowWriter {
 public:
  StepRowWriter(Global& g, const ImportStepParams& params) : g_(g), params_(params) {}

  // Opens the step's recordsets on TheDatabase, in the order of the step's tables.
  void Open();
  // Closes and releases every recordset this writer opened; never throws.
  void Close() noexcept;

  // The table a line goes to, or -1 when no table takes its routing piece's value. The routing
  // piece must be present.
  int Route(const Pieces& pieces) const;
  // AddNew on the table's recordset, the fields in map order, Update. Throws what the engine
  // throws, or NumberOverflow.
  void Store(int table, const Pieces& pieces);

  // The map entry being assigned when Store failed (or -1), and field names for reports.
  int FailedRule() const { return currentRule_; }
  std::string FieldName(int table, int rule) const;
  int RuleOfField(const std::string& name) const;  // -1 when none
  int RuleOfPiece(int piece) const;                // -1 when none

 private:
  void Assign(dao::Field& field, const FieldRule& rule, const Pieces& pieces);

  Global& g_;
  const ImportStepParams& params_;
  std::vector<std::vector<dao::Field*>> fields_;  // per table, per rule
  int currentRule_ = -1;
  std::string scratch_;  // converted text, reused from line to line
};

}  // namespace pylorak
