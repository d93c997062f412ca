/*
 * Turns a TableDefinition into the byte string stored for it and back, and cuts or joins that
 * string over its chain of pages. For writing, EncodeTableDefinition builds the bytes,
 * TdefPageCount says how many pages the caller must supply, and WriteTdefPages fills them. For
 * reading, ReadTdefChain joins the pages and DecodeTableDefinition parses the result. The sections
 * follow one another without a directory, so encoder and decoder must walk them in the same order:
 * header, index counts, column blocks, column names, real indexes, logical indexes, their names,
 * long-value maps.
 */
#include "engine/jet/table_definition.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "engine/jet/byte_order.h"
#include "engine/jet/errors.h"
#include "engine/jet/text_codec.h"

namespace jet {
namespace {

// TDEF header (logical offsets).
constexpr std::size_t kOffPageType = 0x00;
// The first 8 bytes belong to the page rather than to the definition: WriteTdefPages overwrites
// the type, free space and next-page link on each page, so the encoder leaves the last two zero.
constexpr std::size_t kOffFreeSpace = 0x02;
constexpr std::size_t kOffNextPage = 0x04;
constexpr std::size_t kOffLength = 0x08;
constexpr std::size_t kOffMagic = 0x0C;
constexpr std::size_t kOffRowCount = 0x10;
constexpr std::size_t kOffAutonumber = 0x14;
constexpr std::size_t kOffAutonumberFlag = 0x18;
constexpr std::size_t kOffTableType = 0x28;
constexpr std::size_t kOffMaxColumns = 0x29;
constexpr std::size_t kOffVarColumns = 0x2B;
constexpr std::size_t kOffColumnCount = 0x2D;
constexpr std::size_t kOffLogicalCount = 0x2F;
constexpr std::size_t kOffRealCount = 0x33;
constexpr std::size_t kOffOwnedMap = 0x37;
constexpr std::size_t kOffFreeMap = 0x3B;
constexpr std::size_t kHeaderSize = 0x3F;
// The two magic numbers are written into the header and blocks, but decoding does not compare
// them.
constexpr std::uint32_t kMagic = 1625;
constexpr std::uint32_t kRealIndexMagic = 1923;
constexpr std::size_t kCountBlockSize = 12;
constexpr std::size_t kColumnBlockSize = 25;
constexpr std::size_t kRealIndexBlockSize = 52;
constexpr std::size_t kLogicalIndexBlockSize = 28;
// Ten slots of 3 bytes (column number, then direction) start at offset 4 of a real-index block and
// end at 34, exactly where the usage map pointer begins.
constexpr std::size_t kIndexColumnSlots = 10;
constexpr std::size_t kContinuationHeader = 8;

// Column block.
constexpr std::size_t kColType = 0, kColMagic = 1, kColNumber = 5, kColVarIndex = 7, kColNumber2 = 9,
                      kColSortOrder = 11, kColSortVersion = 14, kColFlags = 15, kColExtraFlags = 16,
                      kColFixedOffset = 21, kColLength = 23;
// Real-index block.
constexpr std::size_t kRiColumns = 4, kRiUsageMap = 34, kRiRoot = 38, kRiFlags = 46;
// Logical-index block.
constexpr std::size_t kLiNumber = 4, kLiReal = 8, kLiRelType = 12, kLiRelIndex = 13, kLiRelTable = 17,
                      kLiCascadeUpdate = 21, kLiCascadeDelete = 22, kLiType = 23;

// Writes a 16-bit length counted in bytes, not characters, and then the UTF-16LE text: "Id"
// becomes 04 00 49 00 64 00. The readName lambda in DecodeTableDefinition is its inverse.
void PutName(std::vector<std::uint8_t>& out, const std::string& name) {
  std::vector<std::uint8_t> ucs;
  EncodeUcs2(name, ucs);
  std::uint8_t len[2];
  Put16(len, static_cast<std::uint32_t>(ucs.size()));
  out.insert(out.end(), len, len + 2);
  out.insert(out.end(), ucs.begin(), ucs.end());
}

}  // namespace

// Searches by column number, which need not equal the position in the vector. The pointer refers
// into columns, so it dies when that vector is resized or reordered; an unknown number gives
// nullptr.
const ColumnDef* TableDefinition::FindColumn(std::uint16_t number) const {
  for (const auto& c : columns)
    if (c.number == number) return &c;
  return nullptr;
}

// Takes the furthest end of a column instead of summing lengths, so gaps and the order of offsets
// do not matter: a column at 0 of 4 bytes and one at 8 of 8 bytes give 16. Booleans are left out,
// and a table without other fixed columns gives 0.
std::size_t TableDefinition::FixedAreaSize() const {
  std::size_t size = 0;
  for (const auto& c : columns)
    if (c.IsFixed() && !c.IsBoolean())
      size = std::max<std::size_t>(size, std::size_t{c.fixedOffset} + c.length);
  return size;
}

std::vector<std::uint8_t> EncodeTableDefinition(const TableDefinition& def) {
  std::vector<std::uint8_t> out(kHeaderSize + kCountBlockSize * def.realIndexes.size(), 0);
  out[kOffPageType] = 0x02;
  out[1] = 0x01;
  Put32(&out[kOffMagic], kMagic);
  Put32(&out[kOffRowCount], def.rowCount);
  Put32(&out[kOffAutonumber], def.autonumber);
  out[kOffAutonumberFlag] = 0x01;
  out[kOffTableType] = def.tableType;
  Put16(&out[kOffMaxColumns], def.maxColumns);
  Put16(&out[kOffVarColumns], def.variableColumns);
  Put16(&out[kOffColumnCount], static_cast<std::uint32_t>(def.columns.size()));
  Put32(&out[kOffLogicalCount], static_cast<std::uint32_t>(def.logicalIndexes.size()));
  Put32(&out[kOffRealCount], static_cast<std::uint32_t>(def.realIndexes.size()));
  Put32(&out[kOffOwnedMap], def.ownedMap);
  Put32(&out[kOffFreeMap], def.freeMap);
  // Only the first 8 of the 12 bytes in a count block are set; the rest stay zero from the
  // vector's construction.
  for (std::size_t i = 0; i < def.realIndexes.size(); ++i) {
    Put32(&out[kHeaderSize + kCountBlockSize * i], def.realIndexes[i].rowCountField);
    Put32(&out[kHeaderSize + kCountBlockSize * i + 4], def.realIndexes[i].uniqueCount);
  }
  for (const auto& c : def.columns) {
    std::array<std::uint8_t, kColumnBlockSize> b{};
    b[kColType] = static_cast<std::uint8_t>(c.type);
    Put32(&b[kColMagic], kMagic);
    Put16(&b[kColNumber], c.number);
    Put16(&b[kColVarIndex], c.varIndex);
    // The column number is stored twice in the block; the decoder takes the first copy.
    Put16(&b[kColNumber2], c.number);
    Put16(&b[kColSortOrder], c.sortOrder);
    b[kColSortVersion] = c.sortVersion;
    b[kColFlags] = c.flags;
    b[kColExtraFlags] = c.extraFlags;
    Put16(&b[kColFixedOffset], c.IsFixed() ? c.fixedOffset : 0);
    Put16(&b[kColLength], c.length);
    out.insert(out.end(), b.begin(), b.end());
  }
  // Names carry no column number and are matched to the blocks by position, so this loop must run
  // over the columns in the same order as the one above.
  for (const auto& c : def.columns) PutName(out, c.name);
  for (const auto& r : def.realIndexes) {
    std::array<std::uint8_t, kRealIndexBlockSize> b{};
    Put32(&b[0], kRealIndexMagic);
    for (std::size_t s = 0; s < kIndexColumnSlots; ++s) {
      if (s < r.columns.size()) {
        Put16(&b[kRiColumns + 3 * s], r.columns[s].number);
        b[kRiColumns + 3 * s + 2] = r.columns[s].ascending ? 0x01 : 0x00;
      } else {
        // 0xFFFF marks a free slot. It has to be written explicitly, because the zero left by the
        // initializer would read back as column number 0.
        Put16(&b[kRiColumns + 3 * s], 0xFFFF);
      }
    }
    Put32(&b[kRiUsageMap], r.usageMap);
    Put32(&b[kRiRoot], r.rootPage);
    b[kRiFlags] = r.flags;
    out.insert(out.end(), b.begin(), b.end());
  }
  for (const auto& l : def.logicalIndexes) {
    std::array<std::uint8_t, kLogicalIndexBlockSize> b{};
    Put32(&b[0], kMagic);
    Put32(&b[kLiNumber], l.number);
    Put32(&b[kLiReal], l.realIndex);
    b[kLiRelType] = l.relatedType;
    // The default of -1 is stored as FF FF FF FF and comes back as -1 through the signed cast in
    // the decoder.
    Put32(&b[kLiRelIndex], static_cast<std::uint32_t>(l.relatedIndex));
    Put32(&b[kLiRelTable], l.relatedTable);
    b[kLiCascadeUpdate] = l.cascadeUpdate;
    b[kLiCascadeDelete] = l.cascadeDelete;
    b[kLiType] = l.indexType;
    out.insert(out.end(), b.begin(), b.end());
  }
  for (const auto& l : def.logicalIndexes) PutName(out, l.name);
  // Long-value maps are keyed by column number, unlike the names, so columns of other types can
  // simply be left out.
  for (const auto& c : def.columns) {
    if (!c.IsLong()) continue;
    std::array<std::uint8_t, 10> b{};
    Put16(&b[0], c.number);
    Put32(&b[2], c.lvOwnedMap);
    Put32(&b[6], c.lvFreeMap);
    out.insert(out.end(), b.begin(), b.end());
  }
  out.push_back(0xFF);
  out.push_back(0xFF);
  // The length counts the whole string, header and FF FF terminator included, so it can be filled
  // in only after the last append.
  Put32(&out[kOffLength], static_cast<std::uint32_t>(out.size()));
  return out;
}

// With 4096-byte pages, 4088 bytes fit one page, while 4089 to 4096 take a second, empty one. For
// 8180 bytes the division gives 2 pages, but the last would be filled to 8 + 4084 = 4092, past the
// 4088 limit, so the answer is 3.
std::size_t TdefPageCount(std::size_t length) {
  // A definition may not end in the last 8 bytes of a page (Access then opens nothing in the
  // file): such a definition gets one more, empty, continuation page.
  constexpr std::size_t kTail = 8;
  if (length <= kPageSize - kTail) return 1;
  if (length <= kPageSize) return 2;
  std::size_t per = kPageSize - kContinuationHeader;
  std::size_t pages = 1 + (length - kPageSize + per - 1) / per;
  std::size_t onLast = kContinuationHeader + (length - kPageSize) - (pages - 2) * per;
  return onLast > kPageSize - kTail ? pages + 1 : pages;
}

// The logical bytes already contain room for the first page's header, so that page is copied
// whole; continuations start their data after a header of their own. The caller must pass as many
// pages as TdefPageCount returned, since bytes beyond the last page given are not written.
void WriteTdefPages(std::span<const std::uint8_t> logical, std::span<const PageNumber> pages,
                    const PageWriter& write) {
  std::array<std::uint8_t, kPageSize> page{};
  std::size_t pos = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    page.fill(0);
    std::size_t headerBytes = i == 0 ? 0 : kContinuationHeader;
    // On the extra empty continuation page nothing is left, so take is 0 and the page holds just
    // its header.
    std::size_t take = std::min(logical.size() - pos, kPageSize - headerBytes);
    std::memcpy(&page[headerBytes], logical.data() + pos, take);
    pos += take;
    // The header is set after the copy because on the first page the copy has just filled these
    // same bytes.
    page[0] = 0x02;
    page[1] = 0x01;
    std::size_t used = headerBytes + take;
    // Free space is counted short of the last 8 bytes of the page and stops at 0 rather than
    // wrapping: with 4096-byte pages, used = 4092 gives 0 and an empty continuation (used = 8)
    // gives 4080.
    Put16(&page[kOffFreeSpace], used + 8 >= kPageSize ? 0 : static_cast<std::uint32_t>(kPageSize - used - 8));
    Put32(&page[kOffNextPage], i + 1 < pages.size() ? pages[i + 1] : 0);
    write(pages[i], page);
  }
}

