#include "engine/jet/index_tree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <unordered_set>

#include "engine/base/engine_error.h"
#include "engine/jet/errors.h"

namespace jet {
namespace {

constexpr std::size_t kFreeSpaceOffset = 0x02;
constexpr std::size_t kTdefOffset = 0x04;
constexpr std::size_t kPrevOffset = 0x0C;
constexpr std::size_t kNextOffset = 0x10;
constexpr std::size_t kTailOffset = 0x14;
constexpr std::size_t kPrefixOffset = 0x18;
constexpr std::size_t kNodeMarkOffset = 0x1A;
constexpr std::size_t kMaskOffset = 0x1B;
constexpr std::size_t kMaskBytes = kIndexEntriesOffset - kMaskOffset;  // 453
constexpr std::size_t kRowPointerSize = 4;
constexpr std::size_t kChildPointerSize = 4;
constexpr int kMaxTreeDepth = 32;

void PutLe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
std::uint32_t GetLe16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t GetLe32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

std::size_t CommonPrefix(std::string_view a, std::string_view b, std::size_t limit) {
  limit = std::min({limit, a.size(), b.size()});
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: read in memory order, the first byte that differs is the lowest
    // one set in the words' difference. The last word ends at limit, overlapping bytes already
    // found equal, and a limit below eight takes the first word of keys that long, so that no
    // byte is compared alone.
    const auto firstDifference = [&](std::size_t at) -> std::size_t {
      std::uint64_t x, y;
      std::memcpy(&x, a.data() + at, 8);
      std::memcpy(&y, b.data() + at, 8);
      return x == y ? 8 : static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
    };
    if (limit >= 8) {
      for (; i + 8 <= limit; i += 8) {
        if (const std::size_t d = firstDifference(i); d < 8) return i + d;
      }
      if (i < limit) return limit - 8 + firstDifference(limit - 8);
      return limit;
    }
    if (a.size() >= 8 && b.size() >= 8) return std::min(limit, firstDifference(0));
  }
  while (i < limit && a[i] == b[i]) ++i;
  return i;
}

// Entries of a page are packed while they fit in the entry area, first whole and the rest
// without the bytes every key on the page shares, when that sharing is needed to make them fit.
struct PageFill {
  std::size_t bytes = 0;   // uncompressed size of the stored entries
  std::size_t count = 0;   // stored entries
  std::size_t prefix = 0;  // bytes shared by the keys of the first and last stored entry

  std::size_t StoredBytes() const {
    return bytes <= kIndexEntryCapacity ? bytes : bytes - prefix * (count - 1);
  }
  std::size_t Prefix() const { return bytes <= kIndexEntryCapacity ? 0 : prefix; }
  // Adds an entry of size bytes whose key is key, the first stored key being first; returns
  // false (and changes nothing) when the page would overflow.
  bool TryAdd(std::string_view first, std::string_view key, std::size_t size) {
    PageFill next = *this;
    next.prefix = count == 0 ? key.size() : CommonPrefix(first, key, prefix);
    next.bytes += size;
    next.count += 1;
    if (next.StoredBytes() > kIndexEntryCapacity) return false;
    *this = next;
    return true;
  }
};

[[noreturn]] void ThrowTooLong(std::size_t size) {
  dao::ThrowError(dao::kErrOperationNotSupported,
                  "Operation is not supported for this type of object. (an index entry of " +
                      std::to_string(size) + " bytes does not fit on an index page)");
}

// One page of a level: the items [first, last] of the level below (entries for leaves, pages
// for nodes). On a node page the last item is the tail unless tailStored says it has an entry.
struct PagePlan {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t greatest;   // index of the greatest leaf entry under this page
  bool tailStored = false;  // node with a single child: its entry is stored, tail is 0
  PageFill fill = {};       // leaves: how the entries fill the page (the writer needs no rerun)
};

template <typename Entry>
std::vector<PagePlan> PlanLeaves(std::span<const Entry> entries) {
  std::vector<PagePlan> pages;
  pages.reserve(entries.size() / 256 + 1);
  std::size_t i = 0;
  while (i < entries.size()) {
    PageFill fill;
    std::size_t j = i;
    while (j < entries.size() &&
           fill.TryAdd(entries[i].key, entries[j].key, entries[j].key.size() + kRowPointerSize)) {
      ++j;
    }
    if (j == i) ThrowTooLong(entries[i].key.size() + kRowPointerSize);
    const auto last = static_cast<std::uint32_t>(j - 1);
    pages.push_back({static_cast<std::uint32_t>(i), last, last, false, fill});
    i = j;
  }
  return pages;
}

// Groups the pages of one level under parent node pages: each parent stores an entry for each
// child but its last, which it reaches through its tail pointer.
template <typename Entry>
std::vector<PagePlan> PlanNodes(std::span<const Entry> entries, const std::vector<PagePlan>& below) {
  std::vector<PagePlan> pages;
  pages.reserve(below.size() / 64 + 1);
  const std::size_t n = below.size();
  std::size_t c = 0;
  while (c < n) {
    const std::size_t first = c;
    PageFill fill;
    const std::string_view firstKey = entries[below[first].greatest].key;
    while (c + 1 < n) {
      const std::string_view key = entries[below[c].greatest].key;
      if (!fill.TryAdd(firstKey, key, key.size() + kRowPointerSize + kChildPointerSize)) break;
      ++c;
    }
    if (c == first && c + 1 < n) {
      ThrowTooLong(entries[below[c].greatest].key.size() + kRowPointerSize + kChildPointerSize);
    }
    pages.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(c), below[c].greatest});
    ++c;
  }
  // A last parent left with a single child takes over its neighbour's tail child, so that every
  // parent has at least two children; with no child to spare it stores its only entry.
  if (pages.size() >= 2 && pages.back().first == pages.back().last) {
    PagePlan& prev = pages[pages.size() - 2];
    if (prev.last - prev.first >= 2) {
      --prev.last;
      prev.greatest = below[prev.last].greatest;
      --pages.back().first;
    } else {
      pages.back().tailStored = true;
    }
  }
  return pages;
}

