/*
 * Finds a record by file number and copies it into the Global, driven by layout tables: a layout
 * names the table, the index and the pairs of field name and buffer member, and two templates do
 * the seeking and copying. FetchCoordinates takes its key from the coordinate buffer itself, so
 * the caller sets that key before each call; FetchRecord takes CurrentFileNumber. Entity and
 * registration fetches also fill one shared header buffer, which therefore holds the values of
 * whichever succeeded last. NamesOf and CopySlots both follow the slot order, and that order alone
 * ties a field reference to its member.
 */
#include "derive/record_fetch.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <variant>

#include "common/code.h"
#include "derive/open_recordset.h"
#include "text/trim.h"

namespace pylorak {
namespace {

// One slot of a record buffer and the field it is copied from.
template <class Buffer>
struct Slot {
  std::string_view field;
  // The type of the member pointer picks the Copy overload, so the conversion follows the buffer
  // member's declaration as well as the kind of value the field holds.
  std::variant<std::string Buffer::*, std::int16_t Buffer::*, std::int32_t Buffer::*, float Buffer::*,
               double Buffer::*>
      member;
};

// Appends to the names passed in, so that calls can be chained: FetchRecord gets the four header
// names first and the layout's own names after them.
template <class Buffer, std::size_t N>
std::vector<std::string_view> NamesOf(const std::array<Slot<Buffer>, N>& slots,
                                      std::vector<std::string_view> names = {}) {
  for (const Slot<Buffer>& s : slots) names.push_back(s.field);
  return names;
}

// The stored text of an identifier as a whole number: "007" gives 7. Anything that is not a
// number in the 32-bit range gives 0 (the slot is kept only to complete the copy).
std::int32_t IdentifierNumber(std::string_view text) {
  text = txt::TrimSpaces(text);
  // from_chars accepts a leading minus but no plus, so "+12" would otherwise give 0 instead of 12.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character that does not fit, so the end is compared to refuse
  // "12A". It also reads "inf" and "nan" as numbers, which the last test refuses. Empty text comes
  // back as an error and gives 0 as well.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) return 0;
  number = std::nearbyint(number);  // half to even, as a conversion to a whole number rounds
  // Tested after rounding and before the cast, which is undefined for a value out of range:
  // 2147483647.4 rounds down and passes, 2147483647.5 rounds up to 2147483648 and gives 0.
  if (number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<std::int32_t>(number);
}

// Rounds a number as IdentifierNumber does, 2.5 to 2 and 3.5 to 4, but clamps it to the ends of
// the type instead of giving 0: 40000 becomes 32767 in a 16-bit slot. NaN and infinities give 0,
// since they have no whole number to cast.
template <class Integer>
Integer WholeNumber(double number) {
  if (!std::isfinite(number)) return 0;
  number = std::nearbyint(number);
  if (number < std::numeric_limits<Integer>::min()) return std::numeric_limits<Integer>::min();
  if (number > std::numeric_limits<Integer>::max()) return std::numeric_limits<Integer>::max();
  return static_cast<Integer>(number);
}

// A field's value into a slot of the slot's type. Text slots take numbers in the engine's plain
// text form; a Null reads as "" or 0.
void Copy(const dao::Value& v, std::string& slot) {
  if (v.IsText()) {
    slot = v.AsText();
  } else {
    slot = v.ToText();
  }
}
void Copy(const dao::Value& v, std::int16_t& slot) {
  slot = v.kind() == dao::Value::Kind::Integer ? v.AsInteger() : WholeNumber<std::int16_t>(v.ToDouble());
}
void Copy(const dao::Value& v, std::int32_t& slot) {
  // Text and numbers out of range end differently here: the text "3000000000" gives 0, while a
  // numeric value of 3000000000 is clamped to 2147483647.
  if (v.IsText()) {
    slot = IdentifierNumber(v.AsText());
  } else {
    slot = v.kind() == dao::Value::Kind::Long ? v.AsLong() : WholeNumber<std::int32_t>(v.ToDouble());
  }
}
void Copy(const dao::Value& v, float& slot) {
  slot = v.kind() == dao::Value::Kind::Single ? v.AsSingle() : static_cast<float>(v.ToDouble());
}
void Copy(const dao::Value& v, double& slot) { slot = v.ToDouble(); }

// Reads the values of the recordset's current record, so the seek must have succeeded first. The
// list must hold at least firstField + N references in the order NamesOf gave the names: with
// firstField 4, slot 0 reads fields[4].
template <class Buffer, std::size_t N>
void CopySlots(const std::array<Slot<Buffer>, N>& slots, const std::vector<dao::Field*>& fields,
               std::size_t firstField, Buffer& buffer) {
  for (std::size_t i = 0; i < N; ++i) {
    const dao::Value& value = fields[firstField + i]->Value();
    // The visit hands the lambda the member pointer in its real type, and overload resolution on
    // buffer.*member then chooses the Copy.
    std::visit([&](auto member) { Copy(value, buffer.*member); }, slots[i].member);
  }
}

// ---- coordinate records --------------------------------------------------------------------

// The first five slots are the record's identity, cleared on a miss; the angles follow.
constexpr std::size_t kIdentitySlots = 5;

// What FetchCoordinates must know of one coordinate table. The pointers to members of Global let
// the same code serve the tower and the array records.
template <class Buffer>
struct CoordinateLayout {
  std::string_view table;
  std::string_view index;
  std::unique_ptr<dao::Recordset> Global::*recordset;
  Buffer Global::*buffer;
  std::int16_t Global::*found;
  // Holds the file number to seek and is not among the slots: a hit leaves it as it was, a miss
  // overwrites it.
  std::string Buffer::*key;
  // The first kIdentitySlots entries must point to std::string members, because the miss path
  // fetches them by that type and std::get throws for any other.
  std::array<Slot<Buffer>, 15> slots;
};

using Tower = Global::TowerCoordFields;
using Array = Global::ArrayCoordFields;

const CoordinateLayout<Tower> kTowerLayout{"RegCoTower",
                                           "idxFileNumberT",
                                           &Global::CoTowerRecordset,
                                           &Global::TowerCoordBuffer,
                                           &Global::TowerFound,
                                           &Tower::FileNumberT,
                                           {{{"RecordTypeT", &Tower::RecordTypeT},
                                             {"ContentIndicatorT", &Tower::ContentIndicatorT},
                                             {"RegistrationNumberT", &Tower::RegistrationNumberT},
                                             {"UniqueSystemIdentifierT", &Tower::UniqueSystemIdentifierT},
                                             {"CoordinateTypeT", &Tower::CoordinateTypeT},
                                             {"LatDegT", &Tower::LatDegT},
                                             {"LatMinT", &Tower::LatMinT},
                                             {"LatSecT", &Tower::LatSecT},
                                             {"LatDirT", &Tower::LatDirT},
                                             {"LatTotalSecT", &Tower::LatTotalSecT},
                                             {"LonDegT", &Tower::LonDegT},
                                             {"LonMinT", &Tower::LonMinT},
                                             {"LonSecT", &Tower::LonSecT},
                                             {"LonDirT", &Tower::LonDirT},
                                             {"LonTotalSecT", &Tower::LonTotalSecT}}}};

// Keeps the slot order of the tower layout, since kIdentitySlots applies to both.
const CoordinateLayout<Array> kArrayLayout{"RegCoArray",
                                           "idxFileNumberA",
                                           &Global::CoArrayRecordset,
                                           &Global::ArrayCoordBuffer,
                                           &Global::ArrayFound,
                                           &Array::FileNumberA,
                                           {{{"RecordTypeA", &Array::RecordTypeA},
                                             {"ContentIndicatorA", &Array::ContentIndicatorA},
                                             {"RegistrationNumberA", &Array::RegistrationNumberA},
                                             {"UniqueSystemIdentifierA", &Array::UniqueSystemIdentifierA},
                                             {"CoordinateTypeA", &Array::CoordinateTypeA},
                                             {"LatDegA", &Array::LatDegA},
                                             {"LatMinA", &Array::LatMinA},
                                             {"LatSecA", &Array::LatSecA},
                                             {"LatDirA", &Array::LatDirA},
                                             {"LatTotalSecA", &Array::LatTotalSecA},
                                             {"LonDegA", &Array::LonDegA},
                                             {"LonMinA", &Array::LonMinA},
                                             {"LonSecA", &Array::LonSecA},
                                             {"LonDirA", &Array::LonDirA},
                                             {"LonTotalSecA", &Array::LonTotalSecA}}}};

template <class Buffer>
void FetchCoordinates(Global& g, Pump& pump, FieldBinding& binding, const CoordinateLayout<Buffer>& layout) {
  // Built on the first call and shared by later calls for this Buffer type. A second layout with
  // the same Buffer would get the field names of the first, so it would need a list of its own.
  static const std::vector<std::string_view> names = NamesOf(layout.slots);  // one layout per buffer
  dao::Recordset& rs = OpenRecordsetOf(g.*layout.recordset, layout.table);
  Buffer& buffer = g.*layout.buffer;
  // Seek works on the index set at that moment, so the index is chosen before each seek.
  rs.SetIndex(layout.index);
  rs.Seek("=", dao::Value(buffer.*layout.key));
  // After a failed seek there is no valid current record, so this branch returns before any field
  // is read.
  if (rs.NoMatch()) {
    for (std::size_t i = 0; i < kIdentitySlots; ++i) {
      (buffer.*std::get<std::string Buffer::*>(layout.slots[i].member)).clear();
    }
    // The file number is gone after a miss: a further fetch without a new key would look for "-1".
    buffer.*layout.key = "-1";
    g.*layout.found = 0;
    pump.DoEvents();
    return;
  }
  // The names hold this layout's slots alone, so the first slot reads field 0.
  CopySlots(layout.slots, binding.On(rs, names), 0, buffer);
  g.*layout.found = 1;
}

// ---- entity and registration records -------------------------------------------------------

using Header = Global::RecordHeaderFields;
using Entity = Global::OwnerEntityFields;
using Registration = Global::RegistrationFields;

// The fields that both RegEnO and RegRa supply to RecordHeaderBuffer. FetchRecord binds them ahead
// of the layout's own, and the walk takes the registration number of its site rows from that
// buffer.
const std::array<Slot<Header>, 4> kHeaderSlots{{
    {"RecordType", &Header::RecordType},
    {"ContentIndicator", &Header::ContentIndicator},
    {"RegistrationNumber", &Header::RegistrationNumber},
    {"UniqueSystemIdentifier", &Header::UniqueSystemIdentifier},
}};

// The counterpart of CoordinateLayout for records sought by CurrentFileNumber. It needs no key
// member and has no found flag; a miss is told by missMessage instead. N is a parameter because
// the two layouts differ in length.
template <class Buffer, std::size_t N>
struct RecordLayout {
  std::string_view table;
  std::string_view index;
  std::string_view missMessage;
  std::unique_ptr<dao::Recordset> Global::*recordset;
  Buffer Global::*buffer;
  std::array<Slot<Buffer>, N> slots;
};

// N must change together with the list: std::array accepts fewer entries than N and would leave
// slots with an empty field name and a null member pointer. With the header's four names in front,
// EntityType is field 4 and Frn field 19.
const RecordLayout<Entity, 16> kEntityLayout{"RegEnO",
                                             "idxFileNumber",
                                             "QelEn record not found",
                                             &Global::EnOLookupRecordset,
                                             &Global::OwnerEntityBuffer,
                                             {{{"EntityType", &Entity::EntityType},
                                               {"LicenseeId", &Entity::LicenseeId},
                                               {"EntityName", &Entity::EntityName},
                                               {"FirstName", &Entity::FirstName},
                                               {"mi", &Entity::mi},
                                               {"LastName", &Entity::LastName},
                                               {"Suffix", &Entity::Suffix},
                                               {"Phone", &Entity::Phone},
                                               {"InternetAddress", &Entity::InternetAddress},
                                               {"StreetAddress", &Entity::StreetAddress},
                                               {"PoBox", &Entity::PoBox},
                                               {"City", &Entity::City},
                                               {"State", &Entity::State},
                                               {"ZipCode", &Entity::ZipCode},
                                               {"Attention", &Entity::Attention},
                                               {"Frn", &Entity::Frn}}}};

// With the four header fields this binds 37 names, the layout's own at positions 4 to 36.
const RecordLayout<Registration, 33> kRegistrationLayout{
    "RegRa",
    "idxFileNumber",
    "QelRA record not found",
    &Global::RaLookupRecordset,
    &Global::RegistrationBuffer,
    {{{"ApplicationPurpose", &Registration::ApplicationPurpose},
      {"PreviousPurpose", &Registration::PreviousPurpose},
      {"InputSourceCode", &Registration::InputSourceCode},
      {"StatusCode", &Registration::StatusCode},
      {"DateEntered", &Registration::DateEntered},
      {"DateReceived", &Registration::DateReceived},
      {"DateIssued", &Registration::DateIssued},
      {"DateConstructed", &Registration::DateConstructed},
      {"DateDismantled", &Registration::DateDismantled},
      {"DateAction", &Registration::DateAction},
      {"ArchiveFlagCode", &Registration::ArchiveFlagCode},
      {"Version", &Registration::Version},
      {"SignatureFirstName", &Registration::SignatureFirstName},
      {"SignatureMiddleInitial", &Registration::SignatureMiddleInitial},
      {"SignatureLastName", &Registration::SignatureLastName},
      {"SignatureSuffix", &Registration::SignatureSuffix},
      {"SignatureTitle", &Registration::SignatureTitle},
      {"InvalidSignature", &Registration::InvalidSignature},
      {"StructureStreetAddress", &Registration::StructureStreetAddress},
      {"StructureCity", &Registration::StructureCity},
      {"StructureStateCode", &Registration::StructureStateCode},
      {"HeightOfStructure", &Registration::HeightOfStructure},
      {"GroundElevation", &Registration::GroundElevation},
      {"OverallHeightAboveGround", &Registration::OverallHeightAboveGround},
      {"OverallHeightAmsl", &Registration::OverallHeightAmsl},
      {"StructureType", &Registration::StructureType},
      {"DateFaaDeterminationIssued", &Registration::DateFaaDeterminationIssued},
      {"FaaStudyNumber", &Registration::FaaStudyNumber},
      {"FaaCircularNumber", &Registration::FaaCircularNumber},
      {"SpecificationOption", &Registration::SpecificationOption},
      {"PaintingAndLighting", &Registration::PaintingAndLighting},
      {"FaaEmiFlag", &Registration::FaaEmiFlag},
      {"NepaFlag", &Registration::NepaFlag}}}};

// Seeks the current file number and fills two buffers from the one record found: the shared header
// and the layout's own.
template <class Buffer, std::size_t N>
void FetchRecord(Global& g, Prompt& prompt, Pump& pump, FieldBinding& binding,
                 const RecordLayout<Buffer, N>& layout) {
  // The inner call lists the header names and the outer one appends the layout's; the two
  // CopySlots calls below rely on this order.
  static const std::vector<std::string_view> names =  // one layout per buffer
      NamesOf(layout.slots, NamesOf(kHeaderSlots));
  dao::Recordset& rs = OpenRecordsetOf(g.*layout.recordset, layout.table);
  rs.SetIndex(layout.index);
  rs.Seek("=", dao::Value(g.CurrentFileNumber));
  if (rs.NoMatch()) {
    // The box is the only sign of a miss that this method gives, since it returns nothing and sets
    // no flag.
    prompt.Ask({std::string(layout.missMessage), std::string(kProgramTitle), Buttons::OK, Icon::None, 1, {}});
    pump.DoEvents();
    return;
  }
  const std::vector<dao::Field*>& fields = binding.On(rs, names);
  // Overwrites the header left by the other record kind, so after an entity fetch and then a
  // registration fetch it holds the RegRa values.
  CopySlots(kHeaderSlots, fields, 0, g.RecordHeaderBuffer);
  // Starts behind the header fields, at position 4.
  CopySlots(layout.slots, fields, kHeaderSlots.size(), g.*layout.buffer);
}

}  // namespace

// Each record kind passes a binding of its own, because field references belong to one recordset
// and one list of names.
void RecordFetcher::FetchTowerCoordinates() { FetchCoordinates(g_, pump_, tower_, kTowerLayout); }
void RecordFetcher::FetchArrayCoordinates() { FetchCoordinates(g_, pump_, array_, kArrayLayout); }
void RecordFetcher::FetchOwnerEntity() { FetchRecord(g_, prompt_, pump_, entity_, kEntityLayout); }
void RecordFetcher::FetchRegistration() {
  FetchRecord(g_, prompt_, pump_, registration_, kRegistrationLayout);
}

// Called on their own, the fetches look their fields up for this one call.
void Code::FetchTowerCoordinates() { RecordFetcher(g_, prompt_, pump_).FetchTowerCoordinates(); }
void Code::FetchArrayCoordinates() { RecordFetcher(g_, prompt_, pump_).FetchArrayCoordinates(); }
void Code::FetchOwnerEntity() { RecordFetcher(g_, prompt_, pump_).FetchOwnerEntity(); }
void Code::FetchRegistration() { RecordFetcher(g_, prompt_, pump_).FetchRegistration(); }

}  // namespace pylorak
