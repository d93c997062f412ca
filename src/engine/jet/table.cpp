#include "engine/jet/table.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/jet/text_codec.h"

namespace jet {
namespace {

int CompareKeys(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::uint64_t Prefix(std::string_view key, std::size_t from) {
  if constexpr (std::endian::native == std::endian::little) {
    if (key.size() >= from + 8) {
      std::uint64_t w;
      std::memcpy(&w, key.data() + from, 8);
      return __builtin_bswap64(w);
    }
  }
  std::uint64_t p = 0;
  for (std::size_t i = from; i < from + 8; ++i)
    p = (p << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  return p;
}

}  // namespace

void IndexData::Add(std::string_view key, RowPointer row) {
  Entry e{Prefix(key, 0), Prefix(key, 8), static_cast<std::uint32_t>(keys_.size()),
          static_cast<std::uint32_t>(key.size()), row};
  keys_.Append(key.data(), key.size());
  if (sorted_ == entries_.size() && !entries_.empty()) {
    // Still in order? The prefixes settle most comparisons, as in Sort.
    const Entry& last = entries_.back();
    bool after;
    if (last.prefix != e.prefix) {
      after = last.prefix < e.prefix;
    } else if (last.prefix2 != e.prefix2) {
      after = last.prefix2 < e.prefix2;
    } else {
      int c = last.keyLength <= 16 && key.size() <= 16
                  ? (last.keyLength < key.size() ? -1 : last.keyLength > key.size())
                  : CompareKeys(Key(last), key);
      after = c < 0 || (c == 0 && last.row < row);
    }
    if (after) ++sorted_;
  } else if (entries_.empty()) {
    sorted_ = 1;
  }
  entries_.push_back(e);
  dirty = true;
}

void IndexData::Clear() {
  keys_.clear();
  entries_.clear();
  treeEntries.clear();
  sorted_ = 0;
}

void IndexData::Sort() {
  if (sorted_ == entries_.size()) return;
  auto less = [this](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.prefix2 != b.prefix2) return a.prefix2 < b.prefix2;
    int c = a.keyLength <= 16 && b.keyLength <= 16
                ? (a.keyLength < b.keyLength ? -1 : a.keyLength > b.keyLength)
                : CompareKeys(Key(a), Key(b));
    return c < 0 || (c == 0 && a.row < b.row);
  };
  // The new entries (rows appended since the last lookup) are sorted apart, then merged in from
  // the back: only the entries after the first new one's place move, once, and the buffer is
  // the size of the new entries, not of the whole index.
  auto mid = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  std::sort(mid, entries_.end(), less);
  const std::vector<Entry> added(mid, entries_.end());
  auto end = mid;  // the sorted entries not yet moved end here
  for (std::size_t j = added.size(); j-- > 0;) {
    // The largest new entry not yet placed goes after every old entry that sorts before it;
    // the old entries after that move up by the number of new entries still to place.
    const auto at = std::upper_bound(entries_.begin(), end, added[j], less);
    std::move_backward(at, end, end + static_cast<std::ptrdiff_t>(j + 1));
    *(at + static_cast<std::ptrdiff_t>(j)) = added[j];
    end = at;
  }
  sorted_ = entries_.size();
}

std::size_t IndexData::LowerBound(std::string_view key, std::size_t hint) const {
  // The prefixes order entries as their whole keys do wherever they differ, so most steps of the
  // search end without touching the key bytes.
  const std::uint64_t p1 = Prefix(key, 0), p2 = Prefix(key, 8);
  auto before = [&](const Entry& e) {
    if (e.prefix != p1) return e.prefix < p1;
    if (e.prefix2 != p2) return e.prefix2 < p2;
    return CompareKeys(Key(e), key) < 0;
  };
  const std::size_t n = entries_.size();
  std::size_t lo = 0, hi = n;
  if (hint < n) {
    // Lookups in key order land at or just after the last one: search outwards from the hint
    // in growing steps, then bisect the last step.
    if (before(entries_[hint])) {
      lo = hi = hint + 1;
      for (std::size_t step = 1; hi < n && before(entries_[hi]); step *= 2) {
        lo = hi + 1;
        hi = std::min(n, lo + step);
      }
    } else if (hint == 0 || before(entries_[hint - 1])) {
      return hint;
    } else {
      hi = hint;
    }
  }
  auto it = std::partition_point(entries_.begin() + static_cast<std::ptrdiff_t>(lo),
                                 entries_.begin() + static_cast<std::ptrdiff_t>(hi), before);
  return static_cast<std::size_t>(it - entries_.begin());
}

bool IndexData::ContainsKey(std::string_view key) const {
  // Sorted part: binary search; the unsorted tail (rows since the last sort): a scan, which
  // stays short because unique indexes are sorted as they grow (Database::AppendRow).
  std::size_t lo = 0, hi = sorted_;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (CompareKeys(Key(entries_[mid]), key) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < sorted_ && Key(entries_[lo]) == key) return true;
  for (std::size_t i = sorted_; i < entries_.size(); ++i)
    if (Key(entries_[i]) == key) return true;
  return false;
}

std::size_t IndexData::FindKeyPrefix(std::string_view prefix, bool& added) const {
  const std::uint64_t p1 = Prefix(prefix, 0), p2 = Prefix(prefix, 8);
  auto starts = [&](const Entry& e) {
    // The first 16 bytes settle most.
    if (prefix.size() >= 8 && e.prefix != p1) return false;
    if (prefix.size() >= 16 && e.prefix2 != p2) return false;
    return Key(e).substr(0, prefix.size()) == prefix;
  };
  added = false;
  for (std::size_t i = sorted_; i < entries_.size() && !added; ++i) added = starts(entries_[i]);
  // In key order, the keys starting with prefix come first among those not below it.
  auto before = [&](const Entry& e) {
    if (e.prefix != p1) return e.prefix < p1;
    if (e.prefix2 != p2) return e.prefix2 < p2;
    return CompareKeys(Key(e), prefix) < 0;
  };
  const auto it =
      std::partition_point(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(sorted_), before);
  const auto lo = static_cast<std::size_t>(it - entries_.begin());
  return lo < sorted_ && starts(entries_[lo]) ? lo : entries_.size();
}

std::uint32_t IndexData::DistinctKeys() const {
  // The prefixes and lengths tell most neighbours apart, and settle keys of up to 16 bytes
  // outright, without reading the key bytes (which lie in row order, not in key order).
  auto same = [this](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix || a.prefix2 != b.prefix2 || a.keyLength != b.keyLength) return false;
    return a.keyLength <= 16 || Key(a) == Key(b);
  };
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (i == 0 || !same(entries_[i], entries_[i - 1])) ++n;
  return n;
}

void IndexData::PrepareTree() {
  Sort();
  treeEntries.clear();
  treeEntries.reserve(entries_.size());
  for (const Entry& e : entries_)
    treeEntries.push_back(
        IndexEntryRef{Key(e), PointerPage(e.row), static_cast<std::uint8_t>(PointerRow(e.row))});
  treeDistinct = DistinctKeys();
}

int Table::ColumnPosition(std::string_view columnName) const {
  for (std::size_t i = 0; i < def.columns.size(); ++i)
    if (NamesEqual(def.columns[i].name, columnName)) return static_cast<int>(i);
  return -1;
}

const LogicalIndexDef* Table::FindIndex(std::string_view indexName) const {
  for (const auto& l : def.logicalIndexes)
    if (NamesEqual(l.name, indexName)) return &l;
  return nullptr;
}

LongValueColumn* Table::LongColumn(std::size_t position) {
  for (auto& c : longColumns)
    if (c.position == position) return &c;
  return nullptr;
}

}  // namespace jet
