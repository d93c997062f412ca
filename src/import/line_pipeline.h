// Reads the lines of an import step's file on a thread of its own, ahead of the thread that
// stores them: the reading thread trims each line (space characters), converts it from the
// Western code page to UTF-8 and splits it into pieces, and hands the prepared lines over in
// batches through a small bounded queue. The storing thread gets every line, blank ones
// included, in file order, exactly as LineReader would have returned it.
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

struct PreparedLine {
  std::int64_t number = 0;        // in the file read, from 1
  std::size_t trimmedBytes = 0;   // length of the trimmed line in the file's own bytes
  std::string_view text;          // the trimmed line in UTF-8; empty for a blank line
  Pieces pieces;                  // text split on "|" (nothing for a blank line)
};

class LinePipeline {
 public:
  // Opens path at once (throwing as LineReader does) and starts reading; pieceLimit is the
  // limit for SplitPieces.
  LinePipeline(const std::string& path, const std::string& heading, int pieceLimit,
               std::size_t blockSize = LineReader::kBlockSize);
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
      std::size_t textBegin;
      std::size_t textSize;
      std::size_t firstPiece;  // into pieces
      int pieceCount;
    };
    std::string text;                                         // the lines' UTF-8 texts
    std::vector<std::pair<std::size_t, std::size_t>> pieces;  // offset and size in the line
    std::vector<Line> lines;
    void Clear() {
      text.clear();
      pieces.clear();
      lines.clear();
    }
  };

  void Read();  // body of the reading thread
  void Prepare(std::string_view raw, Batch& batch, Pieces& scratch);
  std::unique_ptr<Batch> TakeFree();  // waits for a free batch; null when stopping
  void Publish(std::unique_ptr<Batch> batch);

  static constexpr std::size_t kQueueDepth = 4;
  static constexpr std::size_t kBatchLines = 2048;
  static constexpr std::size_t kBatchBytes = std::size_t{1} << 19;

  LineReader reader_;
  int pieceLimit_;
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
