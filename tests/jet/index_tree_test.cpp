// Index trees: the page layouts Access makes, round trips of small and large trees, and
// defensive reading of damaged pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/jet/index_key.h"
#include "engine/jet/index_tree.h"
#include "index_test_pages.h"

namespace jet {
namespace {

using testing::Le16;
using testing::Le32;
using testing::SinkInto;
using testing::VectorPageFile;

// Writes sorted entries with WriteIndexTree into an in-memory page file and judges the pages in
// several ways. Two tests compare exact bytes with known layouts; RoundTrips reads each tree back
// and has CheckTree walk its pages for the rules a reader would not notice. The DamagedTree tests
// build a three-level tree, alter copies of it and expect ReadIndexTree to report the damage as an
// EngineError. CheckPage expects kTdef in every page, so a tree given to CheckTree must be written
// with it.
constexpr PageNumber kTdef = 15;

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  return std::vector<std::uint8_t>(values.begin(), values.end());
}

// The range must lie inside the page, since the iterators are not checked.
std::vector<std::uint8_t> Slice(std::span<const std::uint8_t> page, std::size_t at, std::size_t n) {
  return std::vector<std::uint8_t>(page.begin() + static_cast<long>(at),
                                   page.begin() + static_cast<long>(at + n));
}

// Passing both end iterators makes lists of different length unequal instead of reading past the
// shorter one.
bool EntriesEqual(const std::vector<IndexEntry>& a, const std::vector<IndexEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const IndexEntry& x, const IndexEntry& y) {
    return x.key == y.key && x.dataPage == y.dataPage && x.row == y.row;
  });
}

// Keys rise with k, as the tree needs them sorted. Rows wrap at 200 to fit their byte: k = 450
// lies on data page 102, row 50.
std::vector<IndexEntry> LongEntries(int count, int first = 0) {
  std::vector<IndexEntry> entries;
  for (int k = 0; k < count; ++k) {
    entries.push_back({IndexKey(ColumnType::Long, std::int32_t{first + k}),
                       static_cast<PageNumber>(100 + k / 200), static_cast<std::uint8_t>(k % 200)});
  }
  return entries;
}

// Checks what the reader does not: the leaf chain gives the same entries, free space and masks
// agree with the stored bytes, node entries copy their child's greatest entry, node pages link
// only to siblings, and a prefix is used only where the entries would not fit without it.
struct TreeShape {
  // Counts the leaf level too, so a lone leaf has one level.
  int levels = 0;
  std::size_t leaves = 0;
  std::size_t pages = 0;
};

// Follows the last child down to the last leaf. That leaf must not be empty, as back() is taken
// without a check.
IndexEntry Greatest(VectorPageFile& file, PageNumber n) {
  const IndexPageContents c = DecodeIndexPage(file.Page(n), n);
  if (c.type == kIndexLeafPage) return c.entries.back();
  // The tail, when there is one, comes after all children that have an entry.
  return Greatest(file, c.tail != 0 ? c.tail : c.children.back());
}

