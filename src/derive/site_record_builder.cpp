/*
 * Composes the site row of the current registration and adds it when its key is new. One template,
 * Compose, serves both coordinate buffers: a constant table of member pointers tells it which
 * buffer and members to read, while address, structure and height values come from the
 * registration buffer in either case. Composing only reads the Global; Write does the seek and the
 * append, and the Build functions join the two and yield afterwards. The buffers must therefore be
 * filled before a Compose or Build call.
 */
#include "derive/site_record_builder.h"

#include "common/code.h"
#include "derive/build_texts.h"
#include "derive/number_picture.h"
#include "derive/open_recordset.h"
#include "derive/site_text.h"

namespace pylorak {
namespace {

// The fields written, in order; the others of the table stay without a value.
const std::vector<std::string_view> kSiteFields = {"AntSiteKey",     "StructureOwnerKey",
                                                   "TowerArrayFlag", "TowerReg",
                                                   "StructureType",  "Street",
                                                   "City",           "State",
                                                   "LatDMS",         "LatSec",
                                                   "LonDMS",         "LonSec",
                                                   "HorizDatum",     "Nepa",
                                                   "GrEl",           "HgtStructure",
                                                   "HgtToTip"};

// Where a builder finds its coordinates, and whether it formats the totals as a tower site.
template <class Buffer>
struct CoordinateSource {
  // Pointers to members, not to data: they hold no values and are applied to the Global at hand
  // each time a row is composed, so one constant table serves every builder.
  Buffer Global::*buffer;
  // True sends the totals through the number pictures and stores text; false passes the double on
  // as it is.
  bool towerTotals;
  std::string Buffer::*registrationNumber;
  std::string Buffer::*coordinateType;
  std::string Buffer::*latDir;
  std::int16_t Buffer::*latDeg;
  std::int16_t Buffer::*latMin;
  float Buffer::*latSec;
  double Buffer::*latTotal;
  std::string Buffer::*lonDir;
  std::int16_t Buffer::*lonDeg;
  std::int16_t Buffer::*lonMin;
  float Buffer::*lonSec;
  double Buffer::*lonTotal;
};

using Tower = Global::TowerCoordFields;
using Array = Global::ArrayCoordFields;

// The initializers match the struct's members by position alone. Degrees and minutes share a type,
// as do the latitude and longitude members, so two swapped entries would still compile and put
// wrong positions into the rows.
const CoordinateSource<Tower> kTowerSource{&Global::TowerCoordBuffer,
                                           true,
                                           &Tower::RegistrationNumberT,
                                           &Tower::CoordinateTypeT,
                                           &Tower::LatDirT,
                                           &Tower::LatDegT,
                                           &Tower::LatMinT,
                                           &Tower::LatSecT,
                                           &Tower::LatTotalSecT,
                                           &Tower::LonDirT,
                                           &Tower::LonDegT,
                                           &Tower::LonMinT,
                                           &Tower::LonSecT,
                                           &Tower::LonTotalSecT};

const CoordinateSource<Array> kArraySource{&Global::ArrayCoordBuffer,
                                           false,
                                           &Array::RegistrationNumberA,
                                           &Array::CoordinateTypeA,
                                           &Array::LatDirA,
                                           &Array::LatDegA,
                                           &Array::LatMinA,
                                           &Array::LatSecA,
                                           &Array::LatTotalSecA,
                                           &Array::LonDirA,
                                           &Array::LonDegA,
                                           &Array::LonMinA,
                                           &Array::LonSecA,
                                           &Array::LonTotalSecA};

}  // namespace

SiteRecordBuilder::SiteRecordBuilder(Global& g, Pump& pump)
    : g_(g), pump_(pump), writer_(kSiteFields, std::string(kBuildErrorHeading)) {}

// Builds the values in the order of kSiteFields, since the writer pairs them by place: a field
// added, removed or moved there needs the same change here. There are seventeen of each.
template <class Layout>
ComposedRow SiteRecordBuilder::Compose(const Layout& source) const {
  const auto& c = g_.*source.buffer;
  const std::string& registrationNumber = c.*source.registrationNumber;
  // With towerTotals set, a latitude total of 146645.5 becomes the text 00146645.5 and -146645.5
  // becomes -146645.5; the longitude picture has one more digit in its negative section, so
  // -446582.3 gives -0446582.3. Without it the number goes on unformatted.
  auto total = [&](double seconds, std::string_view picture) {
    return source.towerTotals ? dao::Value(FormatNumberPicture(seconds, picture)) : dao::Value(seconds);
  };
  const Global::RegistrationFields& r = g_.RegistrationBuffer;
  // The key trims the spaces around the number, while the TowerReg value below keeps them: "
  // 1001234" gives the key A1001234 but is stored with its leading space.
  ComposedRow row{SiteKey(registrationNumber), {}};
  std::vector<dao::Value>& values = row.values;
  values.reserve(kSiteFields.size());
  values.push_back(dao::Value(row.key));
  // Read by name because both buffers call this member OwnerKey; the members whose names differ go
  // through the source table.
  values.push_back(dao::Value(c.OwnerKey));
  values.push_back(dao::Value(c.*source.coordinateType));
  values.push_back(dao::Value(registrationNumber));
  values.push_back(dao::Value(r.StructureType));
  values.push_back(dao::Value(r.StructureStreetAddress));
  values.push_back(dao::Value(r.StructureCity));
  values.push_back(dao::Value(r.StructureStateCode));
  values.push_back(
      dao::Value(PositionText(c.*source.latDir, c.*source.latDeg, c.*source.latMin, c.*source.latSec)));
  values.push_back(total(c.*source.latTotal, kLatTotalSecPicture));
  values.push_back(
      dao::Value(PositionText(c.*source.lonDir, c.*source.lonDeg, c.*source.lonMin, c.*source.lonSec)));
  values.push_back(total(c.*source.lonTotal, kLonTotalSecPicture));
  // A fixed text, written for every site whatever its coordinate type is.
  values.push_back(dao::Value("NAD83"));
  values.push_back(dao::Value(r.NepaFlag));
  values.push_back(dao::Value(r.GroundElevation));
  values.push_back(dao::Value(r.HeightOfStructure));
  values.push_back(dao::Value(r.OverallHeightAboveGround));
  return row;
}

ComposedRow SiteRecordBuilder::ComposeTowerSite() const { return Compose(kTowerSource); }
ComposedRow SiteRecordBuilder::ComposeArraySite() const { return Compose(kArraySource); }

// A key already in the table leaves the stored row as it is, even when the composed values differ
// from it. The pump is left out of this function, so it can run on another thread than the one
// that yields.
bool SiteRecordBuilder::Write(const ComposedRow& row) {
  dao::Recordset& rs = OpenRecordsetOf(g_.SiteInfoRecordset, "AntSiteInfo");
  if (RowWriter::Exists(rs, "idxAntSiteKey", dao::Value(row.key))) return false;
  // The path, table name and key only label a failure report; the row goes to rs.
  writer_.Append(g_.DBEngine, rs, row.values, g_.OwnerSiteDbPath, "AntSiteInfo", row.key);
  return true;
}

void SiteRecordBuilder::BuildTowerSiteRecord() {
  if (Write(ComposeTowerSite())) pump_.DoEvents();
}
void SiteRecordBuilder::BuildArraySiteRecord() {
  if (Write(ComposeArraySite())) pump_.DoEvents();
}

// A new builder for each call looks the field references up again; a walk that keeps one builder
// reuses them from row to row.
void Code::BuildTowerSiteRecord() { SiteRecordBuilder(g_, pump_).BuildTowerSiteRecord(); }
void Code::BuildArraySiteRecord() { SiteRecordBuilder(g_, pump_).BuildArraySiteRecord(); }

}  // namespace pylorak
