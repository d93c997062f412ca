#include "import/line_pipeline.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/cp1252.h"
#include "text/trim.h"
#include "text/utf8.h"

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

LinePipeline::LinePipeline(std::unique_ptr<InputStream> stream, const std::string& path,
                           const std::string& heading, int pieceLimit, std::size_t blockSize,
                           std::vector<LineConverter*> converters)
    : reader_(std::move(stream), path, heading, blockSize),
      pieceLimit_(pieceLimit),
      converters_(std::move(converters)),
      fileSize_(reader_.FileSize()) {
  if (converters_.empty()) converters_.push_back(nullptr);
  // One batch being read, two per preparing thread, one being handed out.
  const std::size_t batches = 2 + 2 * converters_.size();
  for (std::size_t i = 0; i < batches; ++i) {
    batches_.push_back(std::make_unique<Batch>());
    free_.push_back(batches_.back().get());
  }
  read_.reserve(batches);
  prepared_.resize(batches);
  try {
    reading_ = std::thread([this] { Read(); });
    for (LineConverter* converter : converters_) {
      preparing_.emplace_back([this, converter] { PrepareBatches(converter); });
    }
  } catch (...) {
    Close();
    throw;
  }
}

LinePipeline::~LinePipeline() { Close(); }

void LinePipeline::Close() noexcept {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  freeReady_.notify_all();
  readReady_.notify_all();
  preparedReady_.notify_all();
  if (reading_.joinable()) reading_.join();
  for (std::thread& t : preparing_) {
    if (t.joinable()) t.join();
  }
  reader_.Close();
}

LinePipeline::Batch* LinePipeline::TakeFree() {
  std::unique_lock lock(mutex_);
  freeReady_.wait(lock, [this] { return stopping_ || !free_.empty(); });
  if (stopping_) return nullptr;
  Batch* batch = free_.back();
  free_.pop_back();
  return batch;
}

void LinePipeline::Read() {
  Batch* batch = nullptr;
  std::exception_ptr error;
  try {
    std::string_view raw;
    bool more = true;
    while (more) {
      batch = TakeFree();
      if (!batch) break;
      while (batch->rawLines.size() < kBatchLines && batch->raw.Size() < kBatchBytes) {
        more = reader_.Next(raw);
        if (!more) break;
        batch->rawLines.push_back({reader_.LineNumber(), batch->raw.Copy(raw)});
      }
      {
        std::lock_guard lock(mutex_);
        batch->sequence = batchesRead_++;
        read_.push_back(std::exchange(batch, nullptr));
      }
      readReady_.notify_all();  // a part for each preparing thread
    }
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    // The lines read before a failure come first.
    if (batch) {
      batch->sequence = batchesRead_++;
      read_.push_back(batch);
    }
    readError_ = error;
    readDone_ = true;
  }
  readReady_.notify_all();
  preparedReady_.notify_all();
}

void LinePipeline::PrepareBatches(LineConverter* converter) {
  Pieces scratch;
  std::string utf8;
  for (;;) {
    Batch* batch = nullptr;
    std::size_t p = 0;
    {
      std::unique_lock lock(mutex_);
      readReady_.wait(lock, [this] { return stopping_ || !read_.empty() || readDone_; });
      if (stopping_ || read_.empty()) return;
      batch = read_.front();
      p = batch->partsTaken++;
      if (batch->partsTaken == Batch::kParts) read_.erase(read_.begin());
    }
    Batch::Part& part = batch->parts[p];
    try {
      const auto [first, last] = batch->PartLines(p);
      for (std::size_t i = first; i < last; ++i) Prepare(batch->rawLines[i], part, converter, scratch, utf8);
    } catch (...) {
      part.error = std::current_exception();
    }
    bool complete = false;
    {
      std::lock_guard lock(mutex_);
      complete = ++batch->partsDone == Batch::kParts;
      if (complete) prepared_[batch->sequence % prepared_.size()] = batch;
    }
    if (complete) preparedReady_.notify_one();  // only the storing thread waits for it
  }
}

