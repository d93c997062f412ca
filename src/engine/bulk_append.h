// Appends a stream of records to the tables of one database, the engine doing the speed work:
// a reading thread reads the records from the caller's source in batches (RecordSource); the
// engine's preparing threads each make a part of the oldest batch ready with a preparer of the
// caller's (RecordPreparer: it converts a record's fields and may encode the row the record
// becomes); the caller's thread takes the records back in source order (Next) and appends each
// to its table (Append), in transactions of as many records as the caller asked for. Placing a
// row encoded ahead is all that is left for the caller's thread; the index checkpoint runs behind
// the commits as it always does.
//
// Threads: the source is read on the reading thread only; each preparer is used by its own
// preparing thread only and must touch nothing the caller's thread uses. Everything else is the
// caller's thread's. Reading starts at the first Next, so that preparers can be completed (given
// the tables' row preparers, say) after the BulkAppend is made and before any record is prepared.
//
// Failures: a failure of the source or of a preparer comes from Next, after every record before
// it. A failure of Append rolls the open transaction back (the records committed before stay) and
// is rethrown. Close, or destruction, stops the reading and preparing and rolls back a
// transaction still open; nothing is read ahead of its few batches.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/batches.h"
#include "engine/dao.h"
#include "engine/row_preparer.h"
#include "engine/work_ahead.h"

namespace dao {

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

// One field of a record converted for storing; what each member means is the preparer's.
struct ConvertedField {
  std::string_view text;  // a view of the record or of text the preparer kept
  double number = 0;
  bool failed = false;
  bool null = false;
};

// The records to append, read on the reading thread.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // The next record's bytes (valid until the next call) and its number, or false at the end.
  virtual bool Read(std::string_view& bytes, std::int64_t& number) = 0;
};

// The storage of one part of a batch: what its preparer made of its records. It starts on a
// cache line of its own: the preparing threads each write their own part.
struct alignas(kCacheLine) RecordStore {
  struct Record {
    std::int64_t number;
    std::size_t sourceBytes;
    std::string_view text;
    std::size_t firstPiece, pieceCount;
    std::size_t firstField, fieldCount;
    std::size_t row;  // into rows, or kNoRow
  };
  static constexpr std::size_t kNoRow = ~std::size_t{0};
  TextArena texts;
  std::vector<std::string_view> pieces;
  std::vector<ConvertedField> fields;
  std::vector<Record> records;
  // Encoded rows; the first rowCount are the part's, the others keep their buffers for reuse.
  std::vector<PreparedRow> rows;
  std::size_t rowCount = 0;
  void Clear() {
    texts.Clear();
    pieces.clear();
    fields.clear();
    records.clear();
    rowCount = 0;
  }
};

// Where a preparer puts what it makes of one record. Everything kept here lives until the
// record has been handed out and the caller asked for the next.
class RecordDraft {
 public:
  TextArena& Texts() { return part_.texts; }  // for texts the record's views point into
  // The record's text, and how many bytes of the source it stands for.
  void SetText(std::string_view text, std::size_t sourceBytes) {
    text_ = text;
    sourceBytes_ = sourceBytes;
  }
  void AddPieces(std::span<const std::string_view> pieces) {
    part_.pieces.insert(part_.pieces.end(), pieces.begin(), pieces.end());
  }
  // The pieces added so far, and the fields: the record's fields are appended to Fields().
  std::span<const std::string_view> Pieces() const { return std::span(part_.pieces).subspan(firstPiece_); }
  std::vector<ConvertedField>& Fields() { return part_.fields; }
  std::span<const ConvertedField> FieldsSoFar() const { return std::span(part_.fields).subspan(firstField_); }
  // A row to encode the record's row into (RowPreparer::Finish), the record's once kept.
  PreparedRow& Row();
  void KeepRow() { rowKept_ = true; }

 private:
  friend class BulkAppend;
  explicit RecordDraft(RecordStore& part)
      : part_(part), firstPiece_(part.pieces.size()), firstField_(part.fields.size()) {}

  RecordStore& part_;
  std::string_view text_;
  std::size_t sourceBytes_ = 0;
  std::size_t firstPiece_;
  std::size_t firstField_;
  bool rowKept_ = false;
};