// Follows the next-page links until the declared length is covered or a link of 0 ends the chain.
// The result usually runs past the definition, since pages are appended to their end, and it can
// also be too short; DecodeTableDefinition checks the length and cuts off the excess.
std::vector<std::uint8_t> ReadTdefChain(PageNumber first, PageNumber pageCount, const PageReader& read,
                                        std::vector<PageNumber>* chainPages) {
  std::array<std::uint8_t, kPageSize> page{};
  std::vector<std::uint8_t> out;
  std::set<PageNumber> seen;
  PageNumber p = first;
  while (p != 0) {
    if (p >= pageCount) ThrowCorrupt(p, "table definition page beyond the end of the file");
    // Without this check, links that form a circle would keep appending pages until a large
    // declared length was reached.
    if (!seen.insert(p).second) ThrowCorrupt(p, "table definition chain loops");
    read(p, page);
    if (page[0] != 0x02) ThrowCorrupt(p, "not a table definition page");
    if (chainPages) chainPages->push_back(p);
    const std::size_t header = out.empty() ? 0 : kContinuationHeader;  // the first page is taken whole
    out.insert(out.end(), page.begin() + header, page.end());
    p = Get32(&page[kOffNextPage]);
    // The length field lies in the first page, which is complete in out from the first pass on, so
    // rereading it gives the same value each time.
    std::uint32_t length = Get32(&out[kOffLength]);
    if (out.size() >= length) break;
  }
  return out;
}

