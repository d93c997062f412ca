/*
 * Moves records from a source towards tables in stages that share a fixed set of reused batches.
 * Fill copies raw records into a batch, Prepare turns one part of it into views, fields and
 * perhaps an encoded row, and Next hands the results out in source order. Join, Joined, Commit and
 * Rollback track the open transaction by a count of its records, where 0 means none is open.
 */
#include "engine/bulk_append.h"

#include <algorithm>
#include <cstring>

namespace dao {

std::string_view TextArena::Copy(std::string_view text) {
  if (text.empty()) return {};
  // A text is never split, so a chunk without room for all of it is passed over and its rest stays
  // unused until Clear: with 536 of 65536 bytes left, a text of 1000 goes to the next chunk.
  while (current_ < chunks_.size() && chunks_[current_].capacity - at_ < text.size()) {
    ++current_;
    at_ = 0;
  }
  if (current_ == chunks_.size()) {
    const std::size_t capacity = std::max(kChunkSize, text.size());
    chunks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity});
  }
  char* to = chunks_[current_].bytes.get() + at_;
  std::memcpy(to, text.data(), text.size());
  at_ += text.size();
  used_ += text.size();
  return {to, text.size()};
}

void TextArena::Clear() {
  current_ = 0;
  at_ = 0;
  used_ = 0;
}

// The same slot comes back until Prepare advances rowCount, so a row drafted but not kept is
// reused by the next record.
PreparedRow& RecordDraft::Row() {
  if (part_.rowCount == part_.rows.size()) part_.rows.emplace_back();
  return part_.rows[part_.rowCount];
}

BulkAppend::BulkAppend(DBEngine& engine, RecordSource& source, std::vector<RecordPreparer*> preparers,
                       std::size_t recordsPerTransaction)
    : engine_(engine),
      source_(source),
      preparers_(std::move(preparers)),
      recordsPerTransaction_(std::max<std::size_t>(recordsPerTransaction, 1)),
      batches_(2 + 2 * std::max<std::size_t>(preparers_.size(), 1)) {}

BulkAppend::~BulkAppend() { Close(); }

void BulkAppend::Close() noexcept {
  finished_ = true;
  current_ = nullptr;
  if (ahead_) ahead_->Close();
  Rollback();
}

void BulkAppend::Rollback() noexcept {
  if (inTransaction_ == 0) return;
  // Zeroed first, so a rollback that throws is not tried again by Close.
  inTransaction_ = 0;
  try {
    if (engine_.InTransaction()) engine_.Rollback();
  } catch (...) {
    // The transaction's rows are gone either way: the database drops what was not committed.
  }
}

bool BulkAppend::Fill(std::size_t b) {
  Batch& batch = batches_[b];
  batch.raw.Clear();
  batch.records.clear();
  for (RecordStore& part : batch.parts) part.Clear();
  std::string_view bytes;
  std::int64_t number = 0;
  // Both limits are checked before a read, so the last record may carry the batch past
  // kBatchBytes. The record limit also bounds a run of empty records, which add no bytes.
  while (batch.records.size() < kBatchRecords && batch.raw.Size() < kBatchBytes) {
    if (!source_.Read(bytes, number)) return false;
    batch.records.push_back({number, batch.raw.Copy(bytes)});
  }
  return true;
}

void BulkAppend::Prepare(std::size_t b, std::size_t p, std::size_t worker) {
  Batch& batch = batches_[b];
  RecordStore& part = batch.parts[p];
  RecordPreparer* preparer = preparers_.empty() ? nullptr : preparers_[worker];
  // Ten records split as [0,2), [2,5), [5,7) and [7,10); a lone record lands in the last part and
  // leaves the others empty.
  const auto [first, last] = batch.PartRecords(p);
  for (std::size_t i = first; i < last; ++i) {
    const Batch::Raw& raw = batch.records[i];
    RecordDraft draft(part);
    draft.SetText(raw.bytes, raw.bytes.size());
    if (preparer != nullptr) preparer->Prepare(raw.bytes, draft);
    // Reached only once the preparer has returned: a record whose preparing threw is not stored,
    // and Next raises the failure after the ones before it.
    RecordStore::Record record{raw.number,
                               draft.sourceBytes_,
                               draft.text_,
                               draft.firstPiece_,
                               part.pieces.size() - draft.firstPiece_,
                               draft.firstField_,
                               part.fields.size() - draft.firstField_,
                               RecordStore::kNoRow};
    if (draft.rowKept_) record.row = part.rowCount++;
    part.records.push_back(record);
  }
}

