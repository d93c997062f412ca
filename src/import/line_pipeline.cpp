/*
 * Moves lines from the reader to the storing caller through a fixed set of reused batches. Fill
 * copies raw lines into a batch, Prepare turns a quarter of them at a time into pieces, fields and
 * rows, and Next walks the batches part by part, which restores file order whichever worker did
 * the work. What Next hands out are views and pointers into the batch, so nothing is copied again.
 */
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
  // A chunk without enough room is passed over until Clear, and its rest stays unused. Text longer
  // than 64 KiB gets a chunk of its own size. Growing chunks_ moves only the owning pointers, so
  // earlier views hold.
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
      fileSize_(reader_.FileSize()) {
  // A null converter still makes one worker, which trims and splits but converts nothing.
  if (converters.empty()) converters.push_back(nullptr);
  for (LineConverter* converter : converters) workers_.push_back({converter, {}, {}});
  // Two converters give 6 batches. The vector is not resized afterwards, so current_ and the views
  // into batches stay valid.
  batches_.resize(2 + 2 * workers_.size());
}

LinePipeline::~LinePipeline() { Close(); }

void LinePipeline::Close() noexcept {
  finished_ = true;
  // The read-ahead must stop before the reader closes, because Fill uses the reader. With
  // finished_ set, a first Next after Close starts nothing.
  if (ahead_) ahead_->Close();
  reader_.Close();
}

bool LinePipeline::Fill(std::size_t b) {
  Batch& batch = batches_[b];
  batch.raw.Clear();
  batch.rawLines.clear();
  for (Batch::Part& part : batch.parts) part.Clear();
  std::string_view raw;
  // The size is tested before each read, so the last line may carry a batch past kBatchBytes. When
  // the file ends, false is returned with the lines gathered so far still in the batch.
  while (batch.rawLines.size() < kBatchLines && batch.raw.Size() < kBatchBytes) {
    if (!reader_.Next(raw)) return false;
    batch.rawLines.push_back({reader_.LineNumber(), batch.raw.Copy(raw)});
  }
  return true;
}

void LinePipeline::Prepare(std::size_t b, std::size_t p, std::size_t w) {
  Batch& batch = batches_[b];
  // The parts cover the batch without gap or overlap: 10 lines split into runs of 2, 3, 2 and 3.
  // Only part p and worker w are written here.
  const auto [first, last] = batch.PartLines(p);
  for (std::size_t i = first; i < last; ++i) PrepareLine(batch.rawLines[i], batch.parts[p], workers_[w]);
}

void LinePipeline::PrepareLine(const Batch::RawLine& raw, Batch::Part& part, Worker& worker) {
  LineConverter* converter = worker.converter;
  Pieces& scratch = worker.scratch;
  // Trimming works on the code page bytes (a space is one byte there and in UTF-8).
  const std::string_view trimmed = txt::TrimSpaces(raw.bytes);
  std::string_view text = trimmed;  // an ASCII line is its own UTF-8 text, kept where it was read
  if (!txt::IsAscii(trimmed)) {
    worker.utf8.clear();
    txt::AppendCp1252AsUtf8(trimmed, worker.utf8);
    // The worker's buffer is overwritten by its next non-ASCII line, so the text is copied into
    // the part.
    text = part.text.Copy(worker.utf8);
  }
  // Pieces and fields are recorded as offsets because their vectors may reallocate as later lines
  // are added. A blank line keeps the zero counts and kNoRow.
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
        // rowCount rises only when PrepareRow accepts, so a refused slot, with its buffers, is
        // offered to the next line.
        if (part.rowCount == part.rows.size()) part.rows.emplace_back();
        if (converter->PrepareRow(pieces, part.fields.data() + line.firstField, part.rows[part.rowCount])) {
          line.row = part.rowCount++;
        }
      }
    }
  }
  // Added last, so a line whose conversion throws is not listed, while those before it can still
  // be handed out.
  part.lines.push_back(line);
}

bool LinePipeline::Next(PreparedLine& out) {
  if (!ahead_ && !finished_) {
    ahead_.emplace(static_cast<dao::AheadWork&>(*this), batches_.size(), workers_.size(),
                   std::size(batches_[0].parts));
  }
  while (!current_ || next_ == current_->parts[part_].lines.size()) {
    if (finished_) return false;
    if (current_) {
      // Asked only once the part's lines have run out, which keeps a failure behind the lines that
      // precede it.
      if (const std::exception_ptr failure = ahead_->PartFailure(part_)) {
        // The part's preparing stopped here: what stopped it comes after its lines.
        finished_ = true;
        std::rethrow_exception(failure);
      }
      if (++part_ < std::size(current_->parts)) {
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
      // After a failure has been thrown, a further call returns false instead of asking the
      // read-ahead again.
      finished_ = true;
      throw;
    }
    current_ = &batches_[b];
    part_ = 0;
    next_ = 0;
  }
  // The lines were prepared on other cores: some lines ahead, each line's text and its row's
  // buffers start to load here, and further ahead the row itself (which says where its buffers are).
  Batch::Part& part = current_->parts[part_];
  const std::vector<Batch::Line>& lines = part.lines;
  // With kLoadAhead at 8, a row is loaded 16 lines ahead and its buffers 8 lines ahead; the bounds
  // checks keep both within the current part.
  if (next_ + 2 * kLoadAhead < lines.size() && lines[next_ + 2 * kLoadAhead].row != Batch::kNoRow) {
    dao::LoadRowSoon(part.rows[lines[next_ + 2 * kLoadAhead].row]);
  }
  if (next_ + kLoadAhead < lines.size()) {
    const Batch::Line& ahead = lines[next_ + kLoadAhead];
    dao::LoadTextSoon(ahead.text);
    if (ahead.row != Batch::kNoRow) dao::LoadRowBuffersSoon(part.rows[ahead.row]);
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
