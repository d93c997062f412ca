// The lines of an import step as the engine's bulk append hands them out, made ready by LinePreparer
// (the bulk append's own machinery is tested in tests/engine): exactly what reading the file in place
// would give (every line, blank ones included, in order, numbered, trimmed, converted and split), across
// batch and block boundaries, stopping cleanly on an early close or a read failure.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "import/prepared_lines.h"
#include "support/temp_dir.h"
#include "text/cp1252.h"
#include "text/trim.h"

namespace pylorak {
namespace {

struct Expected {
  std::int64_t number;
  std::size_t trimmedBytes;
  std::string text;
  std::vector<std::string> pieces;
};

// What the storing side would compute itself from the plain reader.
std::vector<Expected> ReadDirectly(const std::string& path, int limit) {
  LineReader reader(path, "heading");
  std::vector<Expected> out;
  std::string_view raw;
  Pieces pieces;
  while (reader.Next(raw)) {
    const std::string_view trimmed = txt::TrimSpaces(raw);
    Expected e{reader.LineNumber(), trimmed.size(), "", {}};
    txt::AppendCp1252AsUtf8(trimmed, e.text);
    if (!e.text.empty()) {
      SplitPieces(e.text, limit, pieces);
      for (int i = 1; i <= pieces.count; ++i) e.pieces.emplace_back(pieces[i]);
    }
    out.push_back(std::move(e));
  }
  return out;
}

// Converts each line to one field: its first piece, copied into the arena.
class FirstPieceConverter final : public LineConverter {
 public:
  void Convert(const PieceView& pieces, dao::TextArena& arena,
               std::vector<dao::ConvertedField>& out) override {
    out.emplace_back().text = arena.Copy(pieces[1]);
  }
};

// Through the pipeline with no converter (one preparing worker) or with two.
std::vector<Expected> ReadThroughPipeline(const std::string& path, int limit, std::size_t blockSize,
                                          bool converting) {
  FirstPieceConverter first, second;
  std::vector<LineConverter*> converters;
  if (converting) converters = {&first, &second};
  PreparedLines pipeline(path, "heading", limit, blockSize, converters);
  std::vector<Expected> out;
  dao::BulkRecord line;
  while (pipeline.Next(line)) {
    Expected e{line.number, line.sourceBytes, std::string(line.text), {}};
    for (const std::string_view piece : line.pieces) e.pieces.emplace_back(piece);
    EXPECT_EQ(pipeline.LineNumber(), line.number);
    if (converting && !e.pieces.empty()) {
      // The line's own field, whichever worker prepared it.
      if (line.fields.empty()) {
        ADD_FAILURE() << "no fields on line " << line.number;
      } else {
        EXPECT_EQ(line.fields[0].text, e.pieces[0]) << "line " << line.number;
      }
    }
    out.push_back(std::move(e));
  }
  EXPECT_FALSE(pipeline.Next(line));  // the end stays the end
  return out;
}

void ExpectSame(const std::vector<Expected>& got, const std::vector<Expected>& want,
                const std::string& name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].number, want[i].number) << name << ", line " << i + 1;
    EXPECT_EQ(got[i].trimmedBytes, want[i].trimmedBytes) << name << ", line " << i + 1;
    EXPECT_EQ(got[i].text, want[i].text) << name << ", line " << i + 1;
    EXPECT_EQ(got[i].pieces, want[i].pieces) << name << ", line " << i + 1;
  }
}

TEST(PreparedLines, HandsOutWhatTheStoringThreadWouldReadItself) {
  // Many batches' worth of lines of mixed lengths and line ends, with blank and space-only
  // lines, code page bytes, a lone LF inside a line, more separators than the limit, a line
  // longer than a whole batch and no terminator at the end.
  std::string bytes;
  for (int i = 0; i < 12000; ++i) {
    bytes += "  HS|A|" + std::to_string(i) + "|x\xE9y|" + std::string(static_cast<std::size_t>(i % 97), 'd');
    bytes += i % 7 == 0 ? "|a|b|c|d  " : "";
    bytes += i % 5 == 0 ? "\r" : "\r\n";
    if (i % 1000 == 3) bytes += "\r\n   \r\n";
    if (i % 1000 == 4) bytes += "a\nb|c\r\n";
    if (i == 6000) bytes += "HS|" + std::string(std::size_t{700} << 10, '\x80') + "|end\r\n";
  }
  bytes += "HS|last|line";
  TempDir dir("pylorak-pipeline");
  dir.Write("in.dat", bytes);
  const std::string path = (dir / "in.dat").string();
  for (const int limit : {1, 4, 64}) {
    const auto want = ReadDirectly(path, limit);
    ASSERT_GT(want.size(), 12000u);
    for (const std::size_t block : {std::size_t{4096}, LineReader::kBlockSize}) {
      for (const bool converting : {false, true}) {
        ExpectSame(ReadThroughPipeline(path, limit, block, converting), want,
                   "limit " + std::to_string(limit) + ", block " + std::to_string(block) +
                       (converting ? ", two threads" : ""));
      }
    }
  }
}

