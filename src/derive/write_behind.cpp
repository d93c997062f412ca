/*
 * Collects rows into batches on the walk's side and writes each batch on the engine's side. A
 * batch goes from Free through filling, Hand and WriteBatch to Written, which makes the owed
 * yields and empties it for reuse.
 */
#include "derive/write_behind.h"

#include <utility>

namespace pylorak {

WriteBehind::WriteBehind(Write write, Pump& pump, std::string& failedFileNumber)
    : write_(std::move(write)), pump_(pump), failedFileNumber_(failedFileNumber) {
  for (std::size_t b = 0; b < batches_.size(); ++b) batches_[b].rows.reserve(kRowsPerHandOver);
  behind_.emplace(static_cast<dao::BehindWork&>(*this), batches_.size());
}

// The writing ends first, while the batches and the write function it uses still exist.
WriteBehind::~WriteBehind() { behind_.reset(); }

template <class Step>
auto WriteBehind::NamingFailure(Step step) {
  try {
    return step();
  } catch (...) {
    // The file number is set before the rethrow, so whoever catches the failure can already read
    // it.
    failedFileNumber_ = failedAt_;
    throw;
  }
}

void WriteBehind::Hand(Row row) {
  if (filling_ == kNone) filling_ = NamingFailure([this] { return behind_->Free(); });
  batches_[filling_].rows.push_back(std::move(row));
  if (batches_[filling_].rows.size() < kRowsPerHandOver) return;
  HandFilling();
  filling_ = NamingFailure([this] { return behind_->Free(); });
}

void WriteBehind::Drain() {
  HandFilling();
  NamingFailure([this] { behind_->Drain(); });
}

void WriteBehind::HandFilling() {
  if (filling_ == kNone) return;
  const std::size_t batch = std::exchange(filling_, kNone);
  // An empty batch stays the one being filled, so draining twice in a row hands nothing over.
  if (batches_[batch].rows.empty()) {
    batches_[batch].rows.clear();
    filling_ = batch;  // nothing to write: it stays the one being filled
    return;
  }
  NamingFailure([&] { behind_->Hand(batch); });
}

void WriteBehind::WriteBatch(std::size_t b) {
  Batch& batch = batches_[b];
  for (const Row& row : batch.rows) {
    try {
      // Yields are only counted here, because the pump belongs to the walk's side; Written makes
      // them and brings the count back to zero.
      if (write_(row)) ++batch.yields;
    } catch (...) {
      failedAt_ = row.fileNumber;
      throw;
    }
  }
}

void WriteBehind::Written(std::size_t b) {
  Batch& batch = batches_[b];
  for (; batch.yields > 0; --batch.yields) pump_.DoEvents();
  batch.rows.clear();
}

}  // namespace pylorak
