/*
 * Turns the Global's owner entity buffer into one row of the owner table in two steps. Compose
 * copies the key and the values out of the Global into a ComposedRow; Write looks for that key in
 * the table and appends the row if it is absent. The row carries its own key, so Write does not
 * depend on an entity buffer that may already hold a later registration.
 */
#include "derive/owner_record_builder.h"

#include "common/code.h"
#include "derive/build_texts.h"
#include "derive/open_recordset.h"
#include "derive/owner_text.h"
#include "text/trim.h"

namespace pylorak {
namespace {
// The fields written, in order; the others of the table stay without a value.
const std::vector<std::string_view> kOwnerFields = {
    "StructureOwnerKey", "KovRegNum",   "LiceName",    "LiceStreet1", "LicePOB",   "LiceCity",
    "LiceState",         "LiceZipCode", "LiceCountry", "LicePhone",   "LiceEmail", "LiceAttn"};
}  // namespace

OwnerRecordBuilder::OwnerRecordBuilder(Global& g, Pump& pump)
    : g_(g), pump_(pump), writer_(kOwnerFields, std::string(kBuildErrorHeading)) {}

void OwnerRecordBuilder::BuildOwnerRecord() {
  Write(Compose());
  pump_.DoEvents();
}

ComposedRow OwnerRecordBuilder::Compose() const {
  const Global::OwnerEntityFields& e = g_.OwnerEntityBuffer;
  auto trimmed = [](const std::string& s) { return dao::Value(txt::TrimSpaces(s)); };
  ComposedRow row{g_.CurrentOwnerKey, {}};
  // The values pair with kOwnerFields by position, twelve of each, so a field added or moved there
  // needs the same change here.
  row.values.reserve(kOwnerFields.size());
  row.values.push_back(dao::Value(g_.CurrentOwnerKey));
  // Untrimmed, as OwnerKey uses it, so an owner keyed by FRN has the same text in both fields.
  row.values.push_back(dao::Value(e.Frn));
  row.values.push_back(dao::Value(OwnerName(e.EntityName, e.LastName, e.FirstName, e.mi)));
  row.values.push_back(trimmed(e.StreetAddress));
  row.values.push_back(trimmed(e.PoBox));
  row.values.push_back(trimmed(e.City));
  row.values.push_back(trimmed(e.State));
  row.values.push_back(trimmed(e.ZipCode));
  row.values.push_back(dao::Value("USA"));
  row.values.push_back(trimmed(e.Phone));
  row.values.push_back(trimmed(e.InternetAddress));
  row.values.push_back(trimmed(e.Attention));
  return row;
}

void OwnerRecordBuilder::Write(const ComposedRow& row) {
  dao::Recordset& rs = OpenRecordsetOf(g_.SiteOwnerRecordset, "AntSiteOwner");
  // Asks the table itself, which also covers rows stored before this run; the walk's set of handed
  // keys does not know those.
  if (RowWriter::Exists(rs, "idxStructureOwnerKey", dao::Value(row.key))) return;
  writer_.Append(g_.DBEngine, rs, row.values, g_.OwnerSiteDbPath, "AntSiteOwner", row.key);
}

void Code::BuildOwnerRecord() { OwnerRecordBuilder(g_, pump_).BuildOwnerRecord(); }

}  // namespace pylorak
