// A table definition (TDEF): header, columns, real and logical indexes and the long-value column
// maps, as one logical byte string that is cut over a chain of TDEF pages (the first page whole,
// each continuation from offset 8). Encoding and decoding are pure; the caller supplies pages.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/jet/index_key.h"
#include "engine/jet/page_file.h"
#include "engine/jet/usage_map.h"

namespace jet {

// A row pointer as stored: (page << 8) | row.
using RowPointer = std::uint32_t;
inline RowPointer MakeRowPointer(PageNumber page, unsigned row) { return (page << 8) | (row & 0xFF); }
inline PageNumber PointerPage(RowPointer p) { return p >> 8; }
inline unsigned PointerRow(RowPointer p) { return p & 0xFF; }

inline constexpr std::uint8_t kColumnFixed = 0x01;
inline constexpr std::uint8_t kColumnUpdatable = 0x02;
inline constexpr std::uint8_t kColumnCompressedUnicode = 0x01;  // extra flags
inline constexpr std::uint8_t kTableUser = 0x4E;
inline constexpr std::uint8_t kTableSystem = 0x53;

struct ColumnDef {
  ColumnType type = ColumnType::Text;
  std::uint16_t number = 0;
  std::uint16_t varIndex = 0;     // variable columns: slot in the row's offset table
  std::uint16_t fixedOffset = 0;  // fixed columns: offset in the row's fixed area
  std::uint16_t length = 0;       // bytes (text: 2 x characters)
  std::uint8_t flags = kColumnUpdatable;
  std::uint8_t extraFlags = 0;
  std::uint16_t sortOrder = 0x0409;  // text/memo; numeric: precision (low) and scale (high)
  std::uint8_t sortVersion = 0;      // text/memo: version of the sort order
  std::string name;
  RowPointer lvOwnedMap = 0;  // memo/OLE columns
  RowPointer lvFreeMap = 0;

  bool IsFixed() const { return (flags & kColumnFixed) != 0; }
  bool IsLong() const { return type == ColumnType::Memo || type == ColumnType::Ole; }
  bool IsBoolean() const { return type == ColumnType::Boolean; }
  bool Compressible() const { return (extraFlags & kColumnCompressedUnicode) != 0; }
};

struct IndexColumn {
  std::uint16_t number = 0;  // column number
  bool ascending = true;
};

struct RealIndexDef {
  std::vector<IndexColumn> columns;
  RowPointer usageMap = 0;
  PageNumber rootPage = 0;
  std::uint8_t flags = 0x80;
  std::uint32_t rowCountField = 0;
  std::uint32_t uniqueCount = 0;
};

struct LogicalIndexDef {
  std::uint32_t number = 0;
  std::uint32_t realIndex = 0;
  std::uint8_t relatedType = 0;
  std::int32_t relatedIndex = -1;
  std::uint32_t relatedTable = 0;
  std::uint8_t cascadeUpdate = 0x04;
  std::uint8_t cascadeDelete = 0x04;
  std::uint8_t indexType = 0;  // 0 normal, 1 primary key, 2 foreign key
  std::string name;
};

struct TableDefinition {
  std::uint8_t tableType = kTableUser;
  std::uint32_t rowCount = 0;
  std::uint32_t autonumber = 0;
  std::uint16_t maxColumns = 0;
  std::uint16_t variableColumns = 0;
  std::vector<ColumnDef> columns;  // in column-number order
  std::vector<RealIndexDef> realIndexes;
  std::vector<LogicalIndexDef> logicalIndexes;
  RowPointer ownedMap = 0;
  RowPointer freeMap = 0;

  const ColumnDef* FindColumn(std::uint16_t number) const;
  // Bytes of the fixed area of a row (largest fixed offset + size).
  std::size_t FixedAreaSize() const;
};

// The logical TDEF bytes (8-byte page header included, length field filled in).
std::vector<std::uint8_t> EncodeTableDefinition(const TableDefinition& def);
// Number of TDEF pages the logical bytes need.
std::size_t TdefPageCount(std::size_t logicalLength);
// Cuts the logical bytes over pages (pages.size() == TdefPageCount) and hands each page to write.
void WriteTdefPages(std::span<const std::uint8_t> logical, std::span<const PageNumber> pages,
                    const PageWriter& write);

// Reads the chain of TDEF pages from first (type 0x02 each, no loops) into logical bytes; the
// pages of the chain are appended to chainPages when given.
std::vector<std::uint8_t> ReadTdefChain(PageNumber first, PageNumber pageCount, const PageReader& read,
                                        std::vector<PageNumber>* chainPages = nullptr);
TableDefinition DecodeTableDefinition(std::span<const std::uint8_t> logical, PageNumber page);

}  // namespace jet