TEST(PreparedLines, AnEmptyFileHasNoLines) {
  TempDir dir("pylorak-pipeline");
  dir.Write("empty.dat", "");
  PreparedLines pipeline((dir / "empty.dat").string(), "heading", 7);
  dao::BulkRecord line;
  EXPECT_FALSE(pipeline.Next(line));
  EXPECT_EQ(pipeline.LineNumber(), 0);
  EXPECT_EQ(pipeline.FileSize(), 0);
}

TEST(PreparedLines, StopsCleanlyWhenClosedEarly) {
  TempDir dir("pylorak-pipeline");
  std::string bytes;
  for (int i = 0; i < 50000; ++i) bytes += "HS|" + std::to_string(i) + "|some text\r\n";
  dir.Write("in.dat", bytes);
  const std::string path = (dir / "in.dat").string();
  for (const int read : {0, 1, 3000}) {
    PreparedLines pipeline(path, "heading", 3);
    EXPECT_EQ(pipeline.FileSize(), static_cast<std::int64_t>(bytes.size()));
    dao::BulkRecord line;
    for (int i = 0; i < read; ++i) ASSERT_TRUE(pipeline.Next(line));
    EXPECT_EQ(pipeline.LineNumber(), read);
    if (read == 3000) pipeline.Close();  // else the destructor stops it
    if (read == 3000) pipeline.Close();  // closing twice is harmless
  }
}

TEST(PreparedLines, WhatCannotBeOpenedFailsAtOnceAndAReadFailureReachesTheReader) {
  TempDir dir("pylorak-pipeline");
  EXPECT_THROW(PreparedLines((dir / "missing.dat").string(), "heading", 3), RunError);
  dir.Write("folder/inside.dat", "x");
  EXPECT_THROW(PreparedLines((dir / "folder").string(), "heading", 3), RunError);

  // A line longer than the reader takes: the reading fails there, after the lines before.
  const std::string path =
      dir.Write("long.dat",
                "a|1\r\nb|2\r\n" + std::string(LineReader::kMaxLineBytes + 1, 'x') + "\r\nc|3\r\n")
          .string();
  PreparedLines pipeline(path, "Error in polulating Qel Hs table", 3);
  dao::BulkRecord line;
  for (const char* text : {"a|1", "b|2"}) {
    ASSERT_TRUE(pipeline.Next(line));
    EXPECT_EQ(line.text, text);
  }
  try {
    pipeline.Next(line);
    ADD_FAILURE() << "no failure";
  } catch (const RunError& error) {
    EXPECT_EQ(error.Heading(), "Error in polulating Qel Hs table");
    EXPECT_EQ(error.File(), path);
    EXPECT_EQ(error.Line(), 3);
    EXPECT_EQ(error.Number(), kErrOutOfStringSpace);
  }
  EXPECT_FALSE(pipeline.Next(line));
}

// Fails on one line of the file, wherever the batch it lies in is prepared.
class FailingConverter final : public LineConverter {
 public:
  explicit FailingConverter(std::string_view failOn) : failOn_(failOn) {}
  void Convert(const PieceView& pieces, dao::TextArena&, std::vector<dao::ConvertedField>& out) override {
    if (pieces[1] == failOn_) throw std::runtime_error("cannot convert " + std::string(failOn_));
    out.emplace_back();
  }

 private:
  std::string_view failOn_;
};

TEST(PreparedLines, APreparingFailureComesAfterEveryLineBeforeIt) {
  TempDir dir("pylorak-pipeline");
  std::string bytes;
  for (int i = 1; i <= 20000; ++i) bytes += std::to_string(i) + "|x\r\n";
  dir.Write("lines.dat", bytes);
  FailingConverter first("15001"), second("15001");
  PreparedLines pipeline((dir / "lines.dat").string(), "heading", 3, 4096, {&first, &second});
  dao::BulkRecord line;
  int handedOut = 0;
  try {
    while (pipeline.Next(line)) {
      ASSERT_EQ(line.number, ++handedOut);
      ASSERT_FALSE(line.fields.empty());
    }
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "cannot convert 15001");
  }
  EXPECT_EQ(handedOut, 15000);
  EXPECT_FALSE(pipeline.Next(line));
}

}  // namespace
}  // namespace pylorak
