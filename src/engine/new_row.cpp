/*
 * Converts assigned fields into one slot per column, setting a slot's flag only after its
 * conversion returns. Clearing resets just the flags, so stale values remain and must be read
 * through them.
 */
#include "engine/new_row.h"

namespace dao {

// values_ and assigned_ are sized from the member targets_, not the moved-from parameter, so
// targets_ must stay declared before them.
NewRow::NewRow(std::vector<ColumnTarget> targets, std::vector<std::string> names)
    : targets_(std::move(targets)),
      names_(std::move(names)),
      values_(targets_.size()),
      assigned_(targets_.size(), 0) {}

void NewRow::Clear() { assigned_.assign(assigned_.size(), 0); }

void NewRow::Set(std::size_t i, const Value& v) {
  ConvertForColumn(v, targets_[i], names_[i], values_[i]);
  assigned_[i] = 1;
}

void NewRow::SetText(std::size_t i, std::string_view text) {
  ConvertTextForColumn(text, targets_[i], names_[i], values_[i]);
  assigned_[i] = 1;
}

// A row's first chunk replaces whatever the slot kept from an earlier row; later ones append.
void NewRow::AppendChunk(std::size_t i, std::string_view text) {
  if (targets_[i].type != jet::ColumnType::Memo && targets_[i].type != jet::ColumnType::Ole) {
    ThrowError(kErrInvalidFieldType, ErrorText(kErrInvalidFieldType), {.field = names_[i]});
  }
  // In place: the slot keeps its storage from row to row.
  if (!assigned_[i] || !values_[i].IsText())
    values_[i].SetText(text);
  else
    values_[i].AppendText(text);
  assigned_[i] = 1;
}

}  // namespace dao
