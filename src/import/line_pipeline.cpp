#include "import/line_pipeline.h"

#include <utility>

#include "common/cp1252.h"

namespace pylorak {

LinePipeline::LinePipeline(const std::string& path, const std::string& heading, int pieceLimit,
                           std::size_t blockSize)
    : reader_(path, heading, blockSize), pieceLimit_(pieceLimit), fileSize_(reader_.FileSize()) {
  // Every batch exists from the start: the reading thread never allocates one, so it can always
  // hand over what it read before a failure.
  for (std::size_t i = 0; i < kQueueDepth; ++i) free_.push_back(std::make_unique<Batch>());
  thread_ = std::thread([this] { Read(); });
}

LinePipeline::~LinePipeline() { Close(); }

void LinePipeline::Close() noexcept {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  reader_.Close();
}

std::unique_ptr<LinePipeline::Batch> LinePipeline::TakeFree() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopping_ || !free_.empty(); });
  if (stopping_) return nullptr;
  auto batch = std::move(free_.back());
  free_.pop_back();
  return batch;
}

void LinePipeline::Publish(std::unique_ptr<Batch> batch) {
  {
    std::lock_guard lock(mutex_);
    full_.push_back(std::move(batch));
  }
  changed_.notify_all();
}

void LinePipeline::Read() {
  std::unique_ptr<Batch> batch;
  std::exception_ptr error;
  try {
    Pieces scratch;
    std::string_view raw;
    bool more = true;
    while (more) {
      batch = TakeFree();
      if (!batch) break;
      while (batch->lines.size() < kBatchLines && batch->text.size() < kBatchBytes) {
        more = reader_.Next(raw);
        if (!more) break;
        Prepare(raw, *batch, scratch);
      }
      Publish(std::move(batch));
    }
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  // The lines read before a failure come first.
  if (batch) full_.push_back(std::move(batch));
  error_ = error;
  readDone_ = true;
  changed_.notify_all();
}

void LinePipeline::Prepare(std::string_view raw, Batch& batch, Pieces& scratch) {
  // Trimming works on the code page bytes (a space is one byte there and in UTF-8).
  const std::string_view trimmed = StripSpaces(raw);
  Batch::Line line{reader_.LineNumber(), trimmed.size(), batch.text.size(), 0,
                   batch.pieces.size(), 0};
  AppendCp1252AsUtf8(trimmed, batch.text);
  line.textSize = batch.text.size() - line.textBegin;
  if (line.textSize > 0) {
    const std::string_view text(batch.text.data() + line.textBegin, line.textSize);
    SplitPieces(text, pieceLimit_, scratch);
    for (int i = 0; i < scratch.count; ++i) {
      const std::string_view piece = scratch.piece[static_cast<std::size_t>(i)];
      batch.pieces.emplace_back(static_cast<std::size_t>(piece.data() - text.data()), piece.size());
    }
    line.pieceCount = scratch.count;
  }
  batch.lines.push_back(line);
}

bool LinePipeline::Next(PreparedLine& out) {
  while (!current_ || next_ == current_->lines.size()) {
    if (finished_) return false;
    if (current_) current_->Clear();
    std::unique_lock lock(mutex_);
    if (current_) {
      free_.push_back(std::move(current_));
      changed_.notify_all();
    }
    changed_.wait(lock, [this] { return !full_.empty() || readDone_; });
    if (full_.empty()) {
      finished_ = true;
      if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
      return false;
    }
    current_ = std::move(full_.front());
    full_.pop_front();
    next_ = 0;
  }
  const Batch::Line& line = current_->lines[next_++];
  const char* base = current_->text.data() + line.textBegin;
  out.number = line.number;
  out.trimmedBytes = line.trimmedBytes;
  out.text = std::string_view(base, line.textSize);
  out.pieces.count = line.pieceCount;
  for (int i = 0; i < line.pieceCount; ++i) {
    const auto& [offset, size] = current_->pieces[line.firstPiece + static_cast<std::size_t>(i)];
    out.pieces.piece[static_cast<std::size_t>(i)] = std::string_view(base + offset, size);
  }
  lineNumber_ = line.number;
  return true;
}

}  // namespace pylorak
