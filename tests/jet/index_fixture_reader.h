// Test helper for the index tests: just enough of a Jet 4 reader to take the tables, their
// real indexes and their live rows out of an Access-made file, so that the keys the encoder
// computes can be compared with the entries Access stored. Works on a file held in memory;
// anything unexpected throws std::runtime_error.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/jet/index_key.h"
#include "text/utf8.h"
#include "index_test_pages.h"

namespace jet::testing {

// Reads table definitions, indexes and rows straight from the pages of a file in memory. Tables
// goes through the rows of MSysObjects and calls Table for each local table; Table joins the
// definition pages with Tdef and parses them in stored order. Rows gets page numbers from
// MapPages, cuts out each row with RowBytes and decodes it by the table's columns. Row pointers
// hold the page in the upper 24 bits and the row in the low 8. Multi-byte numbers are
// little-endian and read with bounds checks.
struct FixtureColumn {
  ColumnType type = ColumnType::Text;
  std::uint16_t number = 0;
  std::uint16_t varIndex = 0;
  std::uint16_t fixedOffset = 0;
  std::uint16_t length = 0;
  bool fixed = false;
  std::string name;
};

struct FixtureIndex {
  std::vector<std::pair<std::uint16_t, bool>> columns;  // column number, ascending
  PageNumber root = 0;
  std::uint8_t flags = 0;
  std::uint32_t usageMap = 0;  // row pointer of the index's own usage map
};

struct FixtureRow {
  PageNumber page = 0;
  std::uint8_t row = 0;
  std::vector<dao::Value> values;  // by position in FixtureTable::columns
};

struct FixtureTable {
  std::string name;
  PageNumber tdefPage = 0;
  std::vector<FixtureColumn> columns;
  std::vector<FixtureIndex> indexes;
  std::uint32_t ownedMap = 0;  // row pointer: page << 8 | row

  // Index columns and null-mask bits go by column number, which need not equal the position in the
  // vector, hence the search.
  std::size_t Position(std::uint16_t number) const {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (columns[k].number == number) return k;
    }
    throw std::runtime_error("no column " + std::to_string(number));
  }
};

// Text as stored (compressed or UCS-2) to UTF-8.
inline std::string StoredTextToUtf8(std::span<const std::uint8_t> s) {
  std::u16string units;
  // The bytes FF FE mark compressed text; without them the bytes are plain two-byte units.
  if (s.size() >= 2 && s[0] == 0xFF && s[1] == 0xFE) {
    bool compressed = true;
    for (std::size_t i = 2; i < s.size();) {
      if (s[i] == 0) {
        // A zero byte switches between one-byte and two-byte units and yields no character. FF FE
        // 41 00 42 01 00 43 gives U+0041, U+0142 and U+0043.
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        units.push_back(s[i++]);
      } else {
        if (i + 1 >= s.size()) break;
        units.push_back(static_cast<char16_t>(s[i] | (s[i + 1] << 8)));
        i += 2;
      }
    }
  } else {
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
      units.push_back(static_cast<char16_t>(s[i] | (s[i + 1] << 8)));
    }
  }
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
      // Joins a surrogate pair and steps over its second half: D83D DE00 becomes U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    txt::AppendUtf8(c, out);
  }
  return out;
}

class FixtureReader {
 public:
  explicit FixtureReader(VectorPageFile& file) : file_(file) {}

  // Every table MSysObjects lists as a local table (type 1), system tables included.
  std::vector<FixtureTable> Tables() {
    // The catalogue's own definition is read from page 2, which is what makes the other tables
    // findable.
    const FixtureTable objects = Table(2, "MSysObjects");
    const std::size_t id = Named(objects, "Id"), name = Named(objects, "Name"), type = Named(objects, "Type");
    std::vector<FixtureTable> tables;
    for (const FixtureRow& row : Rows(objects)) {
      const dao::Value& t = row.values[type];
      if (t.IsNull() || t.AsInteger() != 1) continue;
      // The low 24 bits of the Id are the table's definition page; the mask also drops the sign.
      const auto page = static_cast<PageNumber>(row.values[id].AsLong() & 0x00FFFFFF);
      tables.push_back(Table(page, row.values[name].AsText()));
    }
    return tables;
  }