void LinePipeline::Prepare(const Batch::RawLine& raw, Batch::Part& part, LineConverter* converter,
                           Pieces& scratch, std::string& utf8) {
  // Trimming works on the code page bytes (a space is one byte there and in UTF-8).
  const std::string_view trimmed = txt::TrimSpaces(raw.bytes);
  std::string_view text = trimmed;  // an ASCII line is its own UTF-8 text, kept where it was read
  if (!txt::IsAscii(trimmed)) {
    utf8.clear();
    txt::AppendCp1252AsUtf8(trimmed, utf8);
    text = part.text.Copy(utf8);
  }
  Batch::Line line{raw.number, trimmed.size(),     text, part.pieces.size(),
                   0,          part.fields.size(), 0,    Batch::kNoRow};
  if (!line.text.empty()) {
    SplitPieces(line.text, pieceLimit_, scratch);
    if (converter != nullptr) scratch.count = converter->FitPieces(scratch.piece.data(), scratch.count);
    part.pieces.insert(part.pieces.end(), scratch.piece.begin(), scratch.piece.begin() + scratch.count);
    line.pieceCount = scratch.count;
    if (converter != nullptr) {
      const PieceView pieces(part.pieces.data() + line.firstPiece, line.pieceCount);
      converter->Convert(pieces, part.text, part.fields);
      line.fieldCount = part.fields.size() - line.firstField;
      if (line.fieldCount > 0) {
        if (part.rowCount == part.rows.size()) part.rows.emplace_back();
        if (converter->PrepareRow(pieces, part.fields.data() + line.firstField, part.rows[part.rowCount])) {
          line.row = part.rowCount++;
        }
      }
    }
  }
  part.lines.push_back(line);
}

bool LinePipeline::Next(PreparedLine& out) {
  while (!current_ || next_ == current_->parts[part_].lines.size()) {
    if (finished_) return false;
    if (current_) {
      Batch::Part& done = current_->parts[part_];
      if (done.error) {
        // The part's preparing stopped here: what stopped it comes after its lines.
        finished_ = true;
        std::rethrow_exception(std::exchange(done.error, nullptr));
      }
      if (++part_ < Batch::kParts) {
        next_ = 0;
        continue;
      }
      current_->Clear();
      {
        std::lock_guard lock(mutex_);
        free_.push_back(std::exchange(current_, nullptr));
      }
      freeReady_.notify_one();  // only the reading thread waits for it
    }
    std::unique_lock lock(mutex_);
    Batch*& slot = prepared_[nextSequence_ % prepared_.size()];
    preparedReady_.wait(lock,
                        [&] { return slot != nullptr || (readDone_ && nextSequence_ == batchesRead_); });
    if (slot == nullptr) {
      finished_ = true;
      if (readError_) std::rethrow_exception(std::exchange(readError_, nullptr));
      return false;
    }
    current_ = std::exchange(slot, nullptr);
    ++nextSequence_;
    part_ = 0;
    next_ = 0;
  }
  // The lines were prepared on other cores: some lines ahead, each line's text and its row's
  // buffers start to load here, and further ahead the row itself (which says where its buffers are).
  Batch::Part& part = current_->parts[part_];
  const std::vector<Batch::Line>& lines = part.lines;
  if (next_ + 2 * kPrefetchLines < lines.size() && lines[next_ + 2 * kPrefetchLines].row != Batch::kNoRow) {
    const auto* row = reinterpret_cast<const char*>(&part.rows[lines[next_ + 2 * kPrefetchLines].row]);
    for (std::size_t off = 0; off < sizeof(dao::PreparedRow); off += 64) dao::PrefetchLine(row + off);
  }
  if (next_ + kPrefetchLines < lines.size()) {
    const Batch::Line& ahead = lines[next_ + kPrefetchLines];
    for (std::size_t off = 0; off < ahead.text.size(); off += 64) dao::PrefetchLine(ahead.text.data() + off);
    if (ahead.row != Batch::kNoRow) dao::PrefetchPreparedRow(part.rows[ahead.row]);
  }
  const Batch::Line& line = lines[next_++];
  out.number = line.number;
  out.trimmedBytes = line.trimmedBytes;
  out.text = line.text;
  out.pieces = PieceView(part.pieces.data() + line.firstPiece, line.pieceCount);
  out.fields = line.fieldCount > 0 ? part.fields.data() + line.firstField : nullptr;
  out.row = line.row != Batch::kNoRow ? &part.rows[line.row] : nullptr;
  lineNumber_ = line.number;
  return true;
}

}  // namespace pylorak