// Checks one page, then its children recursively, adding to shape on the way. Returns the height
// of the subtree, with 1 for a leaf, which lets the parent compare its children.
int CheckPage(VectorPageFile& file, PageNumber n, TreeShape& shape) {
  const auto page = file.Page(n);
  const IndexPageContents c = DecodeIndexPage(page, n);
  ++shape.pages;
  EXPECT_EQ(c.tdefPage, kTdef);
  EXPECT_EQ(page[1], 0x01);
  std::size_t end = 0, whole = 0;
  // Each mask bit stands for an offset in the entry area and is set where an entry ends, so the
  // highest set bit gives the bytes in use. The mask runs from 0x1B for 453 bytes, up to the
  // entries at 0x1E0.
  for (std::size_t bit = 0; bit < 453 * 8; ++bit) {
    if (page[0x1B + bit / 8] & (1u << (bit % 8))) end = bit;
  }
  // A leaf entry has three bytes of data page and one of row after its key; a node entry adds four
  // for the child page.
  const std::size_t pointers = c.type == kIndexLeafPage ? 4 : 8;
  for (const IndexEntry& e : c.entries) whole += e.key.size() + pointers;
  EXPECT_EQ(Le16(page, 2), kIndexEntryCapacity - end) << "free space of page " << n;
  // Holds in both directions: a prefix length at 0x18 must be there when the full entries exceed
  // the page, and must be zero when they fit.
  EXPECT_EQ(Le16(page, 0x18) != 0, whole > kIndexEntryCapacity) << "prefix of page " << n;
  if (c.type == kIndexLeafPage) {
    EXPECT_EQ(c.tail, 0u);
    ++shape.leaves;
    return 1;
  }
  EXPECT_FALSE(c.entries.empty());
  std::vector<PageNumber> children = c.children;
  // The tail child has no entry of its own in the node, so it is added last here and left out of
  // the entry comparison below.
  if (c.tail != 0) children.push_back(c.tail);
  for (std::size_t k = 0; k < c.entries.size(); ++k) {
    const IndexEntry g = Greatest(file, c.children[k]);
    EXPECT_TRUE(g.key == c.entries[k].key && g.dataPage == c.entries[k].dataPage && g.row == c.entries[k].row)
        << "node " << n << " entry " << k;
  }
  int depth = 0;
  for (std::size_t k = 0; k < children.size(); ++k) {
    const IndexPageContents child = DecodeIndexPage(file.Page(children[k]), children[k]);
    // Leaves are skipped because their links run on across parents; CheckTree follows that chain
    // instead.
    if (child.type == kIndexNodePage) {
      EXPECT_EQ(child.prev, k == 0 ? 0 : children[k - 1]) << "node links under " << n;
      EXPECT_EQ(child.next, k + 1 == children.size() ? 0 : children[k + 1]) << "node links under " << n;
    }
    const int d = CheckPage(file, children[k], shape);
    // The first child has no earlier depth to compare with; after that, equal neighbours mean all
    // the leaves lie at one level.
    if (k > 0) {
      EXPECT_EQ(d, depth) << "unbalanced under " << n;
    }
    depth = d;
  }
  return depth + 1;
}

// Checks the tree from the top down, then along the leaf links, which have to give the same
// entries without help from the nodes.
TreeShape CheckTree(VectorPageFile& file, PageNumber root, const std::vector<IndexEntry>& entries) {
  TreeShape shape;
  shape.levels = CheckPage(file, root, shape);
  // The leaf chain, from the leftmost leaf.
  PageNumber n = root;
  for (;;) {
    const IndexPageContents c = DecodeIndexPage(file.Page(n), n);
    if (c.type == kIndexLeafPage) break;
    // A node whose only child is its tail has an empty children list, so front() cannot be taken
    // there.
    n = c.children.empty() ? c.tail : c.children.front();
  }
  std::vector<IndexEntry> chain;
  PageNumber prev = 0;
  // The size limit ends the walk when the links form a loop that keeps adding entries.
  while (n != 0 && chain.size() <= entries.size()) {
    IndexPageContents c = DecodeIndexPage(file.Page(n), n);
    // The first leaf must have no predecessor, as prev starts at 0.
    EXPECT_EQ(c.prev, prev);
    chain.insert(chain.end(), c.entries.begin(), c.entries.end());
    prev = n;
    n = c.next;
  }
  EXPECT_TRUE(EntriesEqual(chain, entries)) << "leaf chain";
  return shape;
}