  FixtureTable Table(PageNumber tdefPage, std::string name) {
    const std::vector<std::uint8_t> d = Tdef(tdefPage);
    FixtureTable t;
    t.name = std::move(name);
    t.tdefPage = tdefPage;
    const std::uint32_t columns = U16(d, 45), realCount = U32(d, 51);
    t.ownedMap = U32(d, 55);
    // The cursor runs on through all blocks, so they must be read in this order. With 2 real
    // indexes and 5 columns, the columns start at 63 + 24 = 87 and the names at 87 + 125 = 212.
    std::size_t at = 63 + 12 * std::size_t{realCount};
    for (std::uint32_t k = 0; k < columns; ++k, at += 25) {
      FixtureColumn c;
      c.type = static_cast<ColumnType>(At(d, at));
      c.number = static_cast<std::uint16_t>(U16(d, at + 5));
      c.varIndex = static_cast<std::uint16_t>(U16(d, at + 7));
      c.fixed = (At(d, at + 15) & 0x01) != 0;
      c.fixedOffset = static_cast<std::uint16_t>(U16(d, at + 21));
      c.length = static_cast<std::uint16_t>(U16(d, at + 23));
      t.columns.push_back(c);
    }
    for (FixtureColumn& c : t.columns) {
      const std::uint32_t len = U16(d, at);
      std::string name8;
      // Keeps the low byte of each two-byte unit, which is enough for ASCII names.
      for (std::uint32_t k = 0; k < len; k += 2) name8.push_back(static_cast<char>(U16(d, at + 2 + k)));
      c.name = name8;
      at += 2 + len;
    }
    for (std::uint32_t k = 0; k < realCount; ++k, at += 52) {
      FixtureIndex index;
      for (std::size_t slot = 0; slot < 10; ++slot) {
        // Ten slots of three bytes each: a column number, then a byte that is nonzero for
        // ascending. 0xFFFF ends the list early.
        const std::uint32_t number = U16(d, at + 4 + 3 * slot);
        if (number == 0xFFFF) break;
        index.columns.emplace_back(static_cast<std::uint16_t>(number), At(d, at + 6 + 3 * slot) != 0);
      }
      // The file stores the row byte first and the page after it. Bytes 02 10 00 00 give 0x1002,
      // page 0x10 and row 2.
      index.usageMap = (U32(d, at + 35) & 0xFFFFFF) << 8 | At(d, at + 34);
      index.root = U32(d, at + 38);
      index.flags = At(d, at + 46);
      t.indexes.push_back(index);
    }
    return t;
  }

  // Live rows in page, row order, from the pages of the table's owned-pages map. A row moved to
  // another page keeps the address of its first slot.
  std::vector<FixtureRow> Rows(const FixtureTable& t) {
    std::vector<FixtureRow> rows;
    for (PageNumber page : MapPages(t.ownedMap)) {
      const auto p = file_.Page(page);
      // Mapped pages that are not data pages of this table are passed over.
      if (p[0] != 0x01 || U32(p, 4) != t.tdefPage) continue;
      const std::uint32_t slots = U16(p, 12);
      // A row number has one byte in a row pointer, hence the limit of 256.
      for (std::uint32_t r = 0; r < slots && r < 256; ++r) {
        std::uint16_t flags = 0;
        std::span<const std::uint8_t> bytes = RowBytes(page, r, &flags);
        // 0x8000 marks a slot without a live row.
        if (flags & 0x8000) continue;
        if (flags & 0x4000) {
          if (bytes.size() < 4) throw std::runtime_error("short overflow pointer");
          // The slot of a moved row holds a pointer: 05 34 12 00 means row 5 on page 0x1234.
          const PageNumber target = bytes[1] | (bytes[2] << 8) | (PageNumber{bytes[3]} << 16);
          bytes = RowBytes(target, bytes[0], &flags);
        }
        FixtureRow row;
        row.page = page;
        row.row = static_cast<std::uint8_t>(r);
        row.values = DecodeRow(t, bytes);
        rows.push_back(std::move(row));
      }
    }
    return rows;
  }