bool BulkAppend::Next(BulkRecord& out) {
  if (!ahead_ && !finished_) {
    ahead_.emplace(static_cast<AheadWork&>(*this), batches_.size(),
                   std::max<std::size_t>(preparers_.size(), 1), kPartsPerBatch);
  }
  // A loop, because several parts in a row can be empty.
  while (!current_ || next_ == current_->parts[part_].records.size()) {
    if (finished_) return false;
    if (current_) {
      if (const std::exception_ptr failure = ahead_->PartFailure(part_)) {
        // The part's preparing stopped here: what stopped it comes after its records.
        finished_ = true;
        std::rethrow_exception(failure);
      }
      if (++part_ < kPartsPerBatch) {
        next_ = 0;
        continue;
      }
      current_ = nullptr;
    }
    std::size_t b = 0;
    try {
      if (!ahead_->Next(b)) {
        finished_ = true;
        return false;
      }
    } catch (...) {
      finished_ = true;
      throw;
    }
    current_ = &batches_[b];
    part_ = 0;
    next_ = 0;
  }
  // The records were prepared on other cores: some records ahead, each record's text and its
  // row's buffers start to load here, and further ahead the row itself (which says where its
  // buffers are).
  RecordStore& part = current_->parts[part_];
  // With kLoadAhead at 8, handing out record 0 loads the row object of record 16 and the text and
  // row buffers of record 8. The bounds checks keep this within the part.
  const std::vector<RecordStore::Record>& records = part.records;
  if (next_ + 2 * kLoadAhead < records.size() && records[next_ + 2 * kLoadAhead].row != RecordStore::kNoRow) {
    LoadRowSoon(part.rows[records[next_ + 2 * kLoadAhead].row]);
  }
  if (next_ + kLoadAhead < records.size()) {
    const RecordStore::Record& ahead = records[next_ + kLoadAhead];
    LoadTextSoon(ahead.text);
    if (ahead.row != RecordStore::kNoRow) LoadRowBuffersSoon(part.rows[ahead.row]);
  }
  const RecordStore::Record& record = records[next_++];
  out.number = record.number;
  out.sourceBytes = record.sourceBytes;
  out.text = record.text;
  out.pieces = std::span<const std::string_view>(part.pieces).subspan(record.firstPiece, record.pieceCount);
  out.fields = std::span<const ConvertedField>(part.fields).subspan(record.firstField, record.fieldCount);
  out.row = record.row != RecordStore::kNoRow ? &part.rows[record.row] : nullptr;
  number_ = record.number;
  return true;
}

void BulkAppend::Join() {
  if (inTransaction_ == 0) engine_.BeginTrans();
  // Counted before the append, so that a failure in it finds a nonzero count and rolls back.
  ++inTransaction_;
}

// A last transaction that is not full stays open until the caller calls Commit; Close would roll
// it back.
void BulkAppend::Joined() {
  // The engine may encode a row only at the commit (a long memo is refused there): a failure
  // of the commit is the failure of the record's own append.
  if (inTransaction_ == recordsPerTransaction_) Commit();
}

void BulkAppend::Commit() {
  if (inTransaction_ == 0) return;
  engine_.CommitTrans();
  // Reset only after CommitTrans returns: if it throws, the count stays and the Rollback in Append
  // still acts.
  inTransaction_ = 0;
}

}  // namespace dao
