// Reads the lines of an import step's file on a thread of its own, ahead of the thread that
// stores them: the reading thread trims each line (space characters), converts it from the
// Western code page to UTF-8, splits it into pieces and, given a LineConverter, converts the
// pieces for storing; it hands the prepared lines over in batches through a small bounded
// queue. The storing thread gets every line, blank ones included, in file order, exactly as
// LineReader would have returned it.
//
// A failure of the reading thread (a read error, an exception of any kind) reaches the storing
// thread from Next, after every line read before it. Close, or destruction, stops the reading
// thread and waits for it; no line is read ahead of the queue's few batches.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "import/line_reader.h"
#include "import/piece_text.h"

namespace pylorak {

// Text kept in chunks that never move: a view of stored text stays valid until Clear.
class TextArena {
 public:
  std::string_view Copy(std::string_view text);
  std::size_t Size() const { return used_; }  // bytes stored since Clear
  void Clear();  // keeps the chunks for reuse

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

// Converts the pieces of each line that has text, on the reading thread: it must not touch
// anything the storing thread uses. Texts it makes go into arena; it appends its fields to out
// (none at all when the line cannot be stored).
class LineConverter {
 public:
  virtual ~LineConverter() = default;
  virtual void Convert(const PieceView& pieces, TextArena& arena,
                       std::vector<ConvertedField>& out) = 0;
};

struct PreparedLine {
  std::int64_t number = 0;        // in the file read, from 1
  std::size_t trimmedBytes = 0;   // length of the trimmed line in the file's own bytes
  std::string_view text;          // the trimmed line in UTF-8; empty for a blank line
  PieceView pieces;               // text split on "|" (nothing for a blank line)
  const ConvertedField* fields = nullptr;  // the converter's fields; null when it made none
};

class LinePipeline {
 public:
  // Opens path at once (throwing as LineReader does) and starts reading; pieceLimit is the
  // limit for SplitPieces. converter, when given, must outlive the pipeline.
  LinePipeline(const std::string& path, const std::string& heading, int pieceLimit,
               std::size_t blockSize = LineReader::kBlockSize, LineConverter* converter = nullptr);
  ~LinePipeline();
  LinePipeline(const LinePipeline&) = delete;
  LinePipeline& operator=(const LinePipeline&) = delete;

  // The next line, or false at the end of the file. The line's views stay valid until the next
  // call. Rethrows what stopped the reading thread once the lines before it are handed out.
  bool Next(PreparedLine& line);
  std::int64_t LineNumber() const { return lineNumber_; }  // of the line last handed out
  std::int64_t FileSize() const { return fileSize_; }
  void Close() noexcept;  // stops the reading thread and closes the file

 private:
  struct Batch {
    struct Line {
      std::int64_t number;
      std::size_t trimmedBytes;
      std::string_view text;
      std::size_t firstPiece;  // into pieces
      int pieceCount;
      std::size_t firstField;  // into fields
      std::size_t fieldCount;
    };
    TextArena text;                       // the lines' UTF-8 texts and converted texts
    std::vector<std::string_view> pieces;  // views of text
    std::vector<ConvertedField> fields;
    std::vector<Line> lines;
    void Clear() {
      text.Clear();
      pieces.clear();
      fields.clear();
      lines.clear();
    }
  };

  void Read();  // body of the reading thread
  void Prepare(std::string_view raw, Batch& batch, Pieces& scratch, std::string& utf8);
  std::unique_ptr<Batch> TakeFree();  // waits for a free batch; null when stopping
  void Publish(std::unique_ptr<Batch> batch);

  static constexpr std::size_t kQueueDepth = 4;
  static constexpr std::size_t kBatchLines = 2048;
  static constexpr std::size_t kBatchBytes = std::size_t{1} << 19;

  LineReader reader_;
  int pieceLimit_;
  LineConverter* converter_;
  std::int64_t fileSize_ = 0;
  std::int64_t lineNumber_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> full_;  // ready for the storing thread, in file order
  std::vector<std::unique_ptr<Batch>> free_;
  bool stopping_ = false;     // the storing side is closing: read no more
  bool readDone_ = false;     // the reading thread has published its last batch
  std::exception_ptr error_;  // what ended reading early, after the batches in full_

  std::unique_ptr<Batch> current_;  // the batch being handed out (storing thread only)
  std::size_t next_ = 0;            // its next line
  bool finished_ = false;           // the last batch has been handed out
  std::thread thread_;
};

}  // namespace pylorak
