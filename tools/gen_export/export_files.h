// The six files of the export and how a registration becomes their records: one function per
// file, each naming the value of every field of its records (in the described layout's order,
// which fixes the order random numbers are drawn in) and handing them to the RecordWriter in the
// layout asked for. Which piece holds which field comes from the program's own table of export
// layouts (import/export_layout.h). The values of today's added pieces come from random numbers
// of their own, so that both layouts of one seed carry the same described values. Text pieces
// stay within the sizes of the fields they are loaded into, also with the value quirks, so a
// generated export always imports.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/export_layout.h"

#include "record_writer.h"
#include "registration.h"

namespace pylorak::gen {

// Turns one registration into the records of one export file. WriteRegistration starts a random
// stream for the file and registration and calls that file's writer, which draws the values,
// gathers them by field name in a Pieces and hands the finished Record to the RecordWriter.
// FileContext carries the plan and writer that all records of a file share. The order of draws is
// part of the output: a draw added, dropped or moved changes the values drawn after it from the
// same stream. Today's added pieces therefore draw from separate streams.
struct ExportFile {
  std::string_view name;                  // "ra.dat"
  std::string_view code;                  // "RA"
  std::span<const ExportLayout> layouts;  // the described layout first
};

// The position in this table is the file number. It picks the case in WriteRegistration and goes
// into the key of the random stream, so moving a row means changing the switch and changes the
// generated values.
inline constexpr ExportFile kExportFiles[] = {
    {"ra.dat", "RA", kRaLayouts}, {"co.dat", "CO", kCoLayouts}, {"en.dat", "EN", kEnLayouts},
    {"hs.dat", "HS", kHsLayouts}, {"re.dat", "RE", kReLayouts}, {"sc.dat", "SC", kScLayouts},
};

enum class LayoutChoice { Described, Today };

// The layout of a file that the choice asks for (the described one where the file has no other).
inline const ExportLayout& LayoutOf(const ExportFile& file, LayoutChoice choice) {
  // With a single layout, back and front are the same one, so both choices work for such a file.
  // The span must not be empty.
  return choice == LayoutChoice::Today ? file.layouts.back() : file.layouts.front();
}

// The values of one record, field by field; Done lays them out as the layout places them (a
// field it has no piece for is left out, a piece without a value is empty).
class Pieces {
 public:
  // The code and the layout are kept as a view and a reference, so both must outlive this object.
  Pieces(std::string_view code, const ExportLayout& layout) : code_(code), layout_(layout) {}
  // The value is copied, since callers pass temporaries, but the field name stays a view and
  // should be a literal. If a field is added twice, the first value is the one written.
  Pieces& Add(std::string_view field, std::string_view value) {
    values_.emplace_back(field, std::string(value));
    return *this;
  }
  // Marks the field whose place in the text Done records. One field can be marked; a later call
  // replaces the mark.
  Pieces& AddMemo(std::string_view field, std::string_view value) {
    memo_ = field;
    return Add(field, value);
  }
  bool Today() const { return layout_.name == kTodayLayout; }
  // Builds the text anew on each call and returns a reference to a member, which is good as long
  // as this Pieces lives.
  Record& Done() {
    record_.text.assign(code_);
    // Piece 1 is the record code already in the text, so the loop starts at 2.
    for (int piece = 2; piece <= layout_.pieces; ++piece) {
      const FieldRule* rule = RuleOfPiece(layout_, piece);
      // The separator goes in before the rule is looked at, so a piece without a rule still takes
      // its place and later pieces do not shift.
      record_.text += '|';
      if (rule == nullptr) continue;
      const bool memo = rule->field == memo_;
      // Byte offsets into the text, the end being one past the last byte: for the memo "abc" in
      // "RE|REG|abc" they are 7 and 10.
      if (memo) record_.memoBegin = record_.text.size();
      record_.text.append(Value(rule->field));
      if (memo) {
        record_.memoEnd = record_.text.size();
        record_.memoIsLast = piece == layout_.pieces;
      }
      if (rule->conversion == Conversion::Rest) break;  // its value holds the pieces to the end
    }
    return record_;
  }

