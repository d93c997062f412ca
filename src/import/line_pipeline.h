// Reads the lines of an import step's file ahead of the thread that stores them. A reading
// thread cuts the file into batches of raw lines; preparing threads (one per LineConverter
// given, or one) each take a part of a batch in turn, trim each line (space characters), convert it from
// the Western code page to UTF-8, split it into pieces and, given a LineConverter, convert the
// pieces for storing. The storing thread gets the batches back in file order: every line,
// blank ones included, exactly as LineReader would have returned it.
//
// A failure of the reading or a preparing thread (a read error, an exception of any kind)
// reaches the storing thread from Next, after every line before it. Close, or destruction,
// stops the threads and waits for them; no line is read ahead of the queue's few batches.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/row_preparer.h"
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

// Converts the pieces of each line that has text, on a preparing thread: it must not touch
// anything the storing thread uses. Texts it makes go into arena; it appends its fields to out
// (none at all when the line cannot be stored). Given the line's fields, PrepareRow may also
// encode the row the line becomes, ready to be placed (false: the storing thread assigns the
// fields itself). Before all that, FitPieces may join pieces of the split line back together
// (pieces are views into the line's text, in order): it returns their new number.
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

class LinePipeline {
 public:
  // Opens path at once (throwing as LineReader does) and starts reading; pieceLimit is the
  // limit for SplitPieces. converters: one per preparing thread, each used by its thread only;
  // they must outlive the pipeline. With none, one thread prepares without converting.
  LinePipeline(const std::string& path, const std::string& heading, int pieceLimit,
               std::size_t blockSize = LineReader::kBlockSize, std::vector<LineConverter*> converters = {})
      : LinePipeline(nullptr, path, heading, pieceLimit, blockSize, std::move(converters)) {}
  // Reads stream instead (null: the file at path); path names it in reports.
  LinePipeline(std::unique_ptr<InputStream> stream, const std::string& path, const std::string& heading,
               int pieceLimit, std::size_t blockSize = LineReader::kBlockSize,
               std::vector<LineConverter*> converters = {});
  ~LinePipeline();
  LinePipeline(const LinePipeline&) = delete;
  LinePipeline& operator=(const LinePipeline&) = delete;

  // The next line, or false at the end of the file. The line's views stay valid until the next
  // call. Rethrows what stopped the reading or a preparing thread once the lines before it are
  // handed out.
  bool Next(PreparedLine& line);
  std::int64_t LineNumber() const { return lineNumber_; }  // of the line last handed out
  std::int64_t FileSize() const { return fileSize_; }
  void Close() noexcept;  // stops the threads and closes the file

 private:
  // A batch's raw lines are prepared in parts, each by whichever preparing thread takes it, so
  // that both threads work on the oldest batch: the storing thread then never waits for one
  // thread to finish a whole batch while the other has filled every free batch and stopped.
  struct Batch {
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
    static constexpr std::size_t kParts = 4;
    // The prepared form of one run of the raw lines.
    struct Part {
      TextArena text;                        // UTF-8 texts of lines not in ASCII, converted texts
      std::vector<std::string_view> pieces;  // views of the lines' texts
      std::vector<ConvertedField> fields;
      std::vector<Line> lines;
      // Prepared rows; the first rowCount are the part's, the others keep their buffers for reuse.
      std::vector<dao::PreparedRow> rows;
      std::size_t rowCount = 0;
      std::exception_ptr error;  // what stopped preparing the part after these lines
      void Clear() {
        text.Clear();
        pieces.clear();
        fields.clear();
        lines.clear();
        rowCount = 0;
        error = nullptr;
      }
    };
    std::uint64_t sequence = 0;  // batches are numbered from 0 in file order
    TextArena raw;               // the raw lines as read
    std::vector<RawLine> rawLines;
    Part parts[kParts];
    std::size_t partsTaken = 0;  // by preparing threads (under the pipeline's lock)
    std::size_t partsDone = 0;   // likewise
    // The raw lines of part p: [first, last).
    std::pair<std::size_t, std::size_t> PartLines(std::size_t p) const {
      return {p * rawLines.size() / kParts, (p + 1) * rawLines.size() / kParts};
    }
    void Clear() {
      raw.Clear();
      rawLines.clear();
      for (Part& part : parts) part.Clear();
      partsTaken = 0;
      partsDone = 0;
    }
  };

  void Read();                                    // body of the reading thread
  void PrepareBatches(LineConverter* converter);  // body of a preparing thread
  void Prepare(const Batch::RawLine& raw, Batch::Part& part, LineConverter* converter, Pieces& scratch,
               std::string& utf8);
  Batch* TakeFree();  // waits for a free batch; null when stopping

  static constexpr std::size_t kBatchLines = 2048;
  static constexpr std::size_t kPrefetchLines = 8;  // how far ahead Next prefetches prepared rows
  static constexpr std::size_t kBatchBytes = std::size_t{1} << 19;

  LineReader reader_;
  int pieceLimit_;
  std::vector<LineConverter*> converters_;
  std::int64_t fileSize_ = 0;
  std::int64_t lineNumber_ = 0;

  // Every batch exists from the start (none is allocated later) and is owned by batches_: free,
  // read (some of its parts perhaps being prepared), prepared, or being handed out.
  // Each kind of waiter has its own condition, woken only by what it waits for and only after
  // the lock is released: waking every thread at every change made them queue on the lock and
  // left processors idle while runnable threads waited their turn.
  std::mutex mutex_;
  std::condition_variable freeReady_;      // the reading thread: a free batch
  std::condition_variable readReady_;      // the preparing threads: a batch read (or the end)
  std::condition_variable preparedReady_;  // the storing thread: its next batch prepared (or the end)
  std::vector<std::unique_ptr<Batch>> batches_;
  std::vector<Batch*> free_;
  std::vector<Batch*> read_;       // with parts no preparing thread has taken yet, in order
  std::vector<Batch*> prepared_;   // every part done, by sequence modulo their number
  bool stopping_ = false;          // the storing side is closing: read and prepare no more
  bool readDone_ = false;          // the reading thread has queued its last batch
  std::uint64_t batchesRead_ = 0;  // batches the reading thread has queued
  std::exception_ptr readError_;   // what ended reading, after the batches queued

  Batch* current_ = nullptr;        // the batch being handed out (storing thread only)
  std::size_t part_ = 0;            // its part being handed out
  std::size_t next_ = 0;            // that part's next line
  std::uint64_t nextSequence_ = 0;  // the batch to hand out after current_
  bool finished_ = false;           // the last line (or the failure) has been handed out
  std::thread reading_;
  std::vector<std::thread> preparing_;
};

}  // namespace pylorak