// Parses the sections with one running position, pos, that each of them advances by its own size.
// The page argument serves to name the place in errors.
TableDefinition DecodeTableDefinition(std::span<const std::uint8_t> logical, PageNumber page) {
  ByteView v(logical, page);
  TableDefinition def;
  std::uint32_t length = v.U32(kOffLength);
  if (length > logical.size()) ThrowCorrupt(page, "table definition longer than its pages");
  // From here on reads go through a view that ends at the declared length, so padding after the
  // definition is not taken for content.
  ByteView t(logical.subspan(0, length), page);
  def.rowCount = t.U32(kOffRowCount);
  def.autonumber = t.U32(kOffAutonumber);
  def.tableType = t.U8(kOffTableType);
  def.maxColumns = t.U16(kOffMaxColumns);
  def.variableColumns = t.U16(kOffVarColumns);
  std::size_t columnCount = t.U16(kOffColumnCount);
  std::size_t logicalCount = t.U32(kOffLogicalCount);
  std::size_t realCount = t.U32(kOffRealCount);
  // The counts are 32-bit values from the file and size the vectors below, so they are bounded
  // before any allocation; 1000 still passes.
  if (logicalCount > 1000 || realCount > 1000) ThrowCorrupt(page, "implausible index count");
  def.ownedMap = t.U32(kOffOwnedMap);
  def.freeMap = t.U32(kOffFreeMap);
  std::size_t pos = kHeaderSize;
  def.realIndexes.resize(realCount);
  for (std::size_t i = 0; i < realCount; ++i, pos += kCountBlockSize) {
    def.realIndexes[i].rowCountField = t.U32(pos);
    def.realIndexes[i].uniqueCount = t.U32(pos + 4);
  }
  def.columns.resize(columnCount);
  for (auto& c : def.columns) {
    t.Need(pos, kColumnBlockSize);
    c.type = static_cast<ColumnType>(t.U8(pos + kColType));
    c.number = t.U16(pos + kColNumber);
    c.varIndex = t.U16(pos + kColVarIndex);
    c.sortOrder = t.U16(pos + kColSortOrder);
    c.sortVersion = t.U8(pos + kColSortVersion);
    c.flags = t.U8(pos + kColFlags);
    c.extraFlags = t.U8(pos + kColExtraFlags);
    c.fixedOffset = t.U16(pos + kColFixedOffset);
    c.length = t.U16(pos + kColLength);
    pos += kColumnBlockSize;
  }
  auto readName = [&](std::string& name) {
    std::size_t n = t.U16(pos);
    name = DecodeUcs2(t.Sub(pos + 2, n));
    pos += 2 + n;
  };
  for (auto& c : def.columns) readName(c.name);
  for (auto& r : def.realIndexes) {
    t.Need(pos, kRealIndexBlockSize);
    for (std::size_t s = 0; s < kIndexColumnSlots; ++s) {
      std::uint16_t col = t.U16(pos + kRiColumns + 3 * s);
      // A free slot is skipped rather than ending the list, so columns in later slots are kept and
      // close up in their order.
      if (col == 0xFFFF) continue;
      r.columns.push_back({col, t.U8(pos + kRiColumns + 3 * s + 2) != 0});
    }
    r.usageMap = t.U32(pos + kRiUsageMap);
    r.rootPage = t.U32(pos + kRiRoot);
    r.flags = t.U8(pos + kRiFlags);
    pos += kRealIndexBlockSize;
  }
  def.logicalIndexes.resize(logicalCount);
  for (auto& l : def.logicalIndexes) {
    t.Need(pos, kLogicalIndexBlockSize);
    l.number = t.U32(pos + kLiNumber);
    l.realIndex = t.U32(pos + kLiReal);
    l.relatedType = t.U8(pos + kLiRelType);
    l.relatedIndex = static_cast<std::int32_t>(t.U32(pos + kLiRelIndex));
    l.relatedTable = t.U32(pos + kLiRelTable);
    l.cascadeUpdate = t.U8(pos + kLiCascadeUpdate);
    l.cascadeDelete = t.U8(pos + kLiCascadeDelete);
    l.indexType = t.U8(pos + kLiType);
    // Guarantees that realIndex can be used directly as a position in realIndexes: with two real
    // indexes, 0 and 1 pass and 2 is refused.
    if (l.realIndex >= realCount) ThrowCorrupt(page, "logical index names a missing real index");
    pos += kLogicalIndexBlockSize;
  }
  for (auto& l : def.logicalIndexes) readName(l.name);
  // Long-value column maps, until the FF FF terminator.
  while (pos + 2 <= length) {
    std::uint16_t col = t.U16(pos);
    if (col == 0xFFFF) break;
    // An entry cut off by the end of the definition ends the section quietly, as does a missing
    // terminator; columns without an entry keep map pointers of 0.
    if (pos + 10 > length) break;
    for (auto& c : def.columns) {
      if (c.number == col) {
        c.lvOwnedMap = t.U32(pos + 2);
        c.lvFreeMap = t.U32(pos + 6);
      }
    }
    pos += 10;
  }
  // Establishes the column-number order that the header promises. It must wait until the names are
  // read, because those pair with the blocks in stored order.
  std::sort(def.columns.begin(), def.columns.end(),
            [](const ColumnDef& a, const ColumnDef& b) { return a.number < b.number; });
  for (const auto& c : def.columns) {
    // Bounds the fixed offsets taken from the file, and with them the result of FixedAreaSize, to
    // one page. With 4096-byte pages, offset 4000 with length 100 ends at 4100 and is refused.
    if (c.IsFixed() && !c.IsBoolean() && std::size_t{c.fixedOffset} + c.length > kPageSize)
      ThrowCorrupt(page, "column '" + c.name + "' lies outside any row");
  }
  return def;
}

}  // namespace jet
