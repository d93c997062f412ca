/*
 * Turns the pieces of an import line into field values by the step's map and puts them in the
 * table the line routes to. Open fills fields_ with resolved field pointers, which Store and
 * MakePreparers read, so it has to run first. Convert yields one value per map entry, in map
 * order, and AssignConverted takes them by the same index. Store assigns into a live recordset and
 * PrepareRow into a row preparer, both through AssignConverted, so the two paths follow the same
 * rules.
 */
#include "import/step_row_writer.h"

#include "import/leading_number.h"
#include "platform/letter_case.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace pylorak {
namespace {

// A column of a row being prepared, assigned as a recordset field is.
class PreparerField {
 public:
  PreparerField(dao::RowPreparer& preparer, int column) : preparer_(preparer), column_(column) {}
  void SetText(std::string_view text) { preparer_.SetText(column_, text); }
  void AppendChunk(std::string_view text) { preparer_.AppendChunk(column_, text); }
  // Stores the value rather than rebinding, so AssignConverted can write field = value for this
  // type and dao::Field alike.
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
void AssignConverted(Field& field, const FieldRule& rule, const dao::ConvertedField& value) {
  switch (rule.conversion) {
    case Conversion::Text:
    case Conversion::Date: field.SetText(value.text); break;
    case Conversion::Number:
      // Convert only marks the overflow; throwing here lets Store leave the entry in currentRule_,
      // while PrepareRow turns it into a plain refusal.
      if (value.failed) throw NumberOverflow{};
      field = dao::Value(value.number);
      break;
    case Conversion::Memo:
      field.SetText({});
      field.AppendChunk(value.text);
      break;
    case Conversion::EngineText:
    case Conversion::Rest:
      if (value.null) {
        field = dao::Value::Null();
      } else {
        field.SetText(value.text);
      }
      break;
  }
}

// The line's text from the start of piece `first` to its end: the pieces from there on joined
// by the separators between them (pieces are views into one line, in order).
std::string_view PiecesFrom(const PieceView& pieces, int first) {
  // PieceView counts from 1, so pieces[pieces.count] is the last piece; first must lie within that
  // range.
  const std::string_view from = pieces[first];
  const std::string_view last = pieces[pieces.count];
  return {from.data(), static_cast<std::size_t>(last.data() + last.size() - from.data())};
}

}  // namespace

void StepRowWriter::Open() {
  fields_.assign(params_.layouts.size(), {});
  for (const TargetTable& table : params_.tables) {
    auto& recordset = g_.*table.recordset;
    recordset = g_.TheDatabase->OpenRecordset(table.table, dao::dbOpenTable);
    for (std::size_t layout = 0; layout < params_.layouts.size(); ++layout) {
      std::vector<dao::Field*> resolved;
      resolved.reserve(params_.layouts[layout].fields.size());
      for (const FieldRule& rule : params_.layouts[layout].fields) {
        resolved.push_back(&recordset->Fields(std::string(rule.field) + std::string(table.suffix)));
      }
      // Tables are the outer loop, so each layout's list grows in table order and
      // fields_[layout][table] finds the right pointers.
      fields_[layout].push_back(std::move(resolved));
    }
  }
}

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
  // The pointers refer to fields of the recordsets just released.
  fields_.clear();
}

int RouteOf(const ImportStepParams& params, const PieceView& pieces) {
  if (params.routePiece == 0) return 0;
  const std::string_view value = txt::TrimSpaces(pieces[params.routePiece]);
  int other = -1;
  for (std::size_t i = 0; i < params.tables.size(); ++i) {
    const TargetTable& table = params.tables[i];
    // The search goes on past a table that takes other values, so an exact match wins wherever it
    // stands: with such a table at 0 and routeValue A at 1, A gives 1 and B gives 0.
    if (table.takesOtherValues) {
      other = static_cast<int>(i);
    } else if (value == table.routeValue) {
      return static_cast<int>(i);
    }
  }
  return other;
}

std::vector<StepTablePreparer> StepRowWriter::MakePreparers() const {
  std::vector<StepTablePreparer> preparers;
  try {
    for (std::size_t t = 0; t < params_.tables.size(); ++t) {
      StepTablePreparer& p = preparers.emplace_back();
      p.preparer = (g_.*params_.tables[t].recordset)->MakeRowPreparer();
      for (const auto& layoutFields : fields_) {
        std::vector<int>& columns = p.columns.emplace_back();
        // Column numbers are kept instead of field pointers, so a converter can prepare rows
        // without touching the recordsets.
        for (const dao::Field* field : layoutFields[t]) columns.push_back(field->OrdinalPosition());
      }
    }
  } catch (const dao::EngineError&) {
    // All or nothing: PrepareRow indexes the list by table number, so it needs an entry for each
    // table.
    return {};
  }
  return preparers;
}

void StepLineConverter::UsePreparers(std::vector<StepTablePreparer> preparers) {
  if (preparers_.empty()) preparers_ = std::move(preparers);
}

// fields must hold one value per entry of the layout's map, so a line for which Convert gave none
// must not come here.
bool StepLineConverter::PrepareRow(const PieceView& pieces, const dao::ConvertedField* fields,
                                   dao::PreparedRow& row) {
  // RouteOf reads the routing piece without checking that the line has it, hence the count test
  // first.
  if (preparers_.empty() || params_.routePiece > pieces.count) return false;
  const int table = RouteOf(params_, pieces);
  if (table < 0) return false;
  StepTablePreparer& p = preparers_[static_cast<std::size_t>(table)];
  const std::size_t layout = LayoutOfLine(params_, pieces.count);
  const std::span<const FieldRule> rules = params_.layouts[layout].fields;
  const std::vector<int>& columns = p.columns[layout];
  try {
    p.preparer->AddNew();
    for (std::size_t i = 0; i < rules.size(); ++i) {
      PreparerField field(*p.preparer, columns[i]);
      AssignConverted(field, rules[i], fields[i]);
    }
    p.preparer->Finish(row);
    return true;
  } catch (...) {
    return false;  // refused: stored the usual way, which reports why
  }
}

