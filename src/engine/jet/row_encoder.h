// A new row's encoding apart from where it is stored: each column's stored bytes, which long
// values go inline, and the index keys; and the row's bytes as stored, but for the place of the
// long values that go on pages of their own (a PreparedRow). A RowShape is a copy of what that
// takes from a loaded table and never changes, so rows of a table can be encoded on another
// thread than the one writing it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/value.h"
#include "engine/jet/row_codec.h"
#include "engine/jet/table.h"

namespace jet {

struct RowShape {
  std::uint64_t id = 0;  // distinct for every shape made in this process
  std::string tableName;
  TableDefinition def;
  RowPlan plan;                          // of def
  std::vector<std::size_t> longColumns;  // positions of the memo and OLE columns, in order
  struct Key {
    bool usable = false;
    std::uint8_t flags = 0;  // of the real index
    std::vector<std::size_t> columns;
    std::vector<bool> ascending;
  };
  std::vector<Key> keys;  // per real index
};

// The shape of a table whose indexes are loaded.
std::shared_ptr<const RowShape> MakeRowShape(const Table& table);

// A row encoded ahead of its placement (Database::AppendPreparedRow). Made for one shape.
struct PreparedRow {
  // A long value stored on long-value pages: its data, and where its 12-byte header (left
  // zero here) lies in bytes.
  struct Aside {
    std::size_t column;
    std::size_t headerAt;
    std::size_t from, size;  // in longBytes
  };
  std::uint64_t shape = 0;          // RowShape::id
  std::vector<std::uint8_t> bytes;  // the row as stored
  std::vector<Aside> asides;        // in column order
  std::vector<std::uint8_t> longBytes;
  std::string keys;                      // the index keys, one after the other
  std::vector<std::size_t> keyEnds;      // per index, where its key ends in keys
  std::vector<std::uint8_t> keyHasNull;  // per index, 1 when a key column is Null

  // Member by member: buffers change hands without the three moves of std::swap.
  void swap(PreparedRow& other) noexcept {
    std::swap(shape, other.shape);
    bytes.swap(other.bytes);
    asides.swap(other.asides);
    longBytes.swap(other.longBytes);
    keys.swap(other.keys);
    keyEnds.swap(other.keyEnds);
    keyHasNull.swap(other.keyHasNull);
  }
};

// Asks the processor to start loading the cache line at p; only a hint (it never faults).
inline void PrefetchLine(const void* p) {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
  // An instruction of its own: GCC 12 at -O2 drops __builtin_prefetch from helpers like the one
  // below, as it sees no effect.
  asm volatile("prefetcht0 (%0)" : : "r"(p));
#elif defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// Starts loading row's buffers into the cache of the calling thread's core. For rows encoded
// on another thread: their buffers lie apart in memory, where the processor's own prefetching
// does not find them, and each first touch would otherwise wait for the other core.
inline void PrefetchPreparedRow(const PreparedRow& row) {
  for (std::size_t off = 0; off < row.bytes.size(); off += 64) PrefetchLine(row.bytes.data() + off);
  for (std::size_t off = 0; off < row.keys.size(); off += 64) PrefetchLine(row.keys.data() + off);
  for (std::size_t off = 0; off < row.longBytes.size(); off += 64) PrefetchLine(row.longBytes.data() + off);
  PrefetchLine(row.keyEnds.data());
  PrefetchLine(row.keyHasNull.data());
}

// Encodes new rows; its buffers are reused from row to row (one encoder per thread).
class RowEncoder {
 public:
  // Each column's stored bytes, long values inline or aside, and the index keys of the row
  // values (a column not assigned counts as Null). Throws the EngineError that refuses a value
  // (wrong kind, too long, record too large) before anything is stored.
  void Encode(const RowShape& shape, std::span<const dao::Value> values,
              const std::vector<std::uint8_t>* assigned);
  // After Encode: the row as stored, with its keys and the long values it keeps aside.
  void Finish(const RowShape& shape, PreparedRow& out);

 private:
  // The phases of Encode. Returns the row's size but for the long values.
  std::size_t EncodeColumns(const RowShape& shape, std::span<const dao::Value> values,
                            const std::vector<std::uint8_t>* assigned);
  // Which long values go inline; throws when the row cannot fit.
  void PlaceLongValues(const RowShape& shape, std::size_t rowSize);
  void EncodeKeys(const RowShape& shape, std::span<const dao::Value> values,
                  const std::vector<std::uint8_t>* assigned);
  // Puts column's long value, which goes inline, into its cell.
  void AppendInline(std::size_t column);

  // After Encode: the row's fixed area; per column, whether it is present (a Boolean column: its
  // value) and, for a variable column, its stored bytes (offset and length in cellBytes_, in
  // column order, the long values' cells after the others); its long value and whether it goes
  // inline; the index keys. Finish hands the keys over by swapping buffers with the row.
  std::vector<std::uint8_t> fixedArea_;
  std::vector<std::uint8_t> present_;
  std::vector<std::uint8_t> cellBytes_;
  std::vector<std::size_t> cellOffsets_;
  std::vector<std::size_t> cellLengths_;
  std::vector<std::size_t> variableAt_;  // per column: where Finish placed it in the row
  std::vector<std::vector<std::uint8_t>> longData_;
  std::vector<std::uint8_t> goesInline_;  // flags, per column
  std::string keyBytes_;
  std::vector<std::size_t> keyEnds_;
  std::vector<std::uint8_t> keyHasNull_;
};

}  // namespace jet
