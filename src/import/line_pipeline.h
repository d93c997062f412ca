// Reads the lines of an import step's file ahead of the caller that stores them, through the
// engine's read-ahead (engine/work_ahead.h): the file is cut into batches of raw lines (Fill);
// each part of a batch is prepared (Prepare, with the LineConverter of the worker, or none):
// each line is trimmed (space characters), converted from the Western code page to UTF-8, split
// into pieces and, given a LineConverter, its pieces converted for storing. Next hands the lines
// out in file order: every line, blank ones included, exactly as LineReader would return it.
//
// A failure of the reading or of preparing (a read error, an exception of any kind) comes from
// Next after every line before it. Close, or destruction, stops the read-ahead; no line is read
// ahead of its few batches.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/row_preparer.h"
#include "engine/work_ahead.h"
#include "import/line_reader.h"
#include "import/piece_text.h"

namespace pylorak {

// Text kept in chunks that never move: a view of stored text stays valid until Clear.
class TextArena {
 public:
  std::string_view Copy(std::string_view text);
  std::size_t Size() const { return used_; }  // bytes stored since Clear
  void Clear();                               // keeps the chunks for reuse

 private:
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity;
  };
  static constexpr std::size_t kChunkSize = std::size_t{1} << 16;
  std::vector<Chunk> chunks_;
  std::size_t current_ = 0;  // the chunk being filled
  std::size_t at_ = 0;       // bytes used in it
  std::size_t used_ = 0;
};

// One piece of a line converted for storing; what each member means is the converter's.
struct ConvertedField {
  std::string_view text;  // a view of the line or of text the converter stored
  double number = 0;
  bool failed = false;
  bool null = false;
};

// Converts the pieces of each line that has text, ahead of storing (on one of the engine's
// preparing threads): it must not touch anything the storing side uses. Texts it makes go into arena; it
// appends its fields to out (none at all when the line cannot be stored). Given the line's fields, PrepareRow
// may also encode the row the line becomes, ready to be placed (false: the storing thread assigns the fields
// itself). Before all that, FitPieces may join pieces of the split line back together (pieces are views into
// the line's text, in order): it returns their new number.
class LineConverter {
 public:
  virtual ~LineConverter() = default;
  virtual int FitPieces(std::string_view*, int count) { return count; }
  virtual void Convert(const PieceView& pieces, TextArena& arena, std::vector<ConvertedField>& out) = 0;
  virtual bool PrepareRow(const PieceView&, const ConvertedField*, dao::PreparedRow&) { return false; }
};

struct PreparedLine {
  std::int64_t number = 0;                 // in the file read, from 1
  std::size_t trimmedBytes = 0;            // length of the trimmed line in the file's own bytes
  std::string_view text;                   // the trimmed line in UTF-8; empty for a blank line
  PieceView pieces;                        // text split on "|" (nothing for a blank line)
  const ConvertedField* fields = nullptr;  // the converter's fields; null when it made none
  dao::PreparedRow* row = nullptr;         // the converter's prepared row, or null (its buffers may be taken)
};

class LinePipeline : private dao::AheadWork {
 public:
  static constexpr std::size_t kCacheLine = 64;

  // Opens path at once (throwing as LineReader does); the reading starts with the first Next,
  // so that converters can be completed before any line is converted. pieceLimit is the
  // limit for SplitPieces. converters: one per preparing worker, each used by its worker only;
  // they must outlive the pipeline. With none, one worker prepares without converting.
  LinePipeline(const std::string& path, const std::string& heading, int pieceLimit,
               std::size_t blockSize = LineReader::kBlockSize, std::vector<LineConverter*> converters = {})
      : LinePipeline(nullptr, path, heading, pieceLimit, blockSize, std::move(converters)) {}
  // Reads stream instead (null: the file at path); path names it in reports.
  LinePipeline(std::unique_ptr<InputStream> stream, const std::string& path, const std::string& heading,
               int pieceLimit, std::size_t blockSize = LineReader::kBlockSize,
               std::vector<LineConverter*> converters = {});
  ~LinePipeline() override;
  LinePipeline(const LinePipeline&) = delete;
  LinePipeline& operator=(const LinePipeline&) = delete;

  // The next line, or false at the end of the file. The line's views stay valid until the next
  // call. Rethrows what stopped the reading or preparing once the lines before it are handed out.
  bool Next(PreparedLine& line);
  std::int64_t LineNumber() const { return lineNumber_; }  // of the line last handed out
  std::int64_t FileSize() const { return fileSize_; }
  void Close() noexcept;  // stops the read-ahead and closes the file

 private:
  // A batch's raw lines are prepared in parts, each by whichever worker takes it, so that all
  // workers work on the oldest batch. Batches and parts start on cache lines of their own: the
  // reading side, the workers and the storing side each write their own.
  struct alignas(kCacheLine) Batch {
    struct RawLine {
      std::int64_t number;
      std::string_view bytes;  // in raw
    };
    struct Line {
      std::int64_t number;
      std::size_t trimmedBytes;
      std::string_view text;
      std::size_t firstPiece;  // into pieces
      int pieceCount;
      std::size_t firstField;  // into fields
      std::size_t fieldCount;
      std::size_t row;  // into rows, or kNoRow
    };
    static constexpr std::size_t kNoRow = ~std::size_t{0};
    // The prepared form of one run of the raw lines.
    struct alignas(kCacheLine) Part {
      TextArena text;                        // UTF-8 texts of lines not in ASCII, converted texts
      std::vector<std::string_view> pieces;  // views of the lines' texts
      std::vector<ConvertedField> fields;
      std::vector<Line> lines;
      // Prepared rows; the first rowCount are the part's, the others keep their buffers for reuse.
      std::vector<dao::PreparedRow> rows;
      std::size_t rowCount = 0;
      void Clear() {
        text.Clear();
        pieces.clear();
        fields.clear();
        lines.clear();
        rowCount = 0;
      }
    };
    TextArena raw;  // the raw lines as read
    std::vector<RawLine> rawLines;
    Part parts[4];
    // The raw lines of part p: [first, last).
    std::pair<std::size_t, std::size_t> PartLines(std::size_t p) const {
      return {p * rawLines.size() / std::size(parts), (p + 1) * rawLines.size() / std::size(parts)};
    }
  };
  // Per preparing worker: its converter and scratch space.
  struct Worker {
    LineConverter* converter;
    Pieces scratch;
    std::string utf8;
  };

  bool Fill(std::size_t batch) override;
  void Prepare(std::size_t batch, std::size_t part, std::size_t worker) override;
  void PrepareLine(const Batch::RawLine& raw, Batch::Part& part, Worker& worker);

  static constexpr std::size_t kBatchLines = 2048;
  static constexpr std::size_t kLoadAhead = 8;  // how many lines ahead Next loads prepared rows
  static constexpr std::size_t kBatchBytes = std::size_t{1} << 19;

  LineReader reader_;
  int pieceLimit_;
  std::vector<Worker> workers_;
  std::int64_t fileSize_ = 0;
  std::int64_t lineNumber_ = 0;
  // One batch being read, two per worker, one being handed out.
  std::vector<Batch> batches_;

  Batch* current_ = nullptr;             // the batch being handed out
  std::size_t part_ = 0;                 // its part being handed out
  std::size_t next_ = 0;                 // that part's next line
  bool finished_ = false;                // the last line (or the failure) has been handed out
  std::optional<dao::WorkAhead> ahead_;  // from the first Next; last: it stops before the rest goes
};

}  // namespace pylorak