 private:
  // Returns a view into values_, which a later Add may invalidate; Done copies it at once. A field
  // that was not added gives an empty view.
  std::string_view Value(std::string_view field) const {
    for (const auto& [name, value] : values_) {
      if (name == field) return value;
    }
    return {};
  }

  std::string_view code_;
  const ExportLayout& layout_;
  std::vector<std::pair<std::string_view, std::string>> values_;
  std::string_view memo_;
  Record record_;
};

// The context of one file's writer.
struct FileContext {
  std::uint64_t seed;
  std::uint64_t count;
  // The plan and the writer are used by reference and belong to one file. Each file has its own
  // thread and its own context, so they need no lock.
  EdgePlan& plan;
  RecordWriter& writer;
  const ExportLayout& layout;
};

// The random numbers of today's added pieces of one record: a stream of their own, so that the
// described values do not depend on the layout.
inline Rng TodayRng(const FileContext& f, std::uint64_t index, int record) {
  // The key holds no file number, so the record numbers must keep files apart as well as records
  // of one registration: RA uses 0, CO starts at 1 and EN at 10.
  return Rng(StreamKey(f.seed, kTodayStream + static_cast<std::uint64_t>(record), index));
}

// Today's pieces of unknown meaning (ExtraPieces, `count` of them): empty, as in every export
// seen so far, except in a few records with edge cases.
inline std::string ExtraPieces(int count, const Registration& g, FileContext& f, Rng& today) {
  // Done has already written the separator before the first of these pieces, so `count` pieces
  // need count - 1 more: 6 gives "|||||". The count must be at least 1.
  std::string text(static_cast<std::size_t>(count - 1), '|');
  // Each insert position from 0 to count - 1 falls into a different piece: with a count of 2 the
  // text becomes "X1|" or "|X1".
  if (f.plan.Quirked(kFilledExtraPieces, g.index, today))
    text.insert(today.Below(static_cast<std::uint32_t>(count)), "X1");
  return text;
}

// ---- formatting ----

// MM/DD/YYYY of a day count since 1970-01-01.
inline std::string Date(std::int32_t days, bool shortForm = false) {
  // Moves the day count so that it starts on 1 March of year 0. With the year starting in March
  // the leap day comes last, and an era is 400 years, or 146097 days. Day 0 gives z = 719468, era
  // 4 and day 135080 of that era.
  std::int64_t z = days + 719'468;
  std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  std::int64_t doe = z - era * 146'097;
  // The year within the era, corrected for leap days. For day 0 it is 369, and the day of that
  // year is 306.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Counts months from March as 0, so 10 and 11 are January and February of the next calendar
  // year. Day 0 gives 10, hence month 1, day 1 and year 369 + 1600 + 1 = 1970.
  std::int64_t mp = (5 * doy + 2) / 153;
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  // The short form (no leading zeros) is only visible for one-digit months and days.
  if (shortForm)
    return std::to_string(month % 9 + 1) + "/" + std::to_string(day % 9 + 1) + "/" + std::to_string(year);
  return Digits(static_cast<std::uint64_t>(month), 2) + "/" + Digits(static_cast<std::uint64_t>(day), 2) +
         "/" + Digits(static_cast<std::uint64_t>(year), 4);
}

// A number held in tenths, with one decimal ("138330.5", "-59.5").
inline std::string Tenths(std::int64_t tenths) {
  // The sign is written apart from the digits, because -5 / 10 is 0 and would lose it: -5 must
  // give "-0.5".
  std::string text = tenths < 0 ? "-" : "";
  std::uint64_t magnitude = static_cast<std::uint64_t>(tenths < 0 ? -tenths : tenths);
  text += std::to_string(magnitude / 10);
  text += '.';
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

inline std::string Usi(const Registration& g, FileContext& f, Rng& rng) {
  // The padded form is the same number written with nine digits, so it still names the same
  // registration.
  if (f.plan.Quirked(kZeroPaddedId, g.index, rng)) return Digits(g.usi, 9);
  return std::to_string(g.usi);
}

// The five pieces that lead every record.
inline Pieces Header(std::string_view code, const Registration& g, FileContext& f, Rng& rng,
                     std::string_view content = "REG") {
  // Usi may draw from rng, so the place where a writer calls Header is part of its order of draws.
  Pieces p(code, f.layout);
  p.Add("ContentIndicator", content)
      .Add("FileNumber", g.fileNumber)
      .Add("RegistrationNumber", std::to_string(g.regNumber))
      .Add("UniqueSystemIdentifier", Usi(g, f, rng));
  return p;
}

inline std::string DatePiece(std::int32_t day, const Registration& g, FileContext& f, Rng& rng) {
  // An empty date ends the matter here: the short form is then not asked for.
  if (f.plan.Quirked(kEmptyPieces, g.index, rng)) return "";
  // The short form brings month and day into 1 to 9 and so writes another, still valid, day:
  // 12/25/2001 becomes 4/8/2001.
  return Date(day, f.plan.Quirked(kShortDate, g.index, rng));
}

// A number piece, sometimes bent: a plus sign, spaces inside, a trailing letter.
inline std::string NumberPiece(std::string text, const Registration& g, FileContext& f, Rng& rng) {
  if (!f.plan.Quirked(kSignedNumbers, g.index, rng)) return text;
  // "12.5" becomes "+12.5", " 12.5 ", "1 2.5" or "12.5A". A text of one or two characters stays as
  // it is in the third case.
  switch (rng.Below(4)) {
    case 0: return "+" + text;
    case 1: return " " + text + " ";
    case 2: return text.size() > 2 ? text.substr(0, 1) + " " + text.substr(1) : text;
    default: return text + "A";
  }
}

inline std::string Remark(Rng& rng, int phrases) {
  std::string text;
  for (int i = 0; i < phrases; ++i) {
    std::string_view phrase = rng.Pick(kRemarkPhrases);
    if (i == 0) {
      // Raises the first letter by ASCII arithmetic, independent of the locale; any other first
      // character is kept. The phrase must not be empty.
      text += static_cast<char>(phrase[0] >= 'a' && phrase[0] <= 'z' ? phrase[0] - 'a' + 'A' : phrase[0]);
      text.append(phrase.substr(1));
    } else {
      text += rng.PerMille(500) ? ", " : "; ";
      text.append(phrase);
    }
  }
  return text + ".";
}

// ---- RA: one record per registration ----

inline void WriteRa(const Registration& g, FileContext& f, Rng& rng) {
  const Place& place = *g.place;
  // Depends on the index alone, so registrations 5 and 1002 have the same signer. Signers numbered
  // below 400 come from the same stream and numbers as the contacts in WriteEn.
  Party signer = MakeParty(f.seed, kContactStream, static_cast<std::uint32_t>(g.index % 997));
  const std::int32_t received = g.dayEntered - static_cast<std::int32_t>(rng.Below(6));
  // Issue comes at least 10 days after entry and construction at least 30 days after issue, which
  // keeps the dates in order before any quirk.
  const std::int32_t issued = g.dayEntered + 10 + static_cast<std::int32_t>(rng.Below(60));
  const std::int32_t built = issued + 30 + static_cast<std::int32_t>(rng.Below(400));
  const bool isBuilt = g.status == 'C' || g.status == 'I';
  // Heights are whole tenths, so sums stay exact: 150 is written as "15.0".
  const std::int64_t height10 = rng.PerMille(900) ? 150 + rng.Below(1500) : 1500 + rng.Below(4500);
  std::int64_t ground10 = 100 + rng.Below(g.place->state == "CO" || g.place->state == "NM" ? 35'000 : 6'000);
  // The cast comes before the minus because the drawn number is unsigned and negating it would
  // wrap round.
  if (f.plan.Quirked(kSignedNumbers, g.index, rng)) ground10 = -static_cast<std::int64_t>(rng.Below(600));
  // Built on the structure height, so the overall height is never the smaller one. Height above
  // sea level is ground plus this: -59.5 and 100.0 give 40.5.
  const std::int64_t agl10 = height10 + rng.Below(60);

  std::string street;
  if (rng.PerMille(500)) {
    street = StreetAddress(rng);
  } else {
    static constexpr std::string_view kBearings[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    // Drawn one by one, last piece first (see StreetAddress).
    const std::string_view second = rng.Pick(kStreetNames);
    const std::string_view firstStreet = rng.Pick(kStreetNames);
    const std::string_view bearing = rng.Pick(kBearings);
    const std::string miles = Tenths(rng.Range(1, 150));
    // Joins values that are already drawn. C++ leaves open which operand of + is evaluated first,
    // so draws inside this expression could give different output from build to build.
    street = miles + " MI " + std::string(bearing) + " OF INTERSECTION OF " + std::string(firstStreet) +
             " AND " + std::string(second);
  }
  // A copy, so that padding it below leaves the shared place as it is.
  std::string city(place.cities[g.city]);
  std::string first = signer.first;
  if (f.plan.Quirked(kCp1252Text, g.index, rng)) {
    first = "JOS\xC9";                  // JOSÉ
    street = "12 CA\xD1ON DEL ORO RD";  // CAÑON
  }
  std::string faaStudy;
  std::string faaDate;
  if (rng.PerMille(800)) {
    const int study = rng.Range(1, 9999);  // drawn before the region (see StreetAddress)
    const std::string_view region = rng.Pick(kRegions);
    // The year follows from the day of entry, counted in years of 365 days from day 9496, which
    // Date writes as 01/01/1996: day 10000 gives 1996 + 504 / 365 = 1997.
    faaStudy = Digits(static_cast<std::uint64_t>(1996 + (g.dayEntered - 9'496) / 365), 4) + "-" +
               std::string(region) + "-" + std::to_string(study) + "-OE";
    faaDate = DatePiece(g.dayEntered - 30 - static_cast<std::int32_t>(rng.Below(200)), g, f, rng);
  }
  std::string lighting(rng.Pick(kLighting));
  if (rng.PerMille(300)) lighting += "; " + std::string(rng.Pick(kConditions));
  if (f.plan.Quirked(kPaddedPieces, g.index, rng)) city = "  " + city + " ";

  Pieces p = Header("RA", g, f, rng);
  // Chained calls are evaluated from left to right, so the draws inside the arguments happen in
  // the order written here. Moving an Add moves its draws, even though the layout decides where
  // the piece lands.
  p.Add("ApplicationPurpose", rng.Pick(kPurposes))
      .Add("PreviousPurpose", rng.PerMille(300) ? std::string(rng.Pick(kPurposes)) : std::string())
      .Add("InputSourceCode", rng.PerMille(850) ? "E" : "P")
      .Add("StatusCode", std::string(1, g.status))
      .Add("DateEntered", DatePiece(g.dayEntered, g, f, rng))
      .Add("DateReceived", DatePiece(received, g, f, rng))
      .Add("DateIssued", g.status == 'W' ? std::string() : DatePiece(issued, g, f, rng))
      .Add("DateConstructed", isBuilt ? DatePiece(built, g, f, rng) : std::string())
      .Add("DateDismantled", g.status == 'I' ? DatePiece(built + 2000, g, f, rng) : std::string())
      .Add("DateAction", DatePiece(issued, g, f, rng))
      .Add("ArchiveFlagCode", std::string(1, g.archive))
      .Add("Version", f.plan.Quirked(kEmptyPieces, g.index, rng)
                          ? std::string()
                          : NumberPiece(std::to_string(1 + rng.Below(3)), g, f, rng))
      .Add("SignatureFirstName", first)
      .Add("SignatureMiddleInitial", signer.mi)
      .Add("SignatureLastName", signer.last)
      .Add("SignatureSuffix", signer.suffix)
      .Add("SignatureTitle", rng.Pick(kTitles))
      .Add("InvalidSignature", rng.PerMille(20) ? "Y" : "")
      .Add("StructureStreetAddress", street)
      .Add("StructureCity", city)
      .Add("StructureStateCode", place.state)
      .Add("HeightOfStructure", f.plan.Quirked(kEmptyPieces, g.index, rng)
                                    ? std::string()
                                    : NumberPiece(Tenths(height10), g, f, rng))
      .Add("GroundElevation", Tenths(ground10))
      .Add("OverallHeightAboveGround", Tenths(agl10))
      .Add("OverallHeightAmsl", Tenths(ground10 + agl10))
      .Add("StructureType", rng.Pick(kStructureTypes))
      .Add("DateFaaDeterminationIssued", faaDate)
      .Add("FaaStudyNumber", faaStudy)
      .Add("FaaCircularNumber", faaStudy.empty() ? std::string_view() : rng.Pick(kCircular))
      .Add("SpecificationOption", rng.PerMille(700) ? std::to_string(rng.Below(6)) : std::string())
      .AddMemo("PaintingAndLighting", lighting)
      .Add("FaaEmiFlag", rng.PerMille(500) ? "Y" : "N")
      .Add("NepaFlag", rng.PerMille(900) ? "N" : (rng.PerMille(500) ? "Y" : ""));
  if (p.Today()) {
    Rng today = TodayRng(f, g.index, 0);
    // rfind from position 0 tests just the start of the text, so a condition appended after "None"
    // does not make the structure lit.
    const bool lit = lighting.rfind("None", 0) != 0;
    p.Add("CountyCode", Digits(1000 + today.Below(55'000), 5))
        .Add("StructureZipCode",
             today.PerMille(900) ? std::string(place.zip3) + Digits(today.Below(100), 2) : std::string())
        .Add("MarkLightCode", lit ? std::to_string(1 + today.Below(7)) : std::string())
        .Add("MarkLightText",
             lit && today.PerMille(300) ? std::string(today.Pick(kMarkLight)) : std::string())
        .Add("DateSigned", Date(issued - static_cast<std::int32_t>(today.Below(30))))
        .Add("ExtraPieces", ExtraPieces(6, g, f, today));
  }
  f.writer.Write(p.Done(), g.index, rng);
}

// ---- CO: tower and array coordinates ----

inline void WriteCoordinate(const Registration& g, FileContext& f, Rng& rng, Position at, bool tower,
                            int record) {
  std::string type = tower ? "T" : "A";
  // For an array the plan is not asked at all, so this quirk touches tower records alone.
  if (tower && f.plan.Quirked(kOddCodes, g.index, rng)) type = rng.PerMille(500) ? "t" : "";
  // Positions are signed tenths of a second, south and west being negative. The sign goes into the
  // direction letters and the pieces carry the magnitude.
  const std::uint64_t lat = static_cast<std::uint64_t>(at.lat10 < 0 ? -at.lat10 : at.lat10);
  const std::uint64_t lon = static_cast<std::uint64_t>(at.lon10 < 0 ? -at.lon10 : at.lon10);
  std::string latDir = at.lat10 < 0 ? "S" : "N";
  std::string lonDir = at.lon10 < 0 ? "W" : "E";
  if (f.plan.Quirked(kOddCodes, g.index, rng)) {
    // One of the two letters is bent, not both: the longitude turns "E" into "e" and "W" into
    // nothing, the latitude loses its letter.
    if (rng.PerMille(500))
      lonDir = lonDir == "E" ? "e" : "";
    else
      latDir = "";
  }
  const bool emptyParts = f.plan.Quirked(kEmptyPieces, g.index, rng);
  // The quirk is asked once for the record, then each piece is emptied or kept by a draw of its
  // own. Without the quirk nothing is drawn here.
  auto part = [&](std::string text) { return emptyParts && rng.PerMille(500) ? std::string() : text; };

  Pieces p = Header("CO", g, f, rng);
  // A degree has 36000 tenths of a second and a minute 600. For 1425305 that gives 39 degrees,
  // 2375 % 60 = 35 minutes and 305 tenths, "30.5", with "142530.5" as the total.
  p.Add("CoordinateType", type)
      .Add("LatDeg", part(NumberPiece(std::to_string(lat / 36'000), g, f, rng)))
      .Add("LatMin", part(std::to_string(lat / 600 % 60)))
      .Add("LatSec", part(Tenths(static_cast<std::int64_t>(lat % 600))))
      .Add("LatDir", latDir)
      .Add("LatTotalSec", part(Tenths(static_cast<std::int64_t>(lat))))
      .Add("LonDeg", part(std::to_string(lon / 36'000)))
      .Add("LonMin", part(std::to_string(lon / 600 % 60)))
      .Add("LonSec", part(Tenths(static_cast<std::int64_t>(lon % 600))))
      .Add("LonDir", lonDir)
      .Add("LonTotalSec", part(NumberPiece(Tenths(static_cast<std::int64_t>(lon)), g, f, rng)));
  if (p.Today()) {
    // Towers take the odd numbers 1, 3, 5 and arrays the even ones 2, 4, 6, so no two records of a
    // registration share a stream.
    Rng today = TodayRng(f, g.index, 1 + (tower ? 0 : 1) + 2 * record);
    p.Add("ExtraPieces", ExtraPieces(2, g, f, today));
  }
  f.writer.Write(p.Done(), g.index, rng);
}

inline void WriteCo(const Registration& g, FileContext& f, Rng& rng) {
  for (int t = 0; t < g.towers; ++t) {
    Position at = g.tower;
    if (t > 0) at.lat10 += rng.Range(-300, 300);  // a second, corrected position
    WriteCoordinate(g, f, rng, at, true, t);
  }
  for (int a = 0; a < g.arrays; ++a) {
    Position at = g.tower;
    // Up to 90 seconds either way. Two statements rather than one expression keep the latitude's
    // draw before the longitude's.
    at.lat10 += rng.Range(-900, 900);
    at.lon10 += rng.Range(-900, 900);
    WriteCoordinate(g, f, rng, at, false, a);
  }
}

// ---- EN: owner (O) and contact (R) entities ----

inline void WriteEntity(const Registration& g, FileContext& f, Rng& rng, const Party& party, std::string type,
                        int record) {
  // Works on copies, as the quirks below change them. A nameless party has an empty name, and the
  // quirks that touch the name leave an empty one empty.
  std::string name = party.nameless ? std::string() : party.entityName;
  std::string first = party.first, last = party.last, street = party.street, attention = party.attention;
  std::string email = party.email, state = party.state, content = "REG";
  if (f.plan.Quirked(kCp1252Text, g.index, rng)) {
    if (!name.empty()) name = "CA\xD1ON TOWER & RADIO \x96 SERVICIOS S.A.";  // CAÑON ... – ...
    first = "REN\xC9";                                                       // RENÉ
    last = "MU\xD1OZ";                                                       // MUÑOZ
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // split the B of BRIEN would become part of \x92.
    attention =
        "ATTN: O\x92"
        "BRIEN";  // O’BRIEN
  }
  if (f.plan.Quirked(kOddCodes, g.index, rng)) {
    switch (rng.Below(3)) {
      case 0: email = "CONTACT@" + std::string(party.last) + ".COM"; break;
      case 1: state = party.state + "."; break;
      default:
        attention = "ATTN: " + party.first + " " + party.last + ", REGULATORY AFFAIRS DEPARTMENT";
        break;
    }
  }
  if (f.plan.Quirked(kPaddedPieces, g.index, rng)) {
    if (!name.empty()) name = "  " + name + "   ";
    first = " " + first + " ";
  }
  if (f.plan.Quirked(kOtherContent, g.index, rng, 4)) {
    // Either the content indicator or the entity type is made odd, so a record with "APP" keeps
    // its proper type.
    if (rng.PerMille(500)) {
      content = "APP";
    } else {
      static constexpr std::string_view kOdd[] = {"o", "r", "", "L"};
      type = std::string(rng.Pick(kOdd));
    }
  }
  std::string zip = party.zip;
  // Just a party without an Frn can lose its zip code; for the others the plan is not asked.
  if (party.frn.empty() && f.plan.Quirked(kEmptyPieces, g.index, rng)) zip.clear();

  Pieces p = Header("EN", g, f, rng, content);
  p.Add("EntityType", type)
      .Add("LicenseeId", party.licenseeId)
      .AddMemo("EntityName", name)
      .Add("FirstName", first)
      .Add("mi", party.mi)
      .Add("LastName", last)
      .Add("Suffix", party.suffix)
      .Add("Phone", party.phone)
      .Add("InternetAddress", email)
      .Add("StreetAddress", street)
      .Add("PoBox", party.poBox)
      .Add("City", party.city)
      .Add("State", state)
      .Add("ZipCode", zip)
      .Add("Attention", attention)
      .Add("Frn", party.frn);
  if (p.Today()) {
    // Owners come in as 0, 1, 2 and contacts as 8, 9, so their streams stay apart as long as a
    // registration has at most eight owners.
    Rng today = TodayRng(f, g.index, 10 + record);
    static constexpr std::string_view kTypeCodes[] = {"L", "E", "C", "P"};
    p.Add("EntityTypeCode", today.Pick(kTypeCodes))
        .Add("EntityTypeText",
             today.PerMille(200) ? std::string(today.Pick(kEntityTypeTexts)) : std::string())
        .Add("Fax", today.PerMille(250)
                        ? party.phone.substr(0, 3) + Digits(2'000'000 + today.Below(7'999'999), 7)
                        : std::string())
        .Add("StreetAddress2",
             today.PerMille(150) ? "SUITE " + std::to_string(today.Range(100, 999)) : std::string());
  }
  f.writer.Write(p.Done(), g.index, rng);
}

inline void WriteEn(const Registration& g, FileContext& f, Rng& rng) {
  for (int o = 0; o < g.owners; ++o) {
    // Further owners are taken from the numbers after the first and wrap at the end: of 1000
    // owners, 990 with a draw of 20 gives 1011 % 1000 = 11. With very few owners this can be the
    // first one again.
    std::uint32_t owner = o == 0 ? g.owner : (g.owner + 1 + rng.Below(50)) % OwnerCount(f.count);
    Party party = MakeParty(f.seed, kOwnerStream, owner);
    // Cut so that the prefix of 6 characters and the title stay within 35.
    if (rng.PerMille(80)) party.attention = "ATTN: " + std::string(rng.Pick(kTitles)).substr(0, 29);
    WriteEntity(g, f, rng, party, "O", o);
  }
  for (int c = 0; c < g.contacts; ++c) {
    // The number is drawn before WriteEntity starts, so it precedes the draws for the record
    // itself.
    WriteEntity(g, f, rng, MakeParty(f.seed, kContactStream, rng.Below(400)), "R", 8 + c);
  }
}

// ---- HS: history ----

inline void WriteHs(const Registration& g, FileContext& f, Rng& rng) {
  std::int32_t day = g.dayEntered - static_cast<std::int32_t>(rng.Below(10));
  for (int h = 0; h < g.history; ++h) {
    std::string text(h == 0 ? kHistory[0] : rng.Pick(kHistory));
    if (f.plan.Quirked(kCp1252Text, g.index, rng)) text = "REGISTRATION GRANTED \x96 OWNER\x92S REQUEST";
    // Done does not escape the separator, so this text reads as two pieces in the file. It
    // replaces the text above if both quirks strike.
    if (f.plan.Bent(kSeparatorInText, g.index, rng)) text = "REGISTRATION MODIFIED | SEE REMARKS";
    Pieces p = Header("HS", g, f, rng);
    p.Add("Date", DatePiece(day, g, f, rng)).Add("Description", text);
    f.writer.Write(p.Done(), g.index, rng);
    // At least one day is added, so the entries of a registration run forward in time.
    day += 1 + static_cast<std::int32_t>(rng.Below(200));
  }
}

// ---- RE: remarks ----

inline void WriteRe(const Registration& g, FileContext& f, Rng& rng) {
  for (int r = 0; r < g.remarks; ++r) {
    std::string sequence = std::to_string(r + 1);
    // The two quirks exclude each other: an empty number is considered just when no odd one was
    // chosen.
    if (f.plan.Quirked(kSignedNumbers, g.index, rng)) {
      static constexpr std::string_view kOdd[] = {"12A", "&H0C", " 3 ", "+4", "1 0"};
      sequence = std::string(rng.Pick(kOdd));
    } else if (f.plan.Quirked(kEmptyPieces, g.index, rng)) {
      sequence.clear();
    }
    std::string text = Remark(rng, rng.Range(1, 3));
    // The text is split after \x93 because the E of Exhibit is a hex digit and would be taken into
    // the escape.
    if (f.plan.Quirked(kCp1252Text, g.index, rng))
      text +=
          " Owner\x92s request \x96 see \x93"
          "Exhibit A\x94, caf\xE9 site.";
    if (f.plan.Quirked(kPaddedPieces, g.index, rng)) text = "   " + text + "  ";
    Pieces p = Header("RE", g, f, rng);
    // Remarks of one registration are keyed 17 days apart, starting on the day of entry.
    p.Add("RemarkType", rng.Pick(kRemarkTypes))
        .Add("DateKeyed", DatePiece(g.dayEntered + r * 17, g, f, rng))
        .Add("SequenceNumber", sequence)
        .AddMemo("RemarkText", text);
    f.writer.Write(p.Done(), g.index, rng);
  }
}

// ---- SC: special conditions ----

inline void WriteSc(const Registration& g, FileContext& f, Rng& rng) {
  for (int c = 0; c < g.conditions; ++c) {
    std::string sequence = std::to_string(c + 1);
    if (f.plan.Quirked(kPaddedPieces, g.index, rng)) sequence = " " + sequence + " ";
    std::string text(rng.PerMille(800) ? rng.Pick(kShortConditions) : rng.Pick(kConditions));
    // Added to the drawn text rather than put in its place, and before AddMemo, so the memo range
    // covers it.
    if (f.plan.Quirked(kCp1252Text, g.index, rng)) text += " \x96 r\xE9vis\xE9";
    Pieces p = Header("SC", g, f, rng);
    p.Add("DateKeyed", DatePiece(g.dayEntered + c, g, f, rng))
        .Add("SequenceNumber", sequence)
        .AddMemo("RemarkText", text);
    f.writer.Write(p.Done(), g.index, rng);
  }
}

// Writes the records of one registration to file number `file` (index into kExportFiles).
inline void WriteRegistration(int file, const Registration& g, FileContext& f) {
  // The stream starts afresh for each file and registration, so a change in how many draws one
  // registration takes does not shift the values of the next.
  Rng rng(StreamKey(f.seed, kFileStream + static_cast<std::uint64_t>(file), g.index));
  switch (file) {
    case 0: WriteRa(g, f, rng); break;
    case 1: WriteCo(g, f, rng); break;
    case 2: WriteEn(g, f, rng); break;
    case 3: WriteHs(g, f, rng); break;
    case 4: WriteRe(g, f, rng); break;
    // Takes every number without a case of its own, so a file added to kExportFiles needs a case
    // here or it is filled with SC records.
    default: WriteSc(g, f, rng); break;
  }
}

}  // namespace pylorak::gen
