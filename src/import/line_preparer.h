// How the lines of an import step's file become records of the engine's bulk append
// (engine/bulk_append.h): LineRecords reads them from a LineReader, and a LinePreparer, on one of
// the engine's preparing threads, makes each line ready: trimmed (space characters), converted
// from the Western code page to UTF-8, split into pieces and, given a LineConverter, its pieces
// converted for storing and its row encoded. The records come back in file order: every line,
// blank ones included, exactly as LineReader would return it, with the length of the trimmed
// line in the file's own bytes as its source bytes.
#pragma once

#include <string>
#include <string_view>

#include "engine/bulk_append.h"
#include "import/line_reader.h"
#include "import/piece_text.h"

namespace pylorak {

// The lines of a LineReader as records numbered by their line numbers.
class LineRecords final : public dao::RecordSource {
 public:
  explicit LineRecords(LineReader& reader) : reader_(reader) {}
  bool Read(std::string_view& bytes, std::int64_t& number) override {
    if (!reader_.Next(bytes)) return false;
    number = reader_.LineNumber();
    return true;
  }

 private:
  LineReader& reader_;
};

// Converts the pieces of each line that has text, ahead of storing (on one of the engine's
// preparing threads): it must not touch anything the storing side uses. Texts it makes go into
// arena; it appends its fields to out (none at all when the line cannot be stored). Given the
// line's fields, PrepareRow may also encode the row the line becomes, ready to be placed (false:
// the storing thread assigns the fields itself). Before all that, FitPieces may join pieces of the
// split line back together (pieces are views into the line's text, in order): it returns their
// new number.
class LineConverter {
 public:
  virtual ~LineConverter() = default;
  virtual int FitPieces(std::string_view*, int count) { return count; }
  virtual void Convert(const PieceView& pieces, dao::TextArena& arena,
                       std::vector<dao::ConvertedField>& out) = 0;
  virtual bool PrepareRow(const PieceView&, const dao::ConvertedField*, dao::PreparedRow&) { return false; }
};

// One per preparing thread. pieceLimit is the limit for SplitPieces; converter (null: lines are
// only trimmed, converted to UTF-8 and split) is used by this preparer's thread only and must
// outlive it.
class LinePreparer final : public dao::RecordPreparer {
 public:
  LinePreparer(int pieceLimit, LineConverter* converter) : pieceLimit_(pieceLimit), converter_(converter) {}
  void Prepare(std::string_view bytes, dao::RecordDraft& line) override;

 private:
  int pieceLimit_;
  LineConverter* converter_;
  Pieces scratch_;
  std::string utf8_;
};

// The pieces of a record made by a LinePreparer.
inline PieceView PiecesOf(const dao::BulkRecord& line) {
  return PieceView(line.pieces.data(), static_cast<int>(line.pieces.size()));
}

}  // namespace pylorak
