// The keyed fetches on their own: what each copies, and what a miss leaves in the buffers.
#include <gtest/gtest.h>

#include "derive_fixture.h"

namespace pylorak {
namespace {

// Runs the keyed fetches one at a time on the fixture's temporary database. Each test adds
// records, opens the lookup recordsets, puts a file number where the fetch looks for it and then
// reads the buffers, flags and recorded calls. The buffers live in the shared Global, so a second
// fetch in a test shows what a miss clears and what it leaves from the fetch before.
class RecordFetch : public DeriveFixture {
 protected:
  // Runs after a failed assertion as well. CloseLookups skips recordsets that are not set, so a
  // test that never opened them ends here without trouble too.
  void TearDown() override { CloseLookups(); }
  // A new Code for each call: whatever carries over from one fetch to the next does so through g
  // and ports.
  Code code() { return Code(g, ports, ports, ports); }
};

TEST_F(RecordFetch, CoordinatesFirstRecordInIndexOrderThenAMiss) {
  // Two records share A0000001 and another number is stored ahead of them, so 11 is right only if
  // the search goes by key and stops at the first match.
  Add("RegCoTower",
      {CoRecord("T", "A0000002", {{"LatDegT", std::int16_t{2}}}),
       CoRecord("T", "A0000001", {{"LatDegT", std::int16_t{11}}, {"UniqueSystemIdentifierT", "77"}}),
       CoRecord("T", "A0000001", {{"LatDegT", std::int16_t{12}}})});
  OpenLookups();
  g.TowerCoordBuffer.FileNumberT = "A0000001";
  code().FetchTowerCoordinates();
  // A reference, not a copy: the checks after the second fetch read the buffer as the miss left
  // it.
  const Global::TowerCoordFields& t = g.TowerCoordBuffer;
  EXPECT_EQ(g.TowerFound, 1);
  EXPECT_EQ(t.LatDegT, 11);
  EXPECT_EQ(t.UniqueSystemIdentifierT, "77");
  EXPECT_EQ(t.RegistrationNumberT, "9999999");
  EXPECT_EQ(t.LatSecT, 30.5f);
  EXPECT_EQ(t.LatTotalSecT, 138330.5);
  EXPECT_EQ(t.LonDirT, "W");
  EXPECT_EQ(t.LonTotalSecT, -277335.3);
  EXPECT_EQ(t.FileNumberT, "A0000001");

  const std::size_t callsBefore = ports.calls.size();
  g.TowerCoordBuffer.FileNumberT = "A0000009";
  code().FetchTowerCoordinates();
  EXPECT_EQ(g.TowerFound, 0);
  EXPECT_EQ(t.FileNumberT, "-1");
  for (const std::string* cleared : {&t.RecordTypeT, &t.ContentIndicatorT, &t.RegistrationNumberT,
                                     &t.UniqueSystemIdentifierT, &t.CoordinateTypeT}) {
    EXPECT_EQ(*cleared, "");
  }
  EXPECT_EQ(t.LatDegT, 11);  // the angles keep the last record found
  EXPECT_EQ(t.LatDirT, "N");
  EXPECT_EQ(ports.calls.size(), callsBefore + 1);  // a miss yields once, silently
  EXPECT_EQ(ports.calls.back(), "DoEvents");

  // The array twin answers for its own table only.
  g.ArrayCoordBuffer.FileNumberA = "A0000001";
  // RegCoArray is empty here, so this misses although RegCoTower holds the same file number.
  code().FetchArrayCoordinates();
  EXPECT_EQ(g.ArrayFound, 0);
  EXPECT_EQ(g.ArrayCoordBuffer.FileNumberA, "-1");
}

TEST_F(RecordFetch, RegistrationCopiesNumbersAsPlainText) {
  Add("RegRa", {RaRecord("A0000001", "1000001",
                         {{"UniqueSystemIdentifier", "007"},
                          {"Version", std::int16_t{3}},
                          {"HeightOfStructure", 30.0f},
                          {"OverallHeightAmsl", 30.5f},
                          {"GroundElevation", -12.25},
                          {"PaintingAndLighting", "RED LIGHTS"}})});
  OpenLookups();
  g.CurrentFileNumber = "A0000001";
  code().FetchRegistration();
  const Global::RegistrationFields& r = g.RegistrationBuffer;
  // The text "007" is read as a number, which drops its leading zeros.
  EXPECT_EQ(g.RecordHeaderBuffer.UniqueSystemIdentifier, 7);
  EXPECT_EQ(g.RecordHeaderBuffer.RegistrationNumber, "1000001");
  EXPECT_EQ(r.Version, "3");
  // A whole number gets no decimal point, and 30.5 below keeps just the digits it needs.
  EXPECT_EQ(r.HeightOfStructure, "30");
  EXPECT_EQ(r.OverallHeightAmsl, "30.5");
  EXPECT_EQ(r.GroundElevation, "-12.25");
  EXPECT_EQ(r.OverallHeightAboveGround, "45.7");
  EXPECT_EQ(r.SpecificationOption, "");  // never assigned: Null reads as empty text
  EXPECT_EQ(r.PaintingAndLighting, "RED LIGHTS");
  EXPECT_EQ(r.StatusCode, "C");
  EXPECT_TRUE(ports.boxes.empty());
}

TEST_F(RecordFetch, EntityThenRegistrationMissKeepsBuffers) {
  Add("RegEnO", {EnRecord("A0000001", {{"RegistrationNumber", "1111111"},
                                       {"Mi", "Q"},
                                       {"Frn", "0000000042"},
                                       {"UniqueSystemIdentifier", "x12"}})});
  Add("RegRa", {RaRecord("A0000002", "2222222")});
  OpenLookups();
  // The registration goes first, so that its buffer and the header hold A0000002's values before
  // the entity fetch and the miss that follow.
  g.CurrentFileNumber = "A0000002";
  code().FetchRegistration();  // fills the registration buffer from A0000002
  g.CurrentFileNumber = "A0000001";
  code().FetchOwnerEntity();
  EXPECT_EQ(g.OwnerEntityBuffer.mi, "Q");  // the field Mi, read without regard to letter case
  EXPECT_EQ(g.OwnerEntityBuffer.Frn, "0000000042");
  // The entity fetch writes the header too, replacing the 2222222 that the registration fetch left
  // there. That makes the same check after the miss meaningful.
  EXPECT_EQ(g.RecordHeaderBuffer.RegistrationNumber, "1111111");
  EXPECT_EQ(g.RecordHeaderBuffer.UniqueSystemIdentifier, 0);  // not a number
  code().FetchRegistration();                                 // A0000001 has no registration record
  // Stops the test here if no box was recorded, since the next lines index into the list.
  ASSERT_EQ(ports.boxes.size(), 1u);
  EXPECT_EQ(ports.boxes[0].text, "QelRA record not found");
  EXPECT_EQ(ports.boxes[0].title, "Pylorak");
  EXPECT_EQ(ports.boxes[0].buttons, Buttons::OK);
  EXPECT_EQ(ports.calls.back(), "DoEvents");
  EXPECT_EQ(g.RecordHeaderBuffer.RegistrationNumber, "1111111");
  EXPECT_EQ(g.RegistrationBuffer.StructureCity, "SPRINGFIELD");  // still A0000002's

  g.CurrentFileNumber = "A0000003";
  code().FetchOwnerEntity();
  ASSERT_EQ(ports.boxes.size(), 2u);
  EXPECT_EQ(ports.boxes[1].text, "QelEn record not found");
  EXPECT_EQ(g.OwnerEntityBuffer.Frn, "0000000042");
}

TEST_F(RecordFetch, WithoutItsRecordsetAFetchFailsCleanly) {
  // OpenLookups is not called, so the recordset pointers in g are empty, and each fetch must throw
  // an EngineError instead of using one.
  for (void (Code::*fetch)() : {&Code::FetchTowerCoordinates, &Code::FetchArrayCoordinates,
                                &Code::FetchOwnerEntity, &Code::FetchRegistration}) {
    Code c = code();
    EXPECT_THROW((c.*fetch)(), dao::EngineError);
  }
}

}  // namespace
}  // namespace pylorak
