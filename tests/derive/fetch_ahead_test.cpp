// The fetches run ahead of the walk: the walk must see, row after row, what fetching in place
// would have left in its buffers, with the same message boxes and yields at the same rows.
#include <gtest/gtest.h>

#include <sstream>

#include "derive/fetch_ahead.h"
#include "derive/record_fetch.h"
#include "derive_fixture.h"
#include "engine/keyed_read_ahead.h"
#include "support/key_snapshot.h"

namespace pylorak {
namespace {

// The read-ahead's bounds, to walk past them.
using Bounds = dao::KeyedReadAhead<int>;

class FetchAheadTest : public DeriveFixture {
 protected:
  void SetUp() override {
    Add("RegEnO", {EnRecord("A0000001", {{"RegistrationNumber", "1000001"}, {"Frn", "0000000042"}}),
                   EnRecord("A0000002", {{"RegistrationNumber", "1000002"}, {"ZipCode", "99501"}}),
                   EnRecord("A0000003", {{"RegistrationNumber", "3000003"}, {"Frn", "0000000043"}})});
    Add("RegRa",
        {RaRecord("A0000001", "1000001", {{"StructureCity", "ALPHA"}}),
         RaRecord("A0000002", "1000002", {{"StructureCity", "BRAVO"}, {"Version", std::int16_t{4}}})});
    Add("RegCoTower", {CoRecord("T", "A0000001", {{"LatDegT", std::int16_t{11}}})});
    Add("RegCoArray", {CoRecord("A", "A0000002", {{"LatDegA", std::int16_t{22}}})});
    OpenLookups();
  }
  void TearDown() override { CloseLookups(); }

  // The buffer slots the build reads, and the found flags, as one line.
  std::string State(bool entityFound, const std::string& entityFileNumber) const {
    std::ostringstream s;
    const auto& h = g.RecordHeaderBuffer;
    const auto& e = g.OwnerEntityBuffer;
    const auto& r = g.RegistrationBuffer;
    const auto& t = g.TowerCoordBuffer;
    const auto& a = g.ArrayCoordBuffer;
    s << h.RegistrationNumber << '|' << h.UniqueSystemIdentifier << '|' << e.EntityName << '|' << e.Frn << '|'
      << e.ZipCode << '|' << r.StructureCity << '|' << r.Version << '|' << t.FileNumberT << '|'
      << t.RegistrationNumberT << '|' << t.LatDegT << '|' << t.OwnerKey << '|' << a.FileNumberA << '|'
      << a.RegistrationNumberA << '|' << a.LatDegA << '|' << g.TowerFound << g.ArrayFound << '|'
      << entityFound << '|' << entityFileNumber;
    return s.str();
  }
};

TEST_F(FetchAheadTest, TheWalkSeesWhatFetchingInPlaceLeaves) {
  // Found everywhere, array only, nothing at all (both boxes), found again, an entity without
  // its registration; repeated past the hand-overs and the limit of rows fetched ahead.
  std::vector<std::string> numbers;
  while (numbers.size() < Bounds::kMaxRowsAhead + 2 * Bounds::kRowsPerBatch)
    for (const char* n : {"A0000001", "A0000002", "A0000009", "A0000001", "A0000003"}) numbers.push_back(n);

  ports.calls.clear();  // those of the creation
  std::vector<std::string> expected;
  {
    RecordFetcher fetcher(g, ports, ports);
    dao::Recordset& entities = *g.EnOLookupRecordset;
    for (const std::string& n : numbers) {
      g.CurrentFileNumber = n;
      g.TowerCoordBuffer.FileNumberT = n;
      fetcher.FetchTowerCoordinates();
      g.ArrayCoordBuffer.FileNumberA = n;
      fetcher.FetchArrayCoordinates();
      fetcher.FetchOwnerEntity();
      fetcher.FetchRegistration();
      const bool found = !entities.NoMatch();
      expected.push_back(State(found, found ? entities.Fields("FileNumber").Value().ToText() : ""));
    }
  }
  const std::vector<std::string> expectedCalls = std::move(ports.calls);
  const std::vector<MessageBoxSpec> expectedBoxes = std::move(ports.boxes);
  ports.calls.clear();
  ports.boxes.clear();
  g.RecordHeaderBuffer = {};
  g.OwnerEntityBuffer = {};
  g.RegistrationBuffer = {};
  g.TowerCoordBuffer = {};
  g.ArrayCoordBuffer = {};
  g.TowerFound = g.ArrayFound = 0;

  {
    KeySnapshot walk(g.DBEngine, (dir_ / "walk.mdb").string(), numbers);
    FetchAhead fetches(g, *walk.rows, walk.Key());
    EXPECT_EQ(fetches.FileNumbers(), numbers);
    EXPECT_FALSE(g.CoTowerRecordset) << "the thread has the lookups while it runs";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      g.TowerCoordBuffer.OwnerKey = "walk's";  // the walk's own slot is not replaced
      fetches.TakeNext(g, ports, ports);
      ASSERT_EQ(g.TowerCoordBuffer.OwnerKey, "walk's");
      g.TowerCoordBuffer.OwnerKey = "";
      ASSERT_EQ(State(fetches.EntityFound(), fetches.EntityFound() ? fetches.EntityFileNumber() : ""),
                expected[i])
          << "row " << i;
    }
  }
  EXPECT_TRUE(g.CoTowerRecordset && g.CoArrayRecordset && g.EnOLookupRecordset && g.RaLookupRecordset);
  EXPECT_EQ(ports.calls, expectedCalls);
  ASSERT_EQ(ports.boxes.size(), expectedBoxes.size());
  EXPECT_EQ(ports.boxes.front().text, "QelEn record not found");
  EXPECT_EQ(ports.boxes[1].text, "QelRA record not found");
}

TEST_F(FetchAheadTest, AFailureComesAtItsRowAndTheLookupsComeBack) {
  // Without its recordset the registration fetch fails on the first row.
  std::unique_ptr<dao::Recordset> registrations = std::move(g.RaLookupRecordset);
  {
    KeySnapshot walk(g.DBEngine, (dir_ / "walk.mdb").string(), {"A0000001", "A0000002"});
    FetchAhead fetches(g, *walk.rows, walk.Key());
    try {
      fetches.TakeNext(g, ports, ports);
      FAIL() << "the failed fetch was not reported";
    } catch (const dao::EngineError& e) {
      EXPECT_EQ(e.Number(), 3420);
    }
  }
  EXPECT_TRUE(g.CoTowerRecordset && g.EnOLookupRecordset);
  g.RaLookupRecordset = std::move(registrations);

  // A walk that stops early (its own failure) ends the thread, even one waiting for room.
  {
    KeySnapshot walk(g.DBEngine, (dir_ / "many.mdb").string(),
                     std::vector<std::string>(Bounds::kMaxRowsAhead * 2, "A0000001"));
    FetchAhead fetches(g, *walk.rows, walk.Key());
    fetches.TakeNext(g, ports, ports);
    EXPECT_EQ(g.RecordHeaderBuffer.RegistrationNumber, "1000001");
  }
  EXPECT_TRUE(g.RaLookupRecordset);
}

}  // namespace
}  // namespace pylorak
