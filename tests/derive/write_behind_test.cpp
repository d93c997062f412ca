// The build's writes behind the walk (the engine's append-behind, tested in tests/engine): in order, a
// failure stops them and comes back to the walk with the file number of its row, and a message box waits for
// the rows handed over before.
#include "derive/write_behind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/recording_ports.h"

namespace pylorak {
namespace {

// Rows numbered from 1; their file numbers are "F" + the number. Writes record the file number
// and fail at row failAt; site rows owe a yield.
struct Recorder {
  std::vector<std::string> written;
  std::string failAt;
  bool Write(const WriteBehind::Row& row) {
    if (row.fileNumber == failAt) throw std::runtime_error("refused " + row.fileNumber);
    written.push_back(row.fileNumber);
    return row.site;
  }
};

WriteBehind::Row RowOf(int n, bool site = false) { return {site, "F" + std::to_string(n), {"K", {}}}; }

TEST(WriteBehind, WritesEveryRowInOrderAndMakesTheYieldsOwed) {
  Recorder recorder;
  RecordingPorts ports;
  std::string failedAt;
  std::vector<std::string> expected;
  {
    WriteBehind writes([&](const WriteBehind::Row& r) { return recorder.Write(r); }, ports, failedAt);
    for (int n = 1; n <= 1000; ++n) {
      writes.Hand(RowOf(n, n % 10 == 0));
      expected.push_back("F" + std::to_string(n));
    }
    writes.Drain();
    EXPECT_EQ(recorder.written, expected);
  }
  EXPECT_EQ(std::count(ports.calls.begin(), ports.calls.end(), "DoEvents"), 100);
  EXPECT_EQ(failedAt, "");
}

TEST(WriteBehind, AFailureStopsTheWritesAndNamesItsRow) {
  Recorder recorder;
  recorder.failAt = "F700";
  RecordingPorts ports;
  std::string failedAt;
  WriteBehind writes([&](const WriteBehind::Row& r) { return recorder.Write(r); }, ports, failedAt);
  bool thrown = false;
  try {
    for (int n = 1; n <= 1000; ++n) writes.Hand(RowOf(n));
    writes.Drain();
  } catch (const std::runtime_error& e) {
    thrown = true;
    EXPECT_EQ(std::string(e.what()), "refused F700");
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(failedAt, "F700");
  ASSERT_EQ(recorder.written.size(), 699u);
  EXPECT_EQ(recorder.written.back(), "F699");
  // Nothing more is written, and the failure is reported once.
  writes.Hand(RowOf(1001));
  writes.Drain();
  EXPECT_EQ(recorder.written.size(), 699u);
}

TEST(WriteBehind, AMessageBoxComesOnlyAfterTheRowsBeforeIt) {
  Recorder recorder;
  RecordingPorts ports;
  std::string failedAt;
  WriteBehind writes([&](const WriteBehind::Row& r) { return recorder.Write(r); }, ports, failedAt);
  DrainingPrompt prompt(ports, writes);
  for (int n = 1; n <= 5; ++n) writes.Hand(RowOf(n));
  prompt.Ask({"Array only", "Pylorak", Buttons::OK, Icon::None, 1, {}});
  EXPECT_EQ(recorder.written.size(), 5u);  // written before the box was shown

  recorder.failAt = "F7";
  writes.Hand(RowOf(6));
  writes.Hand(RowOf(7));
  const auto asked = std::count(ports.calls.begin(), ports.calls.end(), "Ask Pylorak");
  EXPECT_THROW(prompt.Ask({"Array only", "Pylorak", Buttons::OK, Icon::None, 1, {}}), std::runtime_error);
  EXPECT_EQ(std::count(ports.calls.begin(), ports.calls.end(), "Ask Pylorak"), asked);  // not shown
  EXPECT_EQ(failedAt, "F7");
  EXPECT_EQ(recorder.written.back(), "F6");
}

}  // namespace
}  // namespace pylorak
