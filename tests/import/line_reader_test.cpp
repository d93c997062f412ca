// Line ends of the export files: CR or CR LF end a line, a lone LF stays inside it, the last
// line may lack its terminator; the same at every position of a block boundary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "import/line_reader.h"
#include "support/temp_dir.h"

namespace pylorak {
namespace {

std::vector<std::string> ReadAll(const std::string& path, std::size_t blockSize) {
  LineReader reader(path, "heading", blockSize);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.Next(line)) {
    lines.emplace_back(line);
    EXPECT_EQ(reader.LineNumber(), static_cast<std::int64_t>(lines.size()));
  }
  return lines;
}

TEST(LineReader, SplitsOnCrAndCrLfOnlyAtEveryBlockSize) {
  const struct {
    const char* bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\r\nc", {"a", "b", "c"}},
      {"a\nb\r\n", {"a\nb"}},  // a lone LF stays in the line
      {"\n", {"\n"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"\r\r\n", {"", ""}},
      {"a\r\n\n", {"a", "\n"}},  // the LF after CR LF begins the next line
      {"ab\r\r\ncd\r", {"ab", "", "cd"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.Write("in.dat", c.bytes).string();
    for (std::size_t block :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, LineReader::kBlockSize}) {
      EXPECT_EQ(ReadAll(path, block), c.lines) << "block " << block << " bytes \"" << c.bytes << "\"";
    }
  }
}

TEST(LineReader, ReadsALineLongerThanItsBlockAndKnowsTheFileSize) {
  TempDir dir;
  const std::string longLine(10000, 'x');
  const std::string path = dir.Write("in.dat", longLine + "\r\nz").string();
  EXPECT_EQ(ReadAll(path, 64), (std::vector<std::string>{longLine, "z"}));
  LineReader reader(path, "heading", 64);
  EXPECT_EQ(reader.FileSize(), 10003);
}

TEST(LineReader, AMissingFileIsARunErrorNamingIt) {
  TempDir dir;
  const std::string path = (dir / "absent.dat").string();
  try {
    LineReader reader(path, "Error in polulating Qel Hs table");
    FAIL() << "opened a missing file";
  } catch (const RunError& error) {
    EXPECT_EQ(error.Heading(), "Error in polulating Qel Hs table");
    EXPECT_EQ(error.File(), path);
    EXPECT_EQ(error.Number(), 53);
  }
}

TEST(LineReader, AReadThatFailsIsADeviceErrorAtItsLine) {
  // A regular file that opens but cannot be read from its start.
  const std::string path = "/proc/self/mem";
  if (!std::filesystem::is_regular_file(path)) GTEST_SKIP() << "no " << path;
  LineReader reader(path, "heading");
  std::string_view line;
  try {
    reader.Next(line);
    FAIL() << "read a line";
  } catch (const RunError& error) {
    EXPECT_EQ(error.File(), path);
    EXPECT_EQ(error.Line(), 1);
    EXPECT_EQ(error.Number(), kErrDeviceIo);
  }
}

#ifndef _WIN32  // named pipes, devices and symbolic links to them are POSIX files
TEST(LineReader, WhatIsNotARegularFileIsRefusedNamingItWithoutWaiting) {
  TempDir dir;
  const std::string fifo = (dir / "co.dat").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (dir / "en.dat").string();
  std::filesystem::create_directory(folder);
  const std::string zeroLink = (dir / "hs.dat").string();
  std::filesystem::create_symlink("/dev/zero", zeroLink);
  const struct {
    std::string path;
    const char* kind;
  } cases[] = {
      {fifo, "a named pipe"}, {folder, "a folder"}, {zeroLink, "a device"}, {"/dev/zero", "a device"}};
  for (const auto& c : cases) {
    // Opened on a thread of its own: an opening that waits for a writer must not hang the test.
    auto refusal = std::async(std::launch::async, [&]() -> std::string {
      try {
        LineReader reader(c.path, "Error in FixNewLineChar");
        std::string_view line;
        reader.Next(line);
        return "read a line";
      } catch (const RunError& error) {
        EXPECT_EQ(error.File(), c.path);
        EXPECT_EQ(error.Number(), 75);
        return error.Description();
      }
    });
    if (refusal.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets the opening end
      ::close(writer);
      ADD_FAILURE() << c.path << ": the opening still waits";
    }
    const std::string description = refusal.get();
    EXPECT_NE(description.find(c.kind), std::string::npos) << c.path << ": " << description;
  }
}
#endif

// A line of the longest length is read whole; one byte more is refused, naming the file and the
// line, before the buffer grows further: wherever the line ends relative to the blocks, and
// whatever ends it (a CR at the end of the buffer, a CR LF, the end of the file).
TEST(LineReader, ALineLongerThanTheLimitIsRefusedNamingFileAndLine) {
  constexpr std::size_t kMax = LineReader::kMaxLineBytes;
  const struct {
    std::size_t length;  // of the second line
    const char* end;
    bool refused;
  } cases[] = {
      {kMax, "\r\nz", false},    {kMax, "\r", false},  {kMax, "", false},      {kMax - 1, "\r\n", false},
      {kMax + 1, "\r\nz", true}, {kMax + 1, "", true}, {kMax + 2, "\r", true}, {3 * kMax, "\r\n", true},
  };
  TempDir dir;
  for (const auto& c : cases) {
    for (std::size_t block : {LineReader::kBlockSize, kMax / 2 + 1, kMax}) {
      SCOPED_TRACE("length " + std::to_string(c.length) + ", block " + std::to_string(block));
      const std::string path = dir.Write("in.dat", "first\r\n" + std::string(c.length, 'x') + c.end).string();
      LineReader reader(path, "Error in polulating Qel Re table", block);
      std::string_view line;
      ASSERT_TRUE(reader.Next(line));
      try {
        ASSERT_TRUE(reader.Next(line));
        EXPECT_FALSE(c.refused);
        EXPECT_EQ(line.size(), c.length);
        EXPECT_EQ(reader.LineNumber(), 2);
      } catch (const RunError& error) {
        EXPECT_TRUE(c.refused) << error.what();
        EXPECT_EQ(error.File(), path);
        EXPECT_EQ(error.Line(), 2);
        EXPECT_EQ(error.Number(), 14);
        EXPECT_NE(error.Description().find("longer than 16777216 bytes"), std::string::npos) << error.what();
      }
    }
  }
}

}  // namespace
}  // namespace pylorak