// Prepares records on a preparing thread, one preparer per thread.
class RecordPreparer {
 public:
  virtual ~RecordPreparer() = default;
  virtual void Prepare(std::string_view bytes, RecordDraft& draft) = 0;
};

// A record as prepared, as Next hands it out; its views stay valid until the next Next.
struct BulkRecord {
  std::int64_t number = 0;  // the source's
  std::size_t sourceBytes = 0;
  std::string_view text;
  std::span<const std::string_view> pieces;
  std::span<const ConvertedField> fields;
  PreparedRow* row = nullptr;  // the row encoded ahead, or null (Append may take its buffers)
};

class BulkAppend : private AheadWork {
 public:
  static constexpr std::size_t kPartsPerBatch = 4;

  // preparers: one per preparing thread (none: the records are handed out as read, with their
  // bytes as their text and nothing else). Both the source and the preparers must outlive it.
  // recordsPerTransaction: how many appended records each transaction holds (at least 1).
  BulkAppend(DBEngine& engine, RecordSource& source, std::vector<RecordPreparer*> preparers,
             std::size_t recordsPerTransaction = 1);
  ~BulkAppend() override;
  BulkAppend(const BulkAppend&) = delete;
  BulkAppend& operator=(const BulkAppend&) = delete;

  // The next record in source order, or false after the last. Rethrows what stopped the
  // reading or preparing once the records before it are handed out.
  bool Next(BulkRecord& record);
  std::int64_t Number() const { return number_; }  // of the record last handed out, 0 before

  // Appends record to table: its row encoded ahead as it stands, or, when it has none, the row
  // assign makes on table (AddNew, the fields, Update). The record joins the open transaction,
  // begun here at need, which is committed once it holds recordsPerTransaction records.
  template <class Assign>
  void Append(Recordset& table, BulkRecord& record, Assign&& assign) {
    Join();
    try {
      if (record.row != nullptr) {
        table.AddPreparedRow(*record.row);
      } else {
        assign();
      }
      Joined();
    } catch (...) {
      Rollback();
      throw;
    }
  }
  // Commits the open transaction, if any.
  void Commit();
  // Stops the reading and preparing and rolls back an open transaction. Never throws.
  void Close() noexcept;

 private:
  // A batch's records are prepared in parts, each by whichever thread takes it, so that all
  // preparing threads work on the oldest batch. Batches and parts start on cache lines of their
  // own: the reading side, the preparing threads and the caller's thread each write their own.
  struct Batch {
    struct Raw {
      std::int64_t number;
      std::string_view bytes;  // in raw
    };
    TextArena raw;  // the records as read
    std::vector<Raw> records;
    std::array<RecordStore, kPartsPerBatch> parts;
    // The records of part p: [first, last).
    std::pair<std::size_t, std::size_t> PartRecords(std::size_t p) const {
      return {p * records.size() / parts.size(), (p + 1) * records.size() / parts.size()};
    }
  };

  bool Fill(std::size_t batch) override;
  void Prepare(std::size_t batch, std::size_t part, std::size_t worker) override;
  void Join();    // a record joins the open transaction, begun at need
  void Joined();  // it is appended: the transaction commits once full
  void Rollback() noexcept;

  static constexpr std::size_t kBatchRecords = 2048;
  static constexpr std::size_t kBatchBytes = std::size_t{1} << 19;
  static constexpr std::size_t kLoadAhead = 8;  // how many records ahead Next loads their rows

  DBEngine& engine_;
  RecordSource& source_;
  std::vector<RecordPreparer*> preparers_;
  std::size_t recordsPerTransaction_;
  // One batch being read, two per preparing thread, one being handed out: a bound in bytes
  // (kBatchBytes of source each, and what preparing makes of them), whatever the processors.
  Batches<Batch> batches_;

  Batch* current_ = nullptr;  // the batch being handed out
  std::size_t part_ = 0;      // its part being handed out
  std::size_t next_ = 0;      // that part's next record
  bool finished_ = false;     // the last record (or the failure) has been handed out
  std::int64_t number_ = 0;
  std::size_t inTransaction_ = 0;   // records appended in the open transaction
  std::optional<WorkAhead> ahead_;  // from the first Next; last: it stops before the rest goes
};

}  // namespace dao