// An entry of a node page: the greatest leaf entry under a child, and the child.
struct NodeItem {
  std::uint32_t entry;
  PageNumber child;
};

// Writes pages into one reused buffer.
template <typename Entry>
class PageWriter {
 public:
  PageWriter(std::span<const Entry> entries, PageNumber tdefPage, IndexPageSink& sink)
      : entries_(entries), tdefPage_(tdefPage), sink_(sink) {}

  // items are the entries of the page in order: for a leaf, entry indices; for a node, the
  // greatest entry of each stored child and its page.
  // planned, when given, is how items fill the page (as PlanLeaves found it).
  template <typename Item>
  void Write(PageNumber n, bool leaf, std::span<const Item> items, PageNumber prev, PageNumber next,
             PageNumber tail, const PageFill* planned = nullptr) {
    page_.fill(0);
    std::uint8_t* p = page_.data();
    PageFill fill;
    const std::size_t pointers = kRowPointerSize + (leaf ? 0 : kChildPointerSize);
    if (planned != nullptr) {
      fill = *planned;
    } else {
      for (const Item& item : items) {
        const Entry& e = entries_[EntryOf(item)];
        if (!fill.TryAdd(entries_[EntryOf(items.front())].key, e.key, e.key.size() + pointers)) {
          ThrowTooLong(e.key.size() + pointers);
        }
      }
    }
    const std::size_t prefix = fill.Prefix();
    p[0] = leaf ? kIndexLeafPage : kIndexNodePage;
    p[1] = 0x01;
    PutLe16(p + kFreeSpaceOffset, static_cast<std::uint32_t>(kIndexEntryCapacity - fill.StoredBytes()));
    PutLe32(p + kTdefOffset, tdefPage_);
    PutLe32(p + kPrevOffset, prev);
    PutLe32(p + kNextOffset, next);
    PutLe32(p + kTailOffset, tail);
    PutLe16(p + kPrefixOffset, static_cast<std::uint32_t>(prefix));
    p[kNodeMarkOffset] = leaf ? 0x00 : 0x01;
    std::size_t offset = 0;
    std::uint8_t* data = p + kIndexEntriesOffset;
    bool firstEntry = true;
    [[maybe_unused]] std::string_view previousKey;
    for (const Item& item : items) {
      const Entry& e = entries_[EntryOf(item)];
      assert((firstEntry || previousKey <= std::string_view(e.key)) && "entries come sorted");
      assert(e.key.size() >= prefix && "every key holds the shared prefix");
      previousKey = e.key;
      const std::size_t skip = firstEntry ? 0 : prefix;
      firstEntry = false;
      std::memcpy(data + offset, e.key.data() + skip, e.key.size() - skip);
      offset += e.key.size() - skip;
      data[offset++] = static_cast<std::uint8_t>(e.dataPage >> 16);
      data[offset++] = static_cast<std::uint8_t>(e.dataPage >> 8);
      data[offset++] = static_cast<std::uint8_t>(e.dataPage);
      data[offset++] = e.row;
      if (!leaf) {
        const PageNumber child = ChildOf(item);
        for (int k = 3; k >= 0; --k) data[offset++] = static_cast<std::uint8_t>(child >> (8 * k));
      }
      p[kMaskOffset + offset / 8] |= static_cast<std::uint8_t>(1u << (offset % 8));
    }
    assert(offset == fill.StoredBytes() && offset <= kIndexEntryCapacity &&
           "the page holds what was planned");
    sink_.writePage(n, page_);
  }

