// Index B-trees on pages: leaf pages (type 0x04) and intermediate pages (type 0x03) with
// prefix-compressed entries, written in one pass from entries sorted by (key, page, row), and
// read back for lookups and checks.
//
// The writer owns nothing beyond one call: it reads the caller's entries, asks the sink for page
// numbers and hands it finished pages. The reader returns entries it owns.
//
// An index page (little-endian unless said otherwise):
//   offset  size  meaning
//   0x000   1     page type: 0x04 leaf, 0x03 intermediate (node)
//   0x001   1     0x01
//   0x002   2     free bytes of the entry area
//   0x004   4     the owning table's definition (TDEF) page
//   0x008   4     0
//   0x00C   4     previous page of the same level (0: none)
//   0x010   4     next page of the same level (0: none)
//   0x014   4     tail page: a node's last child, which has no entry of its own (0: none)
//   0x018   2     length of the prefix the page's keys share, stored only in the first entry
//   0x01A   1     0x00 on a leaf, 0x01 on a node
//   0x01B   453   entry mask: bit k (byte k / 8, bit k % 8) set where an entry ends at byte k
//                 of the entry area
//   0x1E0   3616  entry area: the entries in key order, packed, each
//                   the key (the first entry whole, later ones without the shared prefix),
//                   the row's data page (3 bytes, big-endian) and row number (1 byte),
//                   on a node: the child page holding the entries up to this one (4 bytes,
//                   big-endian)
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/jet/page_file.h"

namespace jet {

struct IndexEntry {
  std::string key;      // from IndexKey / AppendIndexKey
  PageNumber dataPage;  // data page of the row
  std::uint8_t row;     // row number on that page
};

// The same entry with its key held elsewhere (for callers that keep keys in one buffer).
struct IndexEntryRef {
  std::string_view key;
  PageNumber dataPage;
  std::uint8_t row;
};

// Where the tree writer gets pages: a new page number, then the page's bytes.
struct IndexPageSink {
  std::function<PageNumber()> allocatePage;
  std::function<void(PageNumber, std::span<const std::uint8_t>)> writePage;
};

// Layout of an index page.
inline constexpr std::uint8_t kIndexNodePage = 0x03;
inline constexpr std::uint8_t kIndexLeafPage = 0x04;
inline constexpr std::size_t kIndexEntriesOffset = 0x1E0;                            // first entry
inline constexpr std::size_t kIndexEntryCapacity = kPageSize - kIndexEntriesOffset;  // 3616

// Writes the tree for entries (sorted; equal keys in (page, row) order). tdefPage is the owning
// table definition's page, stored in every index page. Returns the root page (an empty leaf
// page when entries is empty). The root is the first page allocated, then the leaves in key
// order, then the intermediate levels from the bottom up. Throws EngineError when a single
// entry cannot fit on a page.
PageNumber WriteIndexTree(std::span<const IndexEntry> entries, PageNumber tdefPage, IndexPageSink& sink);
PageNumber WriteIndexTree(std::span<const IndexEntryRef> entries, PageNumber tdefPage, IndexPageSink& sink);

// Reads every entry of the tree rooted at root, in index order. Corrupt pages throw EngineError
// (never read past a buffer). pagesRead, when given, receives the pages of the tree (unordered).
std::vector<IndexEntry> ReadIndexTree(PageFile& file, PageNumber root,
                                      std::vector<PageNumber>* pagesRead = nullptr);

// One index page taken apart (prefixes re-attached). For checks and lookups.
struct IndexPageContents {
  std::uint8_t type = 0;  // kIndexLeafPage or kIndexNodePage
  PageNumber tdefPage = 0, prev = 0, next = 0, tail = 0;
  std::vector<IndexEntry> entries;
  std::vector<PageNumber> children;  // node pages: the child of each entry
};

// Decodes the index page numbered n (for messages). Throws EngineError for a page that is not
// a well-formed index page.
IndexPageContents DecodeIndexPage(std::span<const std::uint8_t> page, PageNumber n,
                                  const std::string& path = "");

}  // namespace jet
