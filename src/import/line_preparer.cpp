/*
 * Joins a file's reader, its preparers and the engine's bulk append, and does the work on each
 * line. A preparer reuses its scratch buffers from line to line, so converted text is copied into
 * the record's arena before the next line overwrites it.
 */
#include "import/line_preparer.h"

#include "text/cp1252.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace pylorak {

ImportLines::ImportLines(dao::DBEngine& engine, std::unique_ptr<InputStream> stream, const std::string& path,
                         const std::string& heading, int pieceLimit, std::vector<LineConverter*> converters,
                         std::size_t recordsPerTransaction, std::size_t blockSize)
    : reader_(std::move(stream), path, heading, blockSize), records_(reader_) {
  if (converters.empty()) converters.push_back(nullptr);
  // The append is given pointers to these elements, so the vector must not reallocate while it
  // fills.
  preparers_.reserve(converters.size());
  std::vector<dao::RecordPreparer*> preparers;
  for (LineConverter* converter : converters)
    preparers.push_back(&preparers_.emplace_back(pieceLimit, converter));
  append_ = std::make_unique<dao::BulkAppend>(engine, records_, std::move(preparers), recordsPerTransaction);
}

void ImportLines::Close() noexcept {
  // The append stops first, since its reading ahead pulls lines through reader_.
  append_->Close();
  reader_.Close();
}

void LinePreparer::Prepare(std::string_view bytes, dao::RecordDraft& line) {
  // Trimming works on the code page bytes (a space is one byte there and in UTF-8).
  const std::string_view trimmed = txt::TrimSpaces(bytes);
  std::string_view text = trimmed;  // an ASCII line is its own UTF-8 text, kept where it was read
  if (!txt::IsAscii(trimmed)) {
    utf8_.clear();
    txt::AppendCp1252AsUtf8(trimmed, utf8_);
    text = line.Texts().Copy(utf8_);
  }
  // The length is taken before conversion: a line of the single byte E9 becomes two bytes of UTF-8
  // but reports 1.
  line.SetText(text, trimmed.size());
  // A blank line gets no pieces, and the converter is not called.
  if (text.empty()) return;
  SplitPieces(text, pieceLimit_, scratch_);
  if (converter_ != nullptr) scratch_.count = converter_->FitPieces(scratch_.piece.data(), scratch_.count);
  line.AddPieces(std::span(scratch_.piece.data(), static_cast<std::size_t>(scratch_.count)));
  if (converter_ == nullptr) return;
  const std::span<const std::string_view> kept = line.Pieces();
  const PieceView pieces(kept.data(), static_cast<int>(kept.size()));
  converter_->Convert(pieces, line.Texts(), line.Fields());
  const std::span<const dao::ConvertedField> fields = line.FieldsSoFar();
  if (!fields.empty() && converter_->PrepareRow(pieces, fields.data(), line.Row())) line.KeepRow();
}

}  // namespace pylorak
