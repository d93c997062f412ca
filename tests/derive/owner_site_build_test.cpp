// The owner and site build end to end: registration records in, AntSiteOwner and AntSiteInfo
// rows, messages, status captions and the log row out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/run_error.h"
#include "derive_fixture.h"
#include "support/outside_readers.h"
#include "support/prerequisites.h"

namespace pylorak {
namespace {

using OwnerSiteBuild = DeriveFixture;

std::vector<std::string> Column(const std::vector<RowValues>& rows, const std::string& field) {
  std::vector<std::string> values;
  for (const RowValues& r : rows) values.push_back(Text(r, field));
  return values;
}

TEST_F(OwnerSiteBuild, WorkedExampleTowerSiteAndOwnerRow) {
  Add("RegRa", {RaRecord("A0001234", "1000123")});
  Add("RegEnO", {EnRecord("A0001234", {{"EntityName", ""},
                                       {"LastName", " SMITH "},
                                       {"FirstName", "JOHN"},
                                       {"Mi", "Q"},
                                       {"ZipCode", "123456789"},
                                       {"PoBox", " PO 7 "}})});
  Add("RegCoTower", {CoRecord("T", "A0001234")});
  Build();

  const auto owners = Owners();
  ASSERT_EQ(owners.size(), 1u);
  const RowValues& o = owners[0];
  EXPECT_EQ(Text(o, "StructureOwnerKey"), "12345-A0001234");
  EXPECT_EQ(Text(o, "KovRegNum"), "");
  EXPECT_EQ(Text(o, "LiceName"), "SMITH, JOHNQ");
  EXPECT_EQ(Text(o, "LicePOB"), "PO 7");
  EXPECT_EQ(Text(o, "LiceStreet1"), "9 MAIN ST");
  EXPECT_EQ(Text(o, "LiceZipCode"), "123456789");
  EXPECT_EQ(Text(o, "LiceCountry"), "USA");
  EXPECT_EQ(Text(o, "LiceEmail"), "a@b.c");
  for (const char* unassigned :
       {"GrpFrn", "LiceTin", "LiceDBA", "LiceStreet2", "LiceFax", "LiceType", "EntityType"}) {
    EXPECT_TRUE(o.at(unassigned).IsNull()) << unassigned;
  }

  const auto sites = Sites();
  ASSERT_EQ(sites.size(), 1u);
  const RowValues& s = sites[0];
  const std::pair<const char*, const char*> expected[] = {
      {"AntSiteKey", "A1000123"},  // the registration's number, not the coordinate record's
      {"StructureOwnerKey", "12345-A0001234"},
      {"TowerArrayFlag", "T"},
      {"TowerReg", "1000123"},
      {"StructureType", "TOWER"},
      {"Street", "1 TOWER RD"},
      {"City", "SPRINGFIELD"},
      {"State", "VA"},
      {"LatDMS", "N0382530.5"},
      {"LatSec", "00138330.5"},
      {"LonDMS", "W0770215.3"},
      {"LonSec", "-0277335.3"},
      {"HorizDatum", "NAD83"},
      {"Nepa", "Y"},
      {"GrEl", "120"},
      {"HgtStructure", "30.5"},
      {"HgtToTip", "45.7"},
  };
  for (const auto& [field, value] : expected) EXPECT_EQ(Text(s, field), value) << field;
  for (const char* unassigned :
       {"Name", "County", "Country", "FipsCode", "LatDMSHi", "OwnerSiteId", "OwnerClass"}) {
    EXPECT_TRUE(s.at(unassigned).IsNull()) << unassigned;
  }
  EXPECT_EQ(Boxes("Array only"), 0);

  const auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(Text(log[0], "ActionCounter"), "6");
  EXPECT_EQ(Text(log[0], "ActionText"), "Market:  CO Reg data!");
  EXPECT_EQ(Text(log[0], "RecordsProcessed"), "1");
  EXPECT_FALSE(g.TheDatabase || g.OwnerSiteDatabase || g.QueryRecordset || g.TheWorkspace);
}

TEST_F(OwnerSiteBuild, FilterAndCoordinateChoice) {
  struct Case {
    const char* fileNumber;
    const char* status;
    const char* archive;
    const char* content;
    int towers, arrays;
  };
  const Case cases[] = {
      {"B0000001", "C", "C", "REG", 1, 1},  // tower and array: the tower record only
      {"B0000002", "G", "C", "REG", 0, 1},  // array only: array site and the message
      {"B0000003", "X", "C", "REG", 1, 0},  // other status: nothing
      {"B0000004", "C", "H", "REG", 1, 0},  // archived: nothing
      {"B0000005", "C", "C", "LIC", 1, 0},  // entity not REG: nothing
      {"B0000006", "C", "C", "REG", 0, 0},  // no coordinates: owner row only
  };
  for (const Case& c : cases) {
    const std::string n = std::string(c.fileNumber).substr(1);
    Add("RegRa",
        {RaRecord(c.fileNumber, n.substr(1), {{"StatusCode", c.status}, {"ArchiveFlagCode", c.archive}})});
    Add("RegEnO", {EnRecord(c.fileNumber, {{"ContentIndicator", c.content}, {"Frn", "F" + n}})});
    for (int i = 0; i < c.towers; ++i) Add("RegCoTower", {CoRecord("T", c.fileNumber)});
    for (int i = 0; i < c.arrays; ++i) Add("RegCoArray", {CoRecord("A", c.fileNumber)});
  }
  Build();

  EXPECT_EQ(Column(Owners(), "StructureOwnerKey"),
            (std::vector<std::string>{"F0000001", "F0000002", "F0000006"}));
  const auto sites = Sites();
  EXPECT_EQ(Column(sites, "AntSiteKey"), (std::vector<std::string>{"A000001", "A000002"}));
  EXPECT_EQ(Column(sites, "TowerArrayFlag"), (std::vector<std::string>{"T", "B"}));
  // The array site keeps the totals as plain number text, with the same position texts.
  EXPECT_EQ(Column(sites, "LatSec"), (std::vector<std::string>{"00138330.5", "138330.5"}));
  EXPECT_EQ(Column(sites, "LonSec"), (std::vector<std::string>{"-0277335.3", "-277335.3"}));
  EXPECT_EQ(Column(sites, "LonDMS"), (std::vector<std::string>{"W0770215.3", "W0770215.3"}));
  EXPECT_EQ(Boxes("Array only"), 1);
  EXPECT_EQ(ports.boxes.front().title, "Pylorak");
  EXPECT_EQ(Text(Log().back(), "RecordsProcessed"), "3");
}

TEST_F(OwnerSiteBuild, RepeatedRowsOfOneRegistrationAddNothingMore) {
  // Two tower and two array records give four query rows; the first writes both rows.
  Add("RegRa", {RaRecord("C0000001", "3000001")});
  Add("RegEnO", {EnRecord("C0000001", {{"Frn", "0000000001"}})});
  Add("RegCoTower", {CoRecord("T", "C0000001", {{"LatDegT", std::int16_t{10}}}),
                     CoRecord("T", "C0000001", {{"LatDegT", std::int16_t{20}}})});
  Add("RegCoArray", {CoRecord("A", "C0000001"), CoRecord("A", "C0000001")});
  // Array only, twice: one site row, one message per query row.
  Add("RegRa", {RaRecord("C0000002", "3000002")});
  Add("RegEnO", {EnRecord("C0000002", {{"Frn", "0000000002"}})});
  Add("RegCoArray", {CoRecord("A", "C0000002", {{"CoordinateTypeA", "X"}}),
                     CoRecord("A", "C0000002", {{"CoordinateTypeA", "Y"}})});
  // An archived and a current record of one file number: the current one lets it through, the
  // first in index order (the archived one) supplies the registration number.
  Add("RegRa",
      {RaRecord("C0000003", "3000031", {{"ArchiveFlagCode", "H"}}), RaRecord("C0000003", "3000032")});
  Add("RegEnO", {EnRecord("C0000003", {{"Frn", "0000000003"}})});
  Add("RegCoTower", {CoRecord("T", "C0000003")});
  Build();

  EXPECT_EQ(Owners().size(), 3u);
  const auto sites = Sites();
  ASSERT_EQ(sites.size(), 3u);
  EXPECT_EQ(Text(sites[0], "LatDMS"), "N0102530.5");  // the first tower record in index order
  EXPECT_EQ(Text(sites[1], "TowerArrayFlag"), "X");
  EXPECT_EQ(Text(sites[2], "AntSiteKey"), "A3000031");
  EXPECT_EQ(Boxes("Array only"), 2);
  EXPECT_EQ(Text(Log().back(), "RecordsProcessed"), "7");
}

TEST_F(OwnerSiteBuild, FirstRegistrationOfAnOwnerSuppliesItsRowInFileNumberOrder) {
  // Added out of order: the walk goes by file number, so D0000001 supplies the owner row.
  Add("RegRa", {RaRecord("D0000002", "4000002"), RaRecord("D0000001", "12345  ")});
  Add("RegEnO", {EnRecord("D0000002", {{"Frn", "0000000007"}, {"StreetAddress", "2 LATER AVE"}}),
                 EnRecord("D0000001", {{"Frn", "0000000007"},
                                       {"StreetAddress", "1 FIRST AVE"},
                                       {"EntityName", std::string(60, 'N') + std::string(40, 'Z')}})});
  Add("RegCoTower", {CoRecord("T", "D0000002"), CoRecord("T", "D0000001")});
  Build();

  const auto owners = Owners();
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_EQ(Text(owners[0], "LiceStreet1"), "1 FIRST AVE");
  EXPECT_EQ(Text(owners[0], "LiceName"), std::string(60, 'N') + std::string(20, 'Z'));
  EXPECT_EQ(Text(owners[0], "KovRegNum"), "0000000007");
  const auto sites = Sites();
  ASSERT_EQ(sites.size(), 2u);
  EXPECT_EQ(Text(sites[0], "AntSiteKey"), "A12345");  // trimmed in the key
  EXPECT_EQ(Text(sites[0], "TowerReg"), "12345  ");   // kept in the registration field
  EXPECT_EQ(Text(sites[1], "StructureOwnerKey"), "0000000007");
}

TEST_F(OwnerSiteBuild, ProgressAtEveryHundredthRowAndAtTheEnd) {
  std::vector<Record> ra, en;
  for (int i = 1; i <= 250; ++i) {
    char file[16];
    std::snprintf(file, sizeof file, "E%07d", i);
    ra.push_back(RaRecord(file, std::to_string(5000000 + i)));
    en.push_back(EnRecord(file));
  }
  Add("RegRa", ra);
  Add("RegEnO", en);
  Build();

  std::vector<std::string> counts;
  for (const std::string& call : ports.calls) {
    const std::string prefix = "Caption frmStatus.lblRecordCount=";
    if (call.rfind(prefix, 0) == 0) counts.push_back(call.substr(prefix.size()));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"", "100", "200", "250"}));
  EXPECT_EQ(ports.Caption("frmStatus", "lblPercentCompleted"), "  100.0");
  EXPECT_EQ(ports.Caption("frmStatus", "lblStatus"), "FINISHED building 'Lice' Table !");
  EXPECT_EQ(ports.Caption("frmStatus", "lblTotalRecords"), "");  // shown only for a moment
  EXPECT_NE(std::find(ports.calls.begin(), ports.calls.end(), "Caption frmStatus.lblTotalRecords=250"),
            ports.calls.end());
  EXPECT_NE(std::find(ports.calls.begin(), ports.calls.end(), "Frame frmStatus.fraFileSize=0"),
            ports.calls.end());
  // Every registration has its own owner key (ZIP prefix and file number).
  EXPECT_EQ(Owners().size(), 250u);
  EXPECT_EQ(Text(Owners().back(), "StructureOwnerKey"), "23219-E0000250");
}

