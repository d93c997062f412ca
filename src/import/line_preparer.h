// How the lines of an import step's file become records of the engine's bulk append
// (engine/bulk_append.h): LineRecords reads them from a LineReader, and a LinePreparer, on one of
// the engine's preparing threads, makes each line ready: trimmed (space characters), converted
// from the Western code page to UTF-8, split into pieces and, given a LineConverter, its pieces
// converted for storing and its row encoded. The records come back in file order: every line,
// blank ones included, exactly as LineReader would return it, with the length of the trimmed
// line in the file's own bytes as its source bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The lines of one file, read and made ready ahead of their reader: a LineReader, a LinePreparer
// per converter given (one that only splits when none is) and the engine's bulk append over them,
// its transactions on engine. Opening throws as LineReader does; the reading starts with the
// first Next, so that converters can be completed first. Converters must outlive it.
class ImportLines {
 public:
  ImportLines(dao::DBEngine& engine, std::unique_ptr<InputStream> stream, const std::string& path,
              const std::string& heading, int pieceLimit, std::vector<LineConverter*> converters,
              std::size_t recordsPerTransaction = 1, std::size_t blockSize = LineReader::kBlockSize);
  ImportLines(const ImportLines&) = delete;
  ImportLines& operator=(const ImportLines&) = delete;
  ~ImportLines() { Close(); }

  dao::BulkAppend& Records() { return *append_; }
  std::int64_t FileSize() const { return reader_.FileSize(); }
  // Stops the reading ahead (rolling back an open transaction) and closes the file.
  void Close() noexcept;

 private:
  LineReader reader_;
  LineRecords records_;
  std::vector<LinePreparer> preparers_;
  std::unique_ptr<dao::BulkAppend> append_;  // last: it stops before what it reads goes
};

// The pieces of a record made by a LinePreparer.
inline PieceView PiecesOf(const dao::BulkRecord& line) {
  return PieceView(line.pieces.data(), static_cast<int>(line.pieces.size()));
}

}  // namespace pylorak