TEST(IndexTreeTest, SmallTextLeafAsAccessLaysItOut) {
  // Table users of V2003_fixedTextTestV2003: TDEF page 21, index page 26.
  const std::vector<IndexEntry> entries = {{IndexKey(ColumnType::Text, "Admin User"), 0x17, 1},
                                           {IndexKey(ColumnType::Text, "Core User"), 0x17, 0}};
  VectorPageFile file;
  // With one number in the list, the root leaf is written straight to page 26.
  IndexPageSink sink = SinkInto(file, {26});
  ASSERT_EQ(WriteIndexTree(entries, 21, sink), 26u);
  const auto page = file.Page(26);
  // Bytes 2 and 3 are the free space: 0x0DFF is 3583, which is 3616 less the 33 bytes of the two
  // entries.
  EXPECT_EQ(Slice(page, 0, 0x1B), Bytes({0x04, 0x01, 0xff, 0x0d, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0}));
  // Bits 17 and 33 are set: the first entry is a 13-byte key with its 4-byte pointer, and the
  // second, 16 bytes long, ends at 33.
  EXPECT_EQ(Slice(page, 0x1B, 6), Bytes({0x00, 0x00, 0x02, 0x00, 0x02, 0x00}));
  EXPECT_EQ(Slice(page, 0x1E0, 33),
            Bytes({0x7f, 0x4a, 0x4f, 0x60, 0x59, 0x62, 0x07, 0x6f, 0x6b, 0x51, 0x69,
                   0x01, 0x00, 0x00, 0x00, 0x17, 0x01, 0x7f, 0x4d, 0x64, 0x69, 0x51,
                   0x07, 0x6f, 0x6b, 0x51, 0x69, 0x01, 0x00, 0x00, 0x00, 0x17, 0x00}));
  // The entries start at 0x1E0 and take 33 bytes, so everything from 0x201 on must be zero.
  EXPECT_TRUE(std::all_of(page.begin() + 0x201, page.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(IndexTreeTest, TwoLevelDescendingTreeAsAccessLaysItOut) {
  // Shape of Table1 in V2000_compIndexTestV2000: 510 descending LONG values, then two nulls,
  // which sort last and cannot share the values' prefix, so they start a second leaf.
  std::vector<IndexEntry> entries;
  for (int k = 0; k < 510; ++k) {
    std::string key;
    // Falling values give rising keys in a descending column, so the entries are already in key
    // order. They run from 4813 down to 232.
    AppendIndexKey(key, ColumnType::Long, std::int32_t{4813 - 9 * k}, false);
    entries.push_back({key, 20, static_cast<std::uint8_t>(k % 200)});
  }
  entries.push_back({"\xFF", 20, 57});
  entries.push_back({"\xFF", 20, 58});
  VectorPageFile file;
  // The numbers are handed out in the order the writer asks: the root first, then the two leaves.
  IndexPageSink sink = SinkInto(file, {29, 32, 33});
  ASSERT_EQ(WriteIndexTree(entries, kTdef, sink), 29u);
  EXPECT_EQ(Slice(file.Page(29), 0, 0x1B),
            Bytes({0x03, 0x01, 0x13, 0x0e, 0x0f, 0, 0,    0, 0, 0, 0, 0, 0,   0,
                   0,    0,    0,    0,    0,    0, 0x21, 0, 0, 0, 0, 0, 0x01}));
  // The first entry is stored whole and the other 509 without their 3 shared bytes: 9 + 509 * 6 =
  // 3063 bytes used, 553 (0x0229) free. The 3 at 0x18 is that prefix length, and 0x21 at 0x10
  // links to leaf 33.
  EXPECT_EQ(Slice(file.Page(32), 0, 0x1B), Bytes({0x04, 0x01, 0x29, 0x02, 0x0f, 0, 0, 0, 0, 0, 0,    0, 0, 0,
                                                  0,    0,    0x21, 0,    0,    0, 0, 0, 0, 0, 0x03, 0, 0}));
  EXPECT_EQ(Slice(file.Page(33), 0, 0x1B), Bytes({0x04, 0x01, 0x16, 0x0e, 0x0f, 0, 0, 0, 0, 0, 0, 0, 0x20, 0,
                                                  0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Slice(file.Page(32), 0x1B, 4), Bytes({0x00, 0x82, 0x20, 0x08}));  // bits 9, 15, 21, 27
  EXPECT_EQ(Slice(file.Page(33), 0x1E0, 10), Bytes({0xff, 0, 0, 0x14, 0x39, 0xff, 0, 0, 0x14, 0x3a}));
  // The root's one entry is the last entry of the first leaf, pointing at it.
  const IndexPageContents root = DecodeIndexPage(file.Page(29), 29);
  ASSERT_EQ(root.entries.size(), 1u);
  EXPECT_EQ(root.entries[0].key, entries[509].key);
  EXPECT_EQ(root.children, std::vector<PageNumber>{32});
  EXPECT_EQ(root.tail, 33u);
  EXPECT_TRUE(EntriesEqual(ReadIndexTree(file, 29), entries));
}

TEST(IndexTreeTest, RoundTrips) {
  struct Case {
    const char* name;
    std::vector<IndexEntry> entries;
    std::size_t leaves;  // 0: not checked
    int levels;
  };
  // Long texts that differ only near their end, so pages need their shared prefix.
  std::vector<IndexEntry> longTexts;
  const std::string stem(120, 'q');
  // Starting at 1000000 keeps every number at seven digits, so the text keys sort in the order of
  // k.
  for (int k = 0; k < 300000; ++k) {
    longTexts.push_back({IndexKey(ColumnType::Text, stem + std::to_string(1000000 + k)),
                         static_cast<PageNumber>(1000 + k / 100), static_cast<std::uint8_t>(k % 100)});
  }
  // Keys of 8 bytes and more whose pages share only a few of them: prefixes shorter than a word.
  std::vector<IndexEntry> shortShared;
  for (int k = 0; k < 20000; ++k) {
    // The largest number is 91975901, still eight digits, so these texts sort by value too.
    shortShared.push_back({IndexKey(ColumnType::Text, "ab" + std::to_string(10000000 + 4099 * k)),
                           static_cast<PageNumber>(1000 + k / 100), static_cast<std::uint8_t>(k % 100)});
  }
  // All keys are equal, so only the data page and row order the entries: k = 999 lies on page 53,
  // row 234.
  std::vector<IndexEntry> duplicates(1000, {IndexKey(ColumnType::Text, "same"), 0, 0});
  for (std::size_t k = 0; k < duplicates.size(); ++k) {
    duplicates[k].dataPage = static_cast<PageNumber>(50 + k / 255);
    duplicates[k].row = static_cast<std::uint8_t>(k % 255);
  }
  std::vector<Case> cases;
  cases.push_back({"empty", {}, 1, 1});
  cases.push_back({"one", LongEntries(1), 1, 1});
  // 9-byte entries sharing 3 key bytes: 9 + 601 * 6 = 3615 bytes fill one leaf.
  cases.push_back({"one full leaf", LongEntries(602, 256), 1, 1});
  // One more 6-byte entry makes 3621 bytes, above the 3616 a page holds, so a second leaf and a
  // root over both are needed.
  cases.push_back({"a leaf and one more", LongEntries(603, 256), 2, 2});
  cases.push_back({"duplicate keys", duplicates, 0, 2});
  cases.push_back({"300000 long texts", std::move(longTexts), 0, 3});
  cases.push_back({"keys sharing a few bytes", std::move(shortShared), 0, 2});
  for (const Case& c : cases) {
    VectorPageFile file;
    IndexPageSink sink = SinkInto(file);
    const PageNumber root = WriteIndexTree(c.entries, kTdef, sink);
    EXPECT_TRUE(EntriesEqual(ReadIndexTree(file, root), c.entries)) << c.name;
    // Keys held elsewhere give the same pages.
    std::vector<IndexEntryRef> refs;
    for (const IndexEntry& e : c.entries) refs.push_back({e.key, e.dataPage, e.row});
    VectorPageFile viaRefs;
    IndexPageSink refSink = SinkInto(viaRefs);
    EXPECT_EQ(WriteIndexTree(refs, kTdef, refSink), root) << c.name;
    // Comparing the whole files covers unused bytes and page order as well as the entries.
    EXPECT_TRUE(viaRefs.Bytes() == file.Bytes()) << c.name;
    // An empty index is still a tree of one leaf, with all 0x0E20 (3616) bytes free, in a file of
    // page 0 and that root.
    if (c.entries.empty()) {
      EXPECT_EQ(Slice(file.Page(root), 0, 8), Bytes({0x04, 0x01, 0x20, 0x0e, 0x0f, 0, 0, 0})) << c.name;
      EXPECT_EQ(file.PageCount(), 2u) << c.name;
      continue;
    }
    const TreeShape shape = CheckTree(file, root, c.entries);
    if (c.leaves != 0) {
      EXPECT_EQ(shape.leaves, c.leaves) << c.name;
    }
    EXPECT_EQ(shape.levels, c.levels) << c.name;
    // The extra 1 is page 0, which the file starts with and the tree does not use.
    EXPECT_EQ(file.PageCount(), 1 + shape.pages) << c.name << ": every allocated page is used";
  }
}

TEST(IndexTreeTest, EntryTooLongForAPageIsRefused) {
  VectorPageFile file;
  IndexPageSink sink = SinkInto(file);
  // The 4-byte row pointer counts towards the capacity, so this entry fills the page exactly and
  // the one below is a single byte too long.
  const std::vector<IndexEntry> fits = {{std::string(kIndexEntryCapacity - 4, 'a'), 1, 0}};
  EXPECT_NO_THROW(WriteIndexTree(fits, kTdef, sink));
  const std::vector<IndexEntry> tooLong = {{std::string(kIndexEntryCapacity - 3, 'a'), 1, 0}};
  EXPECT_THROW(WriteIndexTree(tooLong, kTdef, sink), dao::EngineError);
}

// A three-level tree to damage.
struct DamagedTree : ::testing::Test {
  void SetUp() override {
    // Keys of about 100 bytes: some 35 entries per leaf, so 5000 entries need three levels.
    for (int k = 0; k < 5000; ++k) {
      char number[16];
      // Padding to six digits makes the text order follow k; without it "10" would sort before
      // "9".
      std::snprintf(number, sizeof number, "%06d", k);
      entries.push_back({IndexKey(ColumnType::Text, number + std::string(90, 'x')),
                         static_cast<PageNumber>(100 + k / 100), static_cast<std::uint8_t>(k % 100)});
    }
    IndexPageSink sink = SinkInto(file);
    root = WriteIndexTree(entries, kTdef, sink);
  }
  // The tests damage copies of this file, so each change starts from the intact tree.
  VectorPageFile file;
  std::vector<IndexEntry> entries;
  PageNumber root = 0;
};

TEST_F(DamagedTree, DamageIsReportedAsCorruption) {
  const IndexPageContents top = DecodeIndexPage(file.Page(root), root);
  ASSERT_EQ(top.type, kIndexNodePage);
  const PageNumber child = top.children.front();
  // A node below the root proves there are three levels, which the cases that damage a middle node
  // rely on.
  ASSERT_EQ(DecodeIndexPage(file.Page(child), child).type, kIndexNodePage);
  // Skips the first entry's key, stored in full, and its 4-byte row pointer to reach the child
  // page number.
  const std::size_t firstChildPointer = 0x1E0 + top.entries.front().key.size() + 4;
  const PageNumber leaf = [&] {
    PageNumber n = child;
    while (DecodeIndexPage(file.Page(n), n).type != kIndexLeafPage) {
      n = DecodeIndexPage(file.Page(n), n).children.front();
    }
    return n;
  }();
  struct Damage {
    const char* name;
    PageNumber page;
    std::function<void(std::span<std::uint8_t>)> apply;
  };
  // Each change breaks one rule. The tail at 0x14 is stored low byte first, so 0x7F in 0x17 gives
  // a page number far beyond the file. Bit 7 of mask byte 452 is offset 3623, past the 3616-byte
  // entry area. Writing 0x04 to the first mask byte ends an entry at offset 2, less than its
  // 4-byte pointer. Zeroing 0x14 up to 0x1E0 removes both the tail and the whole mask, which
  // leaves the node with no child.
  const std::vector<Damage> damages = {
      {"root is a data page", root, [](auto p) { p[0] = 0x01; }},
      {"tail points at the root", root,
       [this](auto p) {
         for (int k = 0; k < 4; ++k) p[0x14 + k] = static_cast<std::uint8_t>(root >> (8 * k));
       }},
      {"tail beyond the file", root, [](auto p) { p[0x17] = 0x7F; }},
      {"child is page 0", root,
       [&](auto p) { std::fill_n(p.begin() + static_cast<long>(firstChildPointer), 4, 0); }},
      {"mask bit past the entry area", leaf, [](auto p) { p[0x1B + 452] = 0x80; }},
      {"entry shorter than its row pointer", leaf, [](auto p) { p[0x1B] = 0x04; }},
      {"prefix longer than the first entry", leaf, [](auto p) { p[0x18] = 0xFF; }},
      {"keys out of order", leaf, [](auto p) { p[0x1E1] = 0xFF; }},
      {"node without children", child, [](auto p) { std::fill(p.begin() + 0x14, p.begin() + 0x1E0, 0); }},
  };
  for (const Damage& d : damages) {
    VectorPageFile copy = file;
    d.apply(copy.Page(d.page));
    try {
      ReadIndexTree(copy, root);
      ADD_FAILURE() << d.name << ": read without complaint";
    } catch (const dao::EngineError& e) {
      EXPECT_EQ(e.Number(), dao::kErrCorrupt) << d.name;
    }
  }
}

TEST_F(DamagedTree, RandomDamageNeverReadsOutOfBounds) {
  // A fixed seed repeats the same damage on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    VectorPageFile copy = file;
    for (int k = 0; k < 4; ++k) {
      // Picks from page 1 on, since page 0 is not part of the tree.
      const auto n = static_cast<PageNumber>(1 + random() % (copy.PageCount() - 1));
      // Offsets below 600 cover the header, the whole mask and the first 120 bytes of entries,
      // where a changed byte can affect how the page is decoded.
      copy.Page(n)[random() % 600] = static_cast<std::uint8_t>(random());
    }
    // Either outcome is accepted, as some changes leave a readable tree; an exception of another
    // type would escape and fail the test.
    try {
      ReadIndexTree(copy, root);
    } catch (const dao::EngineError&) {}
  }
}

}  // namespace
}  // namespace jet