  // U16 and U32 go through this check too, so a read past the end throws.
  static std::uint8_t At(std::span<const std::uint8_t> d, std::size_t at) {
    if (at >= d.size()) throw std::runtime_error("read past a buffer");
    return d[at];
  }
  static std::uint32_t U16(std::span<const std::uint8_t> d, std::size_t at) {
    return At(d, at) | (std::uint32_t{At(d, at + 1)} << 8);
  }
  static std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
    return U16(d, at) | (U16(d, at + 2) << 16);
  }
  static std::size_t Named(const FixtureTable& t, const std::string& name) {
    for (std::size_t k = 0; k < t.columns.size(); ++k) {
      if (t.columns[k].name == name) return k;
    }
    throw std::runtime_error("no column " + name);
  }

  std::span<const std::uint8_t> Page(PageNumber n) {
    if (n >= file_.PageCount()) throw std::runtime_error("page past the end");
    return file_.Page(n);
  }

  std::vector<std::uint8_t> Tdef(PageNumber first) {
    std::vector<std::uint8_t> d;
    PageNumber n = first;
    // The limit of 64 pages ends the walk even if the links form a circle.
    for (int guard = 0; n != 0 && guard < 64; ++guard) {
      const auto p = Page(n);
      if (p[0] != 0x02) throw std::runtime_error("not a table definition page");
      // Later pages lose their 8-byte header, so offsets run on as in one block: offset 4096 is
      // byte 8 of the second page.
      d.insert(d.end(), p.begin() + (d.empty() ? 0 : 8), p.end());
      n = U32(p, 4);
    }
    return d;
  }

  std::span<const std::uint8_t> RowBytes(PageNumber page, unsigned row, std::uint16_t* flags) {
    const auto p = Page(page);
    if (row >= U16(p, 12)) throw std::runtime_error("row past the slot table");
    const std::uint32_t slot = U16(p, 14 + 2 * row);
    *flags = static_cast<std::uint16_t>(slot & 0xC000);
    const std::uint32_t start = slot & 0x1FFF;
    // Rows fill the page from its end downwards, so a row ends where the one before it starts.
    // With starts 3840 and 3712, row 0 has 256 bytes and row 1 has 128.
    const std::uint32_t end = row == 0 ? 4096 : (U16(p, 14 + 2 * (row - 1)) & 0x1FFF);
    if (start > end || end > 4096) throw std::runtime_error("bad row bounds");
    return p.subspan(start, end - start);
  }

  // Pages a usage map (addressed by a row pointer) lists.
  std::vector<PageNumber> MapPages(std::uint32_t rowPointer) {
    std::uint16_t flags = 0;
    const auto map = RowBytes(rowPointer >> 8, rowPointer & 0xFF, &flags);
    std::vector<PageNumber> pages;
    const auto addBits = [&pages](std::span<const std::uint8_t> bits, PageNumber base) {
      for (std::size_t k = 0; k < bits.size() * 8; ++k) {
        // The lowest bit comes first: byte 0x05 with base 100 lists pages 100 and 102.
        if (bits[k / 8] & (1u << (k % 8))) pages.push_back(base + static_cast<PageNumber>(k));
      }
    };
    // Kind 0 holds a first page number and the bits themselves; otherwise the map lists bitmap
    // pages.
    if (At(map, 0) == 0) {
      addBits(map.subspan(5), U32(map, 1));
    } else {
      for (std::size_t j = 0; 1 + 4 * j + 4 <= map.size(); ++j) {
        const PageNumber bitmap = U32(map, 1 + 4 * j);
        // Each bitmap page covers 4092 * 8 = 32736 pages. A zero entry lists none but keeps its
        // place, so entry 2 still starts at page 65472.
        if (bitmap != 0) addBits(Page(bitmap).subspan(4), static_cast<PageNumber>(j * 4092 * 8));
      }
    }
    return pages;
  }

 private:
  std::vector<dao::Value> DecodeRow(const FixtureTable& t, std::span<const std::uint8_t> r) {
    const std::uint32_t n = U16(r, 0);
    const std::size_t maskBytes = (n + 7) / 8;
    if (r.size() < 2 + maskBytes) throw std::runtime_error("short row");
    const std::size_t maskAt = r.size() - maskBytes;
    std::uint32_t varCount = 0;
    bool hasVar = false;
    for (const FixtureColumn& c : t.columns) hasVar = hasVar || !c.fixed;
    // This count stands just before the null mask, and is read only if the table has a variable
    // column.
    if (hasVar) varCount = U16(r, maskAt - 2);
    std::vector<dao::Value> values;
    for (const FixtureColumn& c : t.columns) {
      // A column numbered at or above the row's own column count has no mask bit and is taken as
      // Null.
      const bool present = c.number < n && (r[maskAt + c.number / 8] & (1u << (c.number % 8)));
      // A Boolean's value is its mask bit, so it must be handled before the Null test.
      if (c.type == ColumnType::Boolean) {
        values.emplace_back(static_cast<std::int16_t>(present ? -1 : 0));
        continue;
      }
      if (!present) {
        values.emplace_back();
        continue;
      }
      std::span<const std::uint8_t> v;
      if (c.fixed) {
        // Fixed offsets count from behind the two-byte column count.
        v = r.subspan(2 + c.fixedOffset, c.length);
      } else {
        if (c.varIndex >= varCount) {
          values.emplace_back();
          continue;
        }
        // The offsets run backwards from the count. With two variable columns the starts are at
        // maskAt - 4 and maskAt - 6, and the end of the last at maskAt - 8.
        const std::size_t slotAt = maskAt - 4 - 2 * std::size_t{c.varIndex};
        const std::uint32_t begin = U16(r, slotAt);
        const std::uint32_t end =
            c.varIndex + 1u == varCount ? U16(r, maskAt - 4 - 2 * varCount) : U16(r, slotAt - 2);
        if (begin > end || end > r.size()) throw std::runtime_error("bad variable column");
        v = r.subspan(begin, end - begin);
      }
      values.push_back(Decode(c, v));
    }
    return values;
  }

  static dao::Value Decode(const FixtureColumn& c, std::span<const std::uint8_t> v) {
    const auto le = [&v](std::size_t n) {
      std::uint64_t x = 0;
      for (std::size_t k = 0; k < n; ++k) x |= std::uint64_t{At(v, k)} << (8 * k);
      return x;
    };
    switch (c.type) {
      case ColumnType::Byte: return static_cast<std::int16_t>(le(1));
      case ColumnType::Integer: return static_cast<std::int16_t>(le(2));
      case ColumnType::Long: return static_cast<std::int32_t>(le(4));
      // Money is an integer in ten-thousandths: 12500 gives 1.25.
      case ColumnType::Money: return static_cast<double>(static_cast<std::int64_t>(le(8))) / 10000.0;
      case ColumnType::Float: {
        const auto bits = static_cast<std::uint32_t>(le(4));
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
      }
      case ColumnType::Double:
      case ColumnType::DateTime: {
        const std::uint64_t bits = le(8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
      }
      case ColumnType::Text: return StoredTextToUtf8(v);
      // Memo lands here too, so its value is the bytes stored in the row, not decoded text.
      default: return std::string(v.begin(), v.end());  // binary and others: raw bytes
    }
  }

  // Only a reference is kept, so the page file must outlive the reader.
  VectorPageFile& file_;
};

}  // namespace jet::testing