TEST_F(OwnerSiteBuild, EmptyResultFinishesWithNoRows) {
  Add("RegRa", {RaRecord("F0000001", "6000001", {{"StatusCode", "X"}})});
  Add("RegEnO", {EnRecord("F0000001")});
  Build();
  EXPECT_TRUE(Owners().empty());
  EXPECT_TRUE(Sites().empty());
  EXPECT_EQ(g.TotalRecords, 0);
  EXPECT_EQ(ports.Caption("frmStatus", "lblRecordCount"), "0");
  EXPECT_EQ(ports.Caption("frmStatus", "lblPercentCompleted"), "  100.0");
  EXPECT_EQ(Text(Log().back(), "RecordsProcessed"), "0");
}

TEST_F(OwnerSiteBuild, RefusedValueStopsWithReportAndKeepsCommittedRows) {
  Add("RegRa", {RaRecord("G0000001", "7000001"),
                RaRecord("G0000002", "7000002", {{"GroundElevation", 1234567.5}})});  // 9 characters
  Add("RegEnO", {EnRecord("G0000001"), EnRecord("G0000002")});
  Add("RegCoTower", {CoRecord("T", "G0000001"), CoRecord("T", "G0000002")});
  try {
    Build();
    FAIL() << "the build went on with a value its field refuses";
  } catch (const RunError& e) {
    EXPECT_EQ(e.Heading(), "Error in building 'Lice' Table");
    EXPECT_EQ(e.Field(), "GrEl");
    EXPECT_EQ(e.OffendingValue(), "1234567.5");
    EXPECT_NE(e.File().find("A7000002"), std::string::npos) << e.File();
    EXPECT_EQ(e.Number(), dao::kErrFieldTooSmall);
  }
  // Everything is closed again; the rows committed before the failure are in the file, and the
  // failing registration's owner row too, but not its site row.
  EXPECT_FALSE(g.TheDatabase || g.OwnerSiteDatabase || g.SiteInfoRecordset || g.TheWorkspace);
  EXPECT_FALSE(g.DBEngine.InTransaction());
  EXPECT_EQ(Owners().size(), 2u);
  EXPECT_EQ(Column(Sites(), "AntSiteKey"), (std::vector<std::string>{"A7000001"}));
  EXPECT_TRUE(Log().empty());
}

