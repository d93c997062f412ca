// Index B-trees on pages: leaf pages (type 0x04) and intermediate pages (type 0x03) with
// prefix-compressed entries, written in one pass from entries sorted by (key, page, row), and
// read back for lookups and checks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/jet/page_file.h"

namespace jet {

struct IndexEntry {
  std::string key;        // from IndexKey / AppendIndexKey
  PageNumber dataPage;    // data page of the row
  std::uint8_t row;       // row number on that page
};

// Where the tree writer gets pages: a new page number, then the page's bytes.
struct IndexPageSink {
  std::function<PageNumber()> allocatePage;
  std::function<void(PageNumber, std::span<const std::uint8_t>)> writePage;
};

// Writes the tree for entries (sorted; equal keys in (page, row) order). tdefPage is the owning
// table definition's page, stored in every index page. Returns the root page (an empty leaf
// page when entries is empty).
PageNumber WriteIndexTree(std::span<const IndexEntry> entries, PageNumber tdefPage,
                          IndexPageSink& sink);

// Reads every entry of the tree rooted at root, in index order. Corrupt pages throw EngineError
// (never read past a buffer).
std::vector<IndexEntry> ReadIndexTree(PageFile& file, PageNumber root);

}  // namespace jet