 private:
  static std::uint32_t EntryOf(std::uint32_t index) { return index; }
  static std::uint32_t EntryOf(const NodeItem& item) { return item.entry; }
  static PageNumber ChildOf(const NodeItem& item) { return item.child; }
  static PageNumber ChildOf(std::uint32_t) { return 0; }

  std::span<const Entry> entries_;
  PageNumber tdefPage_;
  IndexPageSink& sink_;
  std::array<std::uint8_t, kPageSize> page_{};
};

// A damaged index page: the engine's corrupt-file error, naming the file and the page.
[[noreturn]] void ThrowCorruptPage(const std::string& path, PageNumber n, const std::string& detail) {
  try {
    ThrowCorrupt(n, "index page: " + detail);
  } catch (dao::EngineError& error) {
    error.file = path;
    throw;
  }
}

bool EntryLess(const IndexEntry& a, const IndexEntry& b) {
  if (a.key != b.key) return a.key < b.key;  // std::string compares as unsigned bytes
  if (a.dataPage != b.dataPage) return a.dataPage < b.dataPage;
  return a.row < b.row;
}

void ReadSubtree(PageFile& file, PageNumber n, int depth, std::unordered_set<PageNumber>& seen,
                 std::vector<std::uint8_t>& buffer, std::vector<IndexEntry>& out) {
  if (depth > kMaxTreeDepth) ThrowCorruptPage(file.Path(), n, "the tree is too deep");
  if (n == 0 || n >= file.PageCount()) ThrowCorruptPage(file.Path(), n, "page number out of range");
  if (!seen.insert(n).second) ThrowCorruptPage(file.Path(), n, "page reached twice");
  buffer.resize(kPageSize);
  file.ReadPage(n, buffer);
  IndexPageContents contents = DecodeIndexPage(buffer, n, file.Path());
  if (contents.type == kIndexLeafPage) {
    for (IndexEntry& e : contents.entries) {
      if (!out.empty() && !EntryLess(out.back(), e)) {
        ThrowCorruptPage(file.Path(), n, "entries out of order");
      }
      out.push_back(std::move(e));
    }
    return;
  }
  if (contents.children.empty() && contents.tail == 0) {
    ThrowCorruptPage(file.Path(), n, "intermediate page without children");
  }
  for (PageNumber child : contents.children) ReadSubtree(file, child, depth + 1, seen, buffer, out);
  if (contents.tail != 0) ReadSubtree(file, contents.tail, depth + 1, seen, buffer, out);
}

template <typename Entry>
PageNumber WriteTree(std::span<const Entry> entries, PageNumber tdefPage, IndexPageSink& sink) {
  PageWriter<Entry> writer(entries, tdefPage, sink);
  const PageNumber root = sink.allocatePage();
  if (entries.empty()) {
    writer.template Write<std::uint32_t>(root, true, {}, 0, 0, 0);
    return root;
  }

  // Plan every level first: a node page's links depend on how its own level is grouped.
  std::vector<std::vector<PagePlan>> levels;
  levels.push_back(PlanLeaves(entries));
  while (levels.back().size() > 1) levels.push_back(PlanNodes<Entry>(entries, levels.back()));

  // Page numbers: the root first, then the leaves, then the node levels upwards.
  std::vector<std::vector<PageNumber>> numbers(levels.size());
  numbers.back().push_back(root);
  for (std::size_t level = 0; level + 1 < levels.size(); ++level) {
    numbers[level].reserve(levels[level].size());
    for (std::size_t k = 0; k < levels[level].size(); ++k) {
      numbers[level].push_back(sink.allocatePage());
    }
  }

  // Leaves form one chain in key order.
  const std::vector<PagePlan>& leaves = levels[0];
  std::vector<std::uint32_t> leafItems;
  for (std::size_t k = 0; k < leaves.size(); ++k) {
    leafItems.clear();
    for (std::uint32_t e = leaves[k].first; e <= leaves[k].last; ++e) leafItems.push_back(e);
    const PageNumber prev = k == 0 ? 0 : numbers[0][k - 1];
    const PageNumber next = k + 1 == leaves.size() ? 0 : numbers[0][k + 1];
    writer.template Write<std::uint32_t>(numbers[0][k], true, leafItems, prev, next, 0, &leaves[k].fill);
  }

  // Node pages are linked only to the other children of their own parent.
  std::vector<NodeItem> nodeItems;
  for (std::size_t level = 1; level < levels.size(); ++level) {
    const std::vector<PagePlan>& pages = levels[level];
    const std::vector<PagePlan>& below = levels[level - 1];
    std::vector<bool> linkedToNext(pages.size(), false);
    if (level + 1 < levels.size()) {
      for (const PagePlan& parent : levels[level + 1]) {
        for (std::uint32_t k = parent.first; k < parent.last; ++k) linkedToNext[k] = true;
      }
    }
    for (std::size_t k = 0; k < pages.size(); ++k) {
      const PagePlan& plan = pages[k];
      nodeItems.clear();
      const std::uint32_t stored = plan.tailStored ? plan.last + 1 : plan.last;
      for (std::uint32_t c = plan.first; c < stored; ++c) {
        nodeItems.push_back({below[c].greatest, numbers[level - 1][c]});
      }
      const PageNumber tail = plan.tailStored ? 0 : numbers[level - 1][plan.last];
      const PageNumber prev = k > 0 && linkedToNext[k - 1] ? numbers[level][k - 1] : 0;
      const PageNumber next = linkedToNext[k] ? numbers[level][k + 1] : 0;
      writer.template Write<NodeItem>(numbers[level][k], false, nodeItems, prev, next, tail);
    }
  }
  return root;
}

}  // namespace