TEST_F(OwnerSiteBuild, NoMessageComesAfterARefusedRow) {
  // The rows are written on a thread of their own: the walk is ahead of them when the refusal
  // comes, and the array-only registration after it must still show no message.
  Add("RegRa", {RaRecord("H0000001", "8000001", {{"GroundElevation", 1234567.5}}),  // refused
                RaRecord("H0000002", "8000002")});
  Add("RegEnO", {EnRecord("H0000001"), EnRecord("H0000002")});
  Add("RegCoTower", {CoRecord("T", "H0000001")});
  Add("RegCoArray", {CoRecord("A", "H0000002")});
  EXPECT_THROW(Build(), RunError);
  EXPECT_EQ(Boxes("Array only"), 0);
  EXPECT_TRUE(Sites().empty());
  EXPECT_EQ(Owners().size(), 1u);
}

TEST_F(OwnerSiteBuild, OutsideReadersSeeTheDerivedRows) {
  PYLORAK_NEED(pylorak::MissingOutsideReaders());
  Add("RegRa", {RaRecord("H0000001", "8000001"), RaRecord("H0000002", "8000002")});
  Add("RegEnO", {EnRecord("H0000001", {{"Frn", "0000000123"}}), EnRecord("H0000002")});
  Add("RegCoTower", {CoRecord("T", "H0000001")});
  Add("RegCoArray", {CoRecord("A", "H0000002", {{"LatTotalSecA", 0.0}})});
  Build();

  for (const outside::Table& t : {outside::MdbExport(g.OwnerSiteDbPath, "AntSiteInfo"),
                                  outside::ReaderDump(g.OwnerSiteDbPath).Get("AntSiteInfo")}) {
    EXPECT_EQ(t.ColumnValues("AntSiteKey"), (std::vector<outside::Cell>{"A8000001", "A8000002"}));
    EXPECT_EQ(t.ColumnValues("LatSec"), (std::vector<outside::Cell>{"00138330.5", "0"}));
    EXPECT_EQ(t.ColumnValues("Name"), (std::vector<outside::Cell>{std::nullopt, std::nullopt}));
  }
  for (const outside::Table& t : {outside::MdbExport(g.OwnerSiteDbPath, "AntSiteOwner"),
                                  outside::ReaderDump(g.OwnerSiteDbPath).Get("AntSiteOwner")}) {
    EXPECT_EQ(t.ColumnValues("StructureOwnerKey"),
              (std::vector<outside::Cell>{"0000000123", "23219-H0000002"}));
    EXPECT_EQ(t.ColumnValues("LiceCountry"), (std::vector<outside::Cell>{"USA", "USA"}));
  }
}

}  // namespace
}  // namespace pylorak
