#include "derive/site_record_builder.h"

#include "core/code.h"
#include "derive/build_texts.h"
#include "derive/number_picture.h"
#include "derive/open_recordset.h"
#include "derive/site_text.h"

namespace pylorak {
namespace {

// The fields written, in order; the others of the table stay without a value.
const std::vector<std::string_view> kSiteFields = {
    "AntSiteKey", "StructureOwnerKey", "TowerArrayFlag", "TowerReg", "StructureType", "Street",
    "City",       "State",             "LatDMS",         "LatSec",   "LonDMS",        "LonSec",
    "HorizDatum", "Nepa",              "GrEl",           "HgtStructure", "HgtToTip"};

// Where a builder finds its coordinates, and whether it formats the totals as a tower site.
template <class Buffer>
struct CoordinateSource {
  Buffer Global::*buffer;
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

const CoordinateSource<Tower> kTowerSource{
    &Global::TowerCoordBuffer, true,          &Tower::RegistrationNumberT, &Tower::CoordinateTypeT,
    &Tower::LatDirT,           &Tower::LatDegT, &Tower::LatMinT,          &Tower::LatSecT,
    &Tower::LatTotalSecT,      &Tower::LonDirT, &Tower::LonDegT,          &Tower::LonMinT,
    &Tower::LonSecT,           &Tower::LonTotalSecT};

const CoordinateSource<Array> kArraySource{
    &Global::ArrayCoordBuffer, false,         &Array::RegistrationNumberA, &Array::CoordinateTypeA,
    &Array::LatDirA,           &Array::LatDegA, &Array::LatMinA,          &Array::LatSecA,
    &Array::LatTotalSecA,      &Array::LonDirA, &Array::LonDegA,          &Array::LonMinA,
    &Array::LonSecA,           &Array::LonTotalSecA};

}  // namespace

SiteRecordBuilder::SiteRecordBuilder(Global& g, Pump& pump)
    : g_(g), pump_(pump), writer_(kSiteFields, std::string(kBuildErrorHeading)) {}

template <class Layout>
void SiteRecordBuilder::Build(const Layout& source) {
  const auto& c = g_.*source.buffer;
  const std::string& registrationNumber = c.*source.registrationNumber;
  std::string key = SiteKey(registrationNumber);
  dao::Recordset& rs = OpenRecordsetOf(g_.SiteInfoRecordset, "AntSiteInfo");
  if (RowWriter::Exists(rs, "idxAntSiteKey", dao::Value(key))) return;

  auto total = [&](double seconds, std::string_view picture) {
    return source.towerTotals ? dao::Value(FormatNumberPicture(seconds, picture)) : dao::Value(seconds);
  };
  const Global::RegistrationFields& r = g_.RegistrationBuffer;
  values_.clear();
  values_.push_back(dao::Value(key));
  values_.push_back(dao::Value(c.OwnerKey));
  values_.push_back(dao::Value(c.*source.coordinateType));
  values_.push_back(dao::Value(registrationNumber));
  values_.push_back(dao::Value(r.StructureType));
  values_.push_back(dao::Value(r.StructureStreetAddress));
  values_.push_back(dao::Value(r.StructureCity));
  values_.push_back(dao::Value(r.StructureStateCode));
  values_.push_back(dao::Value(
      PositionText(c.*source.latDir, c.*source.latDeg, c.*source.latMin, c.*source.latSec)));
  values_.push_back(total(c.*source.latTotal, kLatTotalSecPicture));
  values_.push_back(dao::Value(
      PositionText(c.*source.lonDir, c.*source.lonDeg, c.*source.lonMin, c.*source.lonSec)));
  values_.push_back(total(c.*source.lonTotal, kLonTotalSecPicture));
  values_.push_back(dao::Value("NAD83"));
  values_.push_back(dao::Value(r.NepaFlag));
  values_.push_back(dao::Value(r.GroundElevation));
  values_.push_back(dao::Value(r.HeightOfStructure));
  values_.push_back(dao::Value(r.OverallHeightAboveGround));
  writer_.Append(g_.DBEngine, rs, values_, g_.OwnerSiteDbPath, "AntSiteInfo", key);
  pump_.DoEvents();
}

void SiteRecordBuilder::BuildTowerSiteRecord() { Build(kTowerSource); }
void SiteRecordBuilder::BuildArraySiteRecord() { Build(kArraySource); }

void Code::BuildTowerSiteRecord() { SiteRecordBuilder(g_, pump_).BuildTowerSiteRecord(); }
void Code::BuildArraySiteRecord() { SiteRecordBuilder(g_, pump_).BuildArraySiteRecord(); }

}  // namespace pylorak
