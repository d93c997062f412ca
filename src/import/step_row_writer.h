// Writes the rows of one import step from its piece-to-field map (import_step_table.h): opens
// the step's table recordsets into their globals, resolves every field once, routes each line
// to its table and assigns the converted pieces. The caller owns the transaction around Store.
// Converting the pieces (StepLineConverter) touches nothing but the line and the map, so the
// reading thread does it ahead of storing (see line_pipeline.h).
//
// The recordsets belong to the Global (one member per table); Close closes and releases them.
// Field references stay valid while the recordsets are open.
#pragma once

#include <string>
#include <vector>

#include "common/global.h"
#include "import/import_step_table.h"
#include "import/line_pipeline.h"
#include "import/piece_text.h"

namespace pylorak {

// A number piece beyond the range of a double.
struct NumberOverflow {};

// The pieces of a line converted by the step's map, one field per map entry: Text, Date, Memo
// and EngineText give text (EngineText: null for an empty piece), Number gives number, or
// failed when it lies beyond the range of a double. A line with fewer pieces than the step
// takes gets no fields (it is not stored).
class StepLineConverter final : public LineConverter {
 public:
  explicit StepLineConverter(const ImportStepParams& params) : params_(params) {}
  void Convert(const PieceView& pieces, TextArena& arena, std::vector<ConvertedField>& out) override;

 private:
  const ImportStepParams& params_;
  std::string scratch_;
};

class StepRowWriter {
 public:
  StepRowWriter(Global& g, const ImportStepParams& params)
      : g_(g), params_(params), converter_(params) {}

  // Opens the step's recordsets on TheDatabase, in the order of the step's tables.
  void Open();
  // Closes and releases every recordset this writer opened; never throws.
  void Close() noexcept;

  // The table a line goes to, or -1 when no table takes its routing piece's value. The routing
  // piece must be present.
  int Route(const PieceView& pieces) const;
  // AddNew on the table's recordset, the fields in map order, Update. fields are the line's
  // StepLineConverter fields (converted here when null). Throws what the engine throws, or
  // NumberOverflow.
  void Store(int table, const PieceView& pieces, const ConvertedField* fields = nullptr);

  // The map entry being assigned when Store failed (or -1), and field names for reports.
  int FailedRule() const { return currentRule_; }
  std::string FieldName(int table, int rule) const;
  int RuleOfField(const std::string& name) const;  // -1 when none
  int RuleOfPiece(int piece) const;                // -1 when none

 private:
  void Assign(dao::Field& field, const FieldRule& rule, const ConvertedField& value);

  Global& g_;
  const ImportStepParams& params_;
  std::vector<std::vector<dao::Field*>> fields_;  // per table, per rule
  int currentRule_ = -1;
  StepLineConverter converter_;  // for lines handed to Store unconverted
  TextArena arena_;
  std::vector<ConvertedField> converted_;
};

}  // namespace pylorak
