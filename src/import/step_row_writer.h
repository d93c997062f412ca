// Writes the rows of one import step from its piece-to-field map (import_step_table.h): opens
// the step's table recordsets into their globals, resolves every field once, routes each line
// to its table and assigns the converted pieces. The caller owns the transaction around Store.
// Converting the pieces (StepLineConverter) touches nothing but the line and the map, so the
// engine's bulk append does it ahead of storing (see line_preparer.h).
//
// The recordsets belong to the Global (one member per table); Close closes and releases them.
// Field references stay valid while the recordsets are open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/global.h"
#include "import/import_step_table.h"
#include "import/line_preparer.h"
#include "import/piece_text.h"

namespace pylorak {

// A number piece beyond the range of a double.
struct NumberOverflow {};

// The table a line goes to, or -1 when no table takes its routing piece's value. The routing
// piece must be present.
int RouteOf(const ImportStepParams& params, const PieceView& pieces);

// How new rows of one of the step's tables are prepared away from its recordset: the table's
// preparer, and the column number of each map entry's field, per layout of the file.
struct StepTablePreparer {
  std::unique_ptr<dao::RowPreparer> preparer;
  std::vector<std::vector<int>> columns;  // [layout][map entry]
};

// The pieces of a line converted by the map of the line's layout (LayoutOfLine), one field per
// map entry: Text, Date, Memo, EngineText and Rest give text (EngineText and Rest: null when
// empty), Number gives number, or failed when it lies beyond the range of a double. A line with
// fewer pieces than its layout takes gets no fields (it is not stored).
//
// FitPieces first gives a line that fits no layout of its file the pieces of the described one:
// the pieces beyond its last are joined back into it, separators and all.
//
// Once it has the step's table preparers (UsePreparers), PrepareRow also assigns the fields as
// StepRowWriter would and encodes the row for the line's table. A line whose fields a table
// refuses is left unprepared: storing it the usual way reports the refusal.
class StepLineConverter final : public LineConverter {
 public:
  explicit StepLineConverter(const ImportStepParams& params) : params_(params) {}
  int FitPieces(std::string_view* pieces, int count) override;
  void Convert(const PieceView& pieces, dao::TextArena& arena,
               std::vector<dao::ConvertedField>& out) override;
  bool PrepareRow(const PieceView& pieces, const dao::ConvertedField* fields, dao::PreparedRow& row) override;
  // One per table of the step, in order. Called at most once, before the lines are read (the
  // bulk append reads from its first Next on); without it no row is prepared.
  void UsePreparers(std::vector<StepTablePreparer> preparers);

 private:
  const ImportStepParams& params_;
  std::string scratch_;
  std::vector<StepTablePreparer> preparers_;  // none: rows are not prepared
};

class StepRowWriter {
 public:
  StepRowWriter(Global& g, const ImportStepParams& params) : g_(g), params_(params), converter_(params) {}

  // Opens the step's recordsets on TheDatabase, in the order of the step's tables.
  void Open();
  // Closes and releases every recordset this writer opened; never throws.
  void Close() noexcept;

  int Route(const PieceView& pieces) const { return RouteOf(params_, pieces); }
  // Preparers of the step's tables for a preparing thread (after Open); none when a table
  // cannot give one (its rows are then stored the usual way, which reports why).
  std::vector<StepTablePreparer> MakePreparers() const;
  // The recordset of the step's table number table.
  dao::Recordset& Table(int table) const;
  // AddNew on the table's recordset, the fields of the line's layout in map order, Update.
  // pieces are fitted to a layout (StepLineConverter::FitPieces). fields are the line's
  // StepLineConverter fields (converted here when null). Throws what the engine throws, or
  // NumberOverflow.
  void Store(int table, const PieceView& pieces, const dao::ConvertedField* fields = nullptr);

  // The map entry being assigned when Store failed (or null), and field names for reports.
  const FieldRule* FailedRule() const { return currentRule_; }
  std::string FieldName(int table, const FieldRule* rule) const;  // "" for no rule
  // The entry of the layout's map whose field (with the table's suffix) is name; null when none.
  const FieldRule* RuleOfField(std::size_t layout, const std::string& name) const;

 private:
  Global& g_;
  const ImportStepParams& params_;
  std::vector<std::vector<std::vector<dao::Field*>>> fields_;  // [layout][table][map entry]
  const FieldRule* currentRule_ = nullptr;
  StepLineConverter converter_;  // for lines handed to Store unconverted
  dao::TextArena arena_;
  std::vector<dao::ConvertedField> converted_;
};

}  // namespace pylorak
