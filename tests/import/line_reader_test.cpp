// Line ends of the export files: CR or CR LF end a line, a lone LF stays inside it, the last
// line may lack its terminator; the same at every position of a block boundary.
#include <gtest/gtest.h>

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
      {"a\nb\r\n", {"a\nb"}},           // a lone LF stays in the line
      {"\n", {"\n"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"\r\r\n", {"", ""}},
      {"a\r\n\n", {"a", "\n"}},          // the LF after CR LF begins the next line
      {"ab\r\r\ncd\r", {"ab", "", "cd"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.Write("in.dat", c.bytes).string();
    for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                              LineReader::kBlockSize}) {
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

}  // namespace
}  // namespace pylorak
