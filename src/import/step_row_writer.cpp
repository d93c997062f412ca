/*
 * Turns the pieces of a line into a row of one of the step's tables, as the step's field rules
 * direct. Convert works out the values without touching a recordset; then PrepareRow builds a row
 * from them for Store to add, or Store assigns them to the open recordset's fields itself. Both
 * ways assign through the same template, so the rules cannot drift apart. Open must come before
 * MakePreparers and Store, which use the recordsets it puts in the shared Global.
 */
#include "import/step_row_writer.h"

#include "platform/letter_case.h"
#include "import/leading_number.h"

namespace pylorak {
namespace {

// A column of a row being prepared, assigned as a recordset field is.
class PreparerField {
 public:
  PreparerField(dao::RowPreparer& preparer, int column) : preparer_(preparer), column_(column) {}
  void SetText(std::string_view text) { preparer_.SetText(column_, text); }
  void AppendChunk(std::string_view text) { preparer_.AppendChunk(column_, text); }
  PreparerField& operator=(const dao::Value& v) {
    preparer_.SetValue(column_, v);
    return *this;
  }

 private:
  dao::RowPreparer& preparer_;
  int column_;
};

// Assigns one converted piece to its field (a dao::Field or a PreparerField) by its rule.
template <class Field>
void AssignConverted(Field& field, const FieldRule& rule, const ConvertedField& value) {
  switch (rule.conversion) {
    case Conversion::Text:
    case Conversion::Date:
      field.SetText(value.text);
      break;
    case Conversion::Number:
      // A failed number is raised here and not in Convert, so that Store has already noted the
      // rule at fault in currentRule_.
      if (value.failed) throw NumberOverflow{};
      field = dao::Value(value.number);
      break;
    case Conversion::Memo:
      // Emptying the field first makes the chunk its whole value.
      field.SetText({});
      field.AppendChunk(value.text);
      break;
    case Conversion::EngineText:
      if (value.null) {
        field = dao::Value::Null();
      } else {
        field.SetText(value.text);
      }
      break;
  }
}

}  // namespace

// Builds fields_ parallel to the tables and, within each, to the rules, so one rule index serves
// both the rule and its field.
void StepRowWriter::Open() {
  fields_.clear();
  for (const TargetTable& table : params_.tables) {
    auto& recordset = g_.*table.recordset;
    recordset = g_.TheDatabase->OpenRecordset(table.table, dao::dbOpenTable);
    std::vector<dao::Field*> resolved;
    resolved.reserve(params_.fields.size());
    for (const FieldRule& rule : params_.fields) {
      resolved.push_back(&recordset->Fields(std::string(rule.field) + std::string(table.suffix)));
    }
    fields_.push_back(std::move(resolved));
  }
}

// Also serves after an Open that failed partway: tables without a recordset are skipped.
void StepRowWriter::Close() noexcept {
  for (const TargetTable& table : params_.tables) {
    auto& recordset = g_.*table.recordset;
    if (recordset) {
      try {
        recordset->Close();
      } catch (...) {
        // Closing is best effort; the recordset is released below either way.
      }
      recordset.reset();
    }
  }
  // The pointers led into the recordsets just released.
  fields_.clear();
}

// Returns the table index, or -1 when no table takes the line. An exact match wins even when the
// table for other values stands earlier in the list.
int RouteOf(const ImportStepParams& params, const PieceView& pieces) {
  if (params.routePiece == 0) return 0;
  const std::string_view value = StripSpaces(pieces[params.routePiece]);
  int other = -1;
  for (std::size_t i = 0; i < params.tables.size(); ++i) {
    const TargetTable& table = params.tables[i];
    if (table.takesOtherValues) {
      other = static_cast<int>(i);
    } else if (value == table.routeValue) {
      return static_cast<int>(i);
    }
  }
  return other;
}

// All or nothing: an engine error for one table yields an empty list, which UsePreparers ignores,
// so rows keep going through the recordset fields.
std::vector<StepTablePreparer> StepRowWriter::MakePreparers() const {
  std::vector<StepTablePreparer> preparers;
  try {
    for (std::size_t t = 0; t < params_.tables.size(); ++t) {
      StepTablePreparer& p = preparers.emplace_back();
      p.preparer = (g_.*params_.tables[t].recordset)->MakeRowPreparer();
      for (const dao::Field* field : fields_[t]) p.columns.push_back(field->OrdinalPosition());
    }
  } catch (const dao::EngineError&) {
    return {};
  }
  return preparers;
}

void StepLineConverter::UsePreparers(std::vector<StepTablePreparer> preparers) {
  if (havePreparers_.load(std::memory_order_relaxed) || preparers.empty()) return;
  preparers_ = std::move(preparers);
  // The release store pairs with the acquire load in PrepareRow: a thread that sees the flag set
  // also sees the filled preparers_. Later calls change nothing, as the list may be in use by
  // then.
  havePreparers_.store(true, std::memory_order_release);
}

// False means that row must not be used. The caller passes one converted field per rule, so a line
// for which Convert added nothing does not qualify.
bool StepLineConverter::PrepareRow(const PieceView& pieces, const ConvertedField* fields,
                                   dao::PreparedRow& row) {
  // A missing route piece would read as empty and could land in the table for other values.
  if (!havePreparers_.load(std::memory_order_acquire) || params_.routePiece > pieces.count) return false;
  const int table = RouteOf(params_, pieces);
  if (table < 0) return false;
  StepTablePreparer& p = preparers_[static_cast<std::size_t>(table)];
  try {
    p.preparer->AddNew();
    for (std::size_t i = 0; i < params_.fields.size(); ++i) {
      PreparerField field(*p.preparer, p.columns[i]);
      AssignConverted(field, params_.fields[i], fields[i]);
    }
    p.preparer->Finish(row);
    return true;
  } catch (...) {
    return false;  // refused: stored the usual way, which reports why
  }
}

// Appends one entry per rule, or none for a line with too few pieces. The texts are views into the
// line or the arena, so both must outlive the entries.
void StepLineConverter::Convert(const PieceView& pieces, TextArena& arena,
                                std::vector<ConvertedField>& out) {
  if (pieces.count < params_.fieldLimit) return;
  for (const FieldRule& rule : params_.fields) {
    const std::string_view piece = pieces[rule.piece];
    ConvertedField& f = out.emplace_back();
    switch (rule.conversion) {
      case Conversion::Text:
        f.text = StripSpaces(piece);
        if (rule.lowerCase) {
          LowerCaseInto(f.text, scratch_);
          // The next rule may overwrite scratch_, so the view needs a copy that stays.
          f.text = arena.Copy(scratch_);
        }
        if (rule.cutTo > 0) f.text = FirstChars(f.text, rule.cutTo);
        break;
      case Conversion::Number: {
        double value = 0;
        if (!LeadingNumber(piece, value)) {
          f.failed = true;
          break;
        }
        if (rule.sign != SignRule::None) {
          const bool isLetter = StripSpaces(pieces[rule.signPiece]) == rule.signLetter;
          const bool negate = rule.sign == SignRule::NegateOnLetter ? isLetter : !isLetter;
          // With signLetter S, 12.5 beside an S becomes -12.5 under NegateOnLetter and stays 12.5
          // under the opposite rule. Zero is left alone to avoid a negative zero.
          if (negate && value != 0) value = -value;
        }
        f.number = value;
        break;
      }
      case Conversion::Date:
        // 03/15/2024 becomes 20240315.
        ConvertDate(piece, scratch_);
        f.text = arena.Copy(scratch_);
        break;
      case Conversion::Memo:
        f.text = StripSpaces(piece);
        break;
      case Conversion::EngineText:
        // The engine converts the text for its numeric field; an empty piece stores Null (no
        // number was given, and the field is not required).
        f.text = StripSpaces(piece);
        f.null = f.text.empty();
        break;
    }
  }
}

// Takes the row in its most finished form: a prepared row, else converted fields, else the pieces,
// converted here.
void StepRowWriter::Store(int table, const PieceView& pieces, const ConvertedField* fields,
                          dao::PreparedRow* prepared) {
  auto& recordset = g_.*params_.tables[static_cast<std::size_t>(table)].recordset;
  // currentRule_ names the field being assigned if an exception leaves this method; -1 means the
  // failure belongs to no single field.
  currentRule_ = -1;
  if (prepared != nullptr) {
    recordset->AddPreparedRow(*prepared);
    return;
  }
  if (fields == nullptr) {
    arena_.Clear();
    converted_.clear();
    converter_.Convert(pieces, arena_, converted_);
    // Lines too short for the map are refused before Store; the missing pieces read as empty.
    converted_.resize(params_.fields.size());
    fields = converted_.data();
  }
  const auto& targets = fields_[static_cast<std::size_t>(table)];
  recordset->AddNew();
  for (std::size_t i = 0; i < params_.fields.size(); ++i) {
    currentRule_ = static_cast<int>(i);
    AssignConverted(*targets[i], params_.fields[i], fields[i]);
  }
  currentRule_ = -1;
  recordset->Update();
}

// A negative table, as when no route was found, takes the first table's suffix.
std::string StepRowWriter::FieldName(int table, int rule) const {
  if (rule < 0 || rule >= static_cast<int>(params_.fields.size())) return "";
  const std::size_t t = table < 0 ? 0 : static_cast<std::size_t>(table);
  return std::string(params_.fields[static_cast<std::size_t>(rule)].field) +
         std::string(params_.tables[t].suffix);
}

// When several rules read the same piece, the first one is returned.
int StepRowWriter::RuleOfPiece(int piece) const {
  for (std::size_t i = 0; i < params_.fields.size(); ++i) {
    if (params_.fields[i].piece == piece) return static_cast<int>(i);
  }
  return -1;
}

// Tries the name with each table's suffix; the result tells the rule but not the table.
int StepRowWriter::RuleOfField(const std::string& name) const {
  for (std::size_t t = 0; t < params_.tables.size(); ++t) {
    for (std::size_t i = 0; i < params_.fields.size(); ++i) {
      if (EqualsIgnoringCase(FieldName(static_cast<int>(t), static_cast<int>(i)), name)) {
        return static_cast<int>(i);
      }
    }
  }
  return -1;
}

}  // namespace pylorak
