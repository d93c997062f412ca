#include "import/line_pipeline.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/cp1252.h"

namespace pylorak {

std::string_view TextArena::Copy(std::string_view text) {
  if (text.empty()) return {};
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

LinePipeline::LinePipeline(const std::string& path, const std::string& heading, int pieceLimit,
                           std::size_t blockSize, LineConverter* converter)
    : reader_(path, heading, blockSize), pieceLimit_(pieceLimit), converter_(converter),
      fileSize_(reader_.FileSize()) {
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
    std::string utf8;
    std::string_view raw;
    bool more = true;
    while (more) {
      batch = TakeFree();
      if (!batch) break;
      while (batch->lines.size() < kBatchLines && batch->text.Size() < kBatchBytes) {
        more = reader_.Next(raw);
        if (!more) break;
        Prepare(raw, *batch, scratch, utf8);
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

void LinePipeline::Prepare(std::string_view raw, Batch& batch, Pieces& scratch, std::string& utf8) {
  // Trimming works on the code page bytes (a space is one byte there and in UTF-8).
  const std::string_view trimmed = StripSpaces(raw);
  utf8.clear();
  AppendCp1252AsUtf8(trimmed, utf8);
  Batch::Line line{reader_.LineNumber(), trimmed.size(), batch.text.Copy(utf8),
                   batch.pieces.size(), 0, batch.fields.size(), 0};
  if (!line.text.empty()) {
    SplitPieces(line.text, pieceLimit_, scratch);
    batch.pieces.insert(batch.pieces.end(), scratch.piece.begin(), scratch.piece.begin() + scratch.count);
    line.pieceCount = scratch.count;
    if (converter_ != nullptr) {
      converter_->Convert(PieceView(batch.pieces.data() + line.firstPiece, line.pieceCount), batch.text,
                          batch.fields);
      line.fieldCount = batch.fields.size() - line.firstField;
    }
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
  out.number = line.number;
  out.trimmedBytes = line.trimmedBytes;
  out.text = line.text;
  out.pieces = PieceView(current_->pieces.data() + line.firstPiece, line.pieceCount);
  out.fields = line.fieldCount > 0 ? current_->fields.data() + line.firstField : nullptr;
  lineNumber_ = line.number;
  return true;
}

}  // namespace pylorak