PageNumber WriteIndexTree(std::span<const IndexEntry> entries, PageNumber tdefPage, IndexPageSink& sink) {
  return WriteTree(entries, tdefPage, sink);
}

PageNumber WriteIndexTree(std::span<const IndexEntryRef> entries, PageNumber tdefPage, IndexPageSink& sink) {
  return WriteTree(entries, tdefPage, sink);
}

IndexPageContents DecodeIndexPage(std::span<const std::uint8_t> page, PageNumber n, const std::string& path) {
  if (page.size() != kPageSize) ThrowCorruptPage(path, n, "wrong page size");
  const std::uint8_t* p = page.data();
  IndexPageContents contents;
  contents.type = p[0];
  if (contents.type != kIndexLeafPage && contents.type != kIndexNodePage) {
    ThrowCorruptPage(path, n, "not an index page (type " + std::to_string(p[0]) + ")");
  }
  const bool leaf = contents.type == kIndexLeafPage;
  contents.tdefPage = GetLe32(p + kTdefOffset);
  contents.prev = GetLe32(p + kPrevOffset);
  contents.next = GetLe32(p + kNextOffset);
  contents.tail = GetLe32(p + kTailOffset);
  const std::size_t prefix = GetLe16(p + kPrefixOffset);
  const std::size_t pointers = kRowPointerSize + (leaf ? 0 : kChildPointerSize);
  const std::uint8_t* data = p + kIndexEntriesOffset;

  std::size_t start = 0;
  std::string firstEntry;  // the whole first entry, source of the shared prefix
  for (std::size_t byte = 0; byte < kMaskBytes; ++byte) {
    std::uint8_t bits = p[kMaskOffset + byte];
    while (bits != 0) {
      const int bit = std::countr_zero(bits);
      bits &= static_cast<std::uint8_t>(bits - 1);
      const std::size_t end = byte * 8 + static_cast<std::size_t>(bit);
      if (end > kIndexEntryCapacity) ThrowCorruptPage(path, n, "entry mask beyond the page");
      if (end <= start) ThrowCorruptPage(path, n, "empty entry");
      std::string full;
      if (contents.entries.empty()) {
        if (prefix > end - start) ThrowCorruptPage(path, n, "prefix longer than the first entry");
      } else {
        full.assign(firstEntry, 0, prefix);
      }
      full.append(reinterpret_cast<const char*>(data + start), end - start);
      if (full.size() < pointers) ThrowCorruptPage(path, n, "entry shorter than its pointers");
      if (contents.entries.empty()) firstEntry = full;
      const std::size_t keyLen = full.size() - pointers;
      const auto* ptr = reinterpret_cast<const std::uint8_t*>(full.data()) + keyLen;
      IndexEntry entry;
      entry.dataPage = (PageNumber{ptr[0]} << 16) | (PageNumber{ptr[1]} << 8) | ptr[2];
      entry.row = ptr[3];
      if (!leaf) {
        contents.children.push_back((PageNumber{ptr[4]} << 24) | (PageNumber{ptr[5]} << 16) |
                                    (PageNumber{ptr[6]} << 8) | ptr[7]);
      }
      full.resize(keyLen);
      entry.key = std::move(full);
      contents.entries.push_back(std::move(entry));
      start = end;
    }
  }
  return contents;
}

std::vector<IndexEntry> ReadIndexTree(PageFile& file, PageNumber root, std::vector<PageNumber>* pagesRead) {
  std::vector<IndexEntry> out;
  std::unordered_set<PageNumber> seen;
  std::vector<std::uint8_t> buffer;
  ReadSubtree(file, root, 0, seen, buffer, out);
  if (pagesRead) pagesRead->assign(seen.begin(), seen.end());
  return out;
}

}  // namespace jet
