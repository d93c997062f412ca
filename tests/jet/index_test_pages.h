// Test helper for the index tests: a page file held in a byte vector (loaded from a fixture or
// grown by the tree writer through a sink), with every read bounds-checked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/jet/index_tree.h"
#include "engine/jet/page_file.h"

namespace jet::testing {

// Keeps a whole page file in memory, so the tests can write index trees, look at their bytes and
// damage them without touching a disk. Page n occupies kPageSize bytes from n * kPageSize, and the
// vector is a whole number of pages long. ReadPage throws past the end, while WritePage grows the
// file to reach its page. SinkInto connects the tree writer's allocate and write calls to such a
// file, which must outlive the sink.
class VectorPageFile final : public PageFile {
 public:
  // The default is one zeroed page, so pages appended by a sink start at 1 and page 0 stays out of
  // the tree.
  explicit VectorPageFile(std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kPageSize),
                          std::string path = "")
      : bytes_(std::move(bytes)), path_(std::move(path)) {
    // Rounds up to whole pages: one byte over a page becomes two pages, and no bytes stay at zero
    // pages.
    bytes_.resize((bytes_.size() + kPageSize - 1) / kPageSize * kPageSize);
  }
  static VectorPageFile Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return VectorPageFile(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), path);
  }

  void ReadPage(PageNumber n, std::span<std::uint8_t> out) override {
    if (n >= PageCount() || out.size() < kPageSize) {
      throw dao::EngineError(dao::kErrCorrupt, "page past the end");
    }
    std::memcpy(out.data(), bytes_.data() + std::size_t{n} * kPageSize, kPageSize);
  }
  void WritePage(PageNumber n, std::span<const std::uint8_t> data) override {
    // The gap before a page far past the end is filled with zeros; writing page 26 into a one-page
    // file leaves 27 pages.
    if (n >= PageCount()) bytes_.resize((std::size_t{n} + 1) * kPageSize);
    std::memcpy(bytes_.data() + std::size_t{n} * kPageSize, data.data(), kPageSize);
  }
  PageNumber PageCount() const override { return static_cast<PageNumber>(bytes_.size() / kPageSize); }
  void Truncate(PageNumber pageCount) override { bytes_.resize(std::size_t{pageCount} * kPageSize); }
  void Sync() override {}
  const std::string& Path() const override { return path_; }

  // A view into the vector, not a copy: writes through it change the file, and growth of the file
  // can invalidate it. The caller keeps n below PageCount().
  std::span<std::uint8_t> Page(PageNumber n) {
    return {bytes_.data() + std::size_t{n} * kPageSize, kPageSize};
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::string path_;
};

// A sink that appends each allocated page to file (or hands out the numbers in order when given).
inline IndexPageSink SinkInto(VectorPageFile& file, std::vector<PageNumber> numbers = {}) {
  // Held by shared_ptr so that copies of the callback advance one common position.
  auto next = std::make_shared<std::size_t>(0);
  IndexPageSink sink;
  sink.allocatePage = [&file, numbers, next]() -> PageNumber {
    if (*next < numbers.size()) return numbers[(*next)++];
    const PageNumber n = file.PageCount();
    // Writing a blank page at once moves PageCount(), so the next allocation gets a new number
    // even before this page is filled.
    file.WritePage(n, std::vector<std::uint8_t>(kPageSize));
    return n;
  };
  sink.writePage = [&file](PageNumber n, std::span<const std::uint8_t> data) { file.WritePage(n, data); };
  return sink;
}

inline std::uint32_t Le16(std::span<const std::uint8_t> p, std::size_t at) {
  return p[at] | (std::uint32_t{p[at + 1]} << 8);
}
inline std::uint32_t Le32(std::span<const std::uint8_t> p, std::size_t at) {
  return p[at] | (std::uint32_t{p[at + 1]} << 8) | (std::uint32_t{p[at + 2]} << 16) |
         (std::uint32_t{p[at + 3]} << 24);
}

}  // namespace jet::testing