// Works on a plain array counted from 0, unlike PieceView. With 3 pieces described and no layout
// of 5, a|b|c|d|e becomes a, b and c|d|e, and 3 is returned.
int StepLineConverter::FitPieces(std::string_view* pieces, int count) {
  const int described = params_.layouts[0].pieces;
  if (count <= described || params_.layouts[LayoutOfLine(params_, count)].pieces == count) return count;
  const std::string_view last = pieces[count - 1];
  std::string_view& joined = pieces[described - 1];
  joined =
      std::string_view(joined.data(), static_cast<std::size_t>(last.data() + last.size() - joined.data()));
  return described;
}

// A converted text can be a view of the line or of the arena, so both must stay unchanged while
// out is in use.
void StepLineConverter::Convert(const PieceView& pieces, dao::TextArena& arena,
                                std::vector<dao::ConvertedField>& out) {
  const ExportLayout& layout = params_.layouts[LayoutOfLine(params_, pieces.count)];
  if (pieces.count < layout.pieces) return;
  for (const FieldRule& rule : layout.fields) {
    const std::string_view piece = pieces[rule.piece];
    // Added before the conversion, so a failed number still takes its place and later indexes stay
    // in line with the map.
    dao::ConvertedField& f = out.emplace_back();
    switch (rule.conversion) {
      case Conversion::Text:
        f.text = txt::TrimSpaces(piece);
        if (rule.lowerCase) {
          LowerCaseInto(f.text, scratch_);
          // scratch_ is overwritten by later fields, so the result is kept in the arena.
          f.text = arena.Copy(scratch_);
        }
        if (rule.cutTo > 0) f.text = txt::FirstChars(f.text, rule.cutTo);
        break;
      case Conversion::Number: {
        double value = 0;
        if (!LeadingNumber(piece, value)) {
          f.failed = true;
          break;
        }
        if (rule.sign != SignRule::None) {
          const bool isLetter = txt::TrimSpaces(pieces[rule.signPiece]) == rule.signLetter;
          // NegateOnLetter flips the sign when the letter is there, the other rule when it is not:
          // with signLetter D and 12.5, a D gives -12.5 under the first and 12.5 under the second.
          const bool negate = rule.sign == SignRule::NegateOnLetter ? isLetter : !isLetter;
          // Zero is left alone, as negating it would give -0.0.
          if (negate && value != 0) value = -value;
        }
        f.number = value;
        break;
      }
      case Conversion::Date:
        ConvertDate(piece, scratch_);
        f.text = arena.Copy(scratch_);
        break;
      case Conversion::Memo: f.text = txt::TrimSpaces(piece); break;
      case Conversion::EngineText:
        // The engine converts the text for its numeric field; an empty piece stores Null (no
        // number was given, and the field is not required).
        f.text = txt::TrimSpaces(piece);
        f.null = f.text.empty();
        break;
      case Conversion::Rest:
        f.text = PiecesFrom(pieces, rule.piece);
        // Null also when only separators are left: || gives Null, while |x| is kept whole,
        // separators included.
        f.null = f.text.find_first_not_of('|') == std::string_view::npos;
        break;
    }
  }
}

// table must be a real index; the -1 of RouteOf has to be dealt with before this call.
dao::Recordset& StepRowWriter::Table(int table) const {
  return *(g_.*params_.tables[static_cast<std::size_t>(table)].recordset);
}

void StepRowWriter::Store(int table, const PieceView& pieces, const dao::ConvertedField* fields) {
  dao::Recordset& recordset = Table(table);
  // Null during AddNew and Update, so a failure there is not pinned on a field; an exception from
  // an assignment leaves its entry set for FailedRule.
  currentRule_ = nullptr;
  const std::size_t layout = LayoutOfLine(params_, pieces.count);
  const std::span<const FieldRule> rules = params_.layouts[layout].fields;
  if (fields == nullptr) {
    arena_.Clear();
    converted_.clear();
    converter_.Convert(pieces, arena_, converted_);
    // Lines too short for the map are refused before Store; the missing pieces read as empty.
    converted_.resize(rules.size());
    fields = converted_.data();
  }
  const auto& targets = fields_[layout][static_cast<std::size_t>(table)];
  recordset.AddNew();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    currentRule_ = &rules[i];
    AssignConverted(*targets[i], rules[i], fields[i]);
  }
  currentRule_ = nullptr;
  recordset.Update();
}

std::string StepRowWriter::FieldName(int table, const FieldRule* rule) const {
  if (rule == nullptr) return "";
  // A line without a table (-1) is reported with the first table's suffix.
  const std::size_t t = table < 0 ? 0 : static_cast<std::size_t>(table);
  return std::string(rule->field) + std::string(params_.tables[t].suffix);
}

const FieldRule* StepRowWriter::RuleOfField(std::size_t layout, const std::string& name) const {
  for (std::size_t t = 0; t < params_.tables.size(); ++t) {
    for (const FieldRule& rule : params_.layouts[layout].fields) {
      if (EqualsIgnoringCase(FieldName(static_cast<int>(t), &rule), name)) return &rule;
    }
  }
  return nullptr;
}

}  // namespace pylorak
