// Bytes made ahead of their reader come back whole and in order whatever the reader's read sizes,
// and a failure of their source reaches the reader after every byte made before it, for good. A
// file written behind holds every byte appended, in order, and a failed write is reported by the
// calls that come after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/bytes_ahead.h"
#include "engine/file_behind.h"
#include "support/temp_dir.h"

namespace {

// Bytes 'a' + i % 26 in odd-sized pieces; fails once `failAfter` bytes are made (0: never).
class LetterSource final : public dao::ByteSource {
 public:
  LetterSource(std::size_t total, std::size_t failAfter = 0) : total_(total), failAfter_(failAfter) {}
  std::size_t Make(char* to, std::size_t size) override {
    if (failAfter_ != 0 && made_ == failAfter_) throw std::runtime_error("damaged");
    std::size_t n = std::min({size, total_ - made_, std::size_t{777}});
    if (failAfter_ != 0) n = std::min(n, failAfter_ - made_);
    for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<char>('a' + (made_ + i) % 26);
    made_ += n;
    return n;
  }

 private:
  std::size_t total_, failAfter_, made_ = 0;
};

std::string Letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST(BytesAhead, HandsOutEveryByteInOrderAndAFailureAfterThem) {
  for (const std::size_t readSize : {1u, 100u, 5000u}) {
    SCOPED_TRACE(readSize);
    LetterSource source(100000);
    dao::BytesAhead ahead(source, 4096, 3);
    std::string got;
    char buffer[5000];
    while (const std::size_t n = ahead.Read(buffer, readSize)) got.append(buffer, n);
    EXPECT_EQ(got, Letters(100000));
    EXPECT_EQ(ahead.Read(buffer, readSize), 0u);  // the end stays the end
  }
  LetterSource failing(100000, 50000);
  dao::BytesAhead ahead(failing, 4096, 3);
  std::string got;
  char buffer[1000];
  try {
    while (const std::size_t n = ahead.Read(buffer, sizeof buffer)) got.append(buffer, n);
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "damaged");
  }
  EXPECT_EQ(got, Letters(50000));
  EXPECT_THROW(ahead.Read(buffer, sizeof buffer), std::runtime_error);  // failed for good
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileBehind, WritesEveryByteInOrderAndReportsAFailedWrite) {
  pylorak::TempDir dir("pylorak-file-behind");
  const std::string path = (dir / "out.txt").string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::string want;
  {
    dao::FileBehind behind(file, 1000);
    for (int i = 0; i < 5000; ++i) {
      const std::string line =
          std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'x') + "\r\n";
      ASSERT_TRUE(behind.Append(line));
      want += line;
    }
    EXPECT_TRUE(behind.Finish());
  }
  std::fclose(file);
  EXPECT_EQ(FileBytes(path), want);

#ifndef _WIN32
  // A device that is always full: every write fails.
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "/dev/full cannot be opened here";
  std::setvbuf(full, nullptr, _IONBF, 0);
  dao::FileBehind behind(full, 100);
  bool failed = false;
  for (int i = 0; i < 100 && !failed; ++i) failed = !behind.Append(std::string(150, 'y'));
  EXPECT_FALSE(behind.Finish());
  std::fclose(full);
#endif
}

}  // namespace
