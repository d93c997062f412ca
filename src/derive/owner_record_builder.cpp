#include "derive/owner_record_builder.h"

#include "core/code.h"
#include "derive/build_texts.h"
#include "derive/open_recordset.h"
#include "derive/owner_text.h"
#include "derive/space_trim.h"

namespace pylorak {
namespace {
// The fields written, in order; the others of the table stay without a value.
const std::vector<std::string_view> kOwnerFields = {
    "StructureOwnerKey", "KovRegNum", "LiceName",  "LiceStreet1", "LicePOB",  "LiceCity",
    "LiceState",         "LiceZipCode", "LiceCountry", "LicePhone", "LiceEmail", "LiceAttn"};
}  // namespace

OwnerRecordBuilder::OwnerRecordBuilder(Global& g, Pump& pump)
    : g_(g), pump_(pump), writer_(kOwnerFields, std::string(kBuildErrorHeading)) {}

void OwnerRecordBuilder::BuildOwnerRecord() {
  dao::Recordset& rs = OpenRecordsetOf(g_.SiteOwnerRecordset, "AntSiteOwner");
  if (!RowWriter::Exists(rs, "idxStructureOwnerKey", dao::Value(g_.CurrentOwnerKey))) {
    const Global::OwnerEntityFields& e = g_.OwnerEntityBuffer;
    auto trimmed = [](const std::string& s) { return dao::Value(TrimSpaces(s)); };
    values_.clear();
    values_.push_back(dao::Value(g_.CurrentOwnerKey));
    values_.push_back(dao::Value(e.Frn));
    values_.push_back(dao::Value(OwnerName(e.EntityName, e.LastName, e.FirstName, e.mi)));
    values_.push_back(trimmed(e.StreetAddress));
    values_.push_back(trimmed(e.PoBox));
    values_.push_back(trimmed(e.City));
    values_.push_back(trimmed(e.State));
    values_.push_back(trimmed(e.ZipCode));
    values_.push_back(dao::Value("USA"));
    values_.push_back(trimmed(e.Phone));
    values_.push_back(trimmed(e.InternetAddress));
    values_.push_back(trimmed(e.Attention));
    writer_.Append(g_.DBEngine, rs, values_, g_.OwnerSiteDbPath, "AntSiteOwner", g_.CurrentOwnerKey);
  }
  pump_.DoEvents();
}

void Code::BuildOwnerRecord() { OwnerRecordBuilder(g_, pump_).BuildOwnerRecord(); }

}  // namespace pylorak
