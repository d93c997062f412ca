// The facts of one generated registration (one application, one file number) that more than one
// export file needs: identifiers, owner, status, position and how many records of each kind it
// has. Each file writer derives them again from the seed and the registration's index, so the
// files agree with each other without sharing state. Parties (owners and their contacts) are
// derived the same way from their own index, so every registration of one owner names the same
// owner.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "random.h"
#include "vocabulary.h"

namespace pylorak::gen {

// Stream numbers: what a run of random numbers is for.
enum Stream : std::uint64_t {
  kCoreStream = 1,
  kAmendmentStream,
  kOwnerStream,
  kContactStream,
  kForcedStream,
  kFileStream = 100,   // + file number (0 to 5)
  kTodayStream = 200,  // + record of the registration: today's added pieces
};

// Seconds of arc in tenths.
struct Position {
  std::int64_t lat10 = 0;  // north positive
  std::int64_t lon10 = 0;  // east positive
};

struct Registration {
  std::uint64_t index = 0;
  std::string fileNumber;       // "A" and 7 digits, ascending with the index
  std::uint32_t regNumber = 0;  // 7 digits; an older application shares its successor's number
  std::uint32_t usi = 0;        // unique system identifier
  const Place* place = nullptr;
  int city = 0;
  std::uint32_t owner = 0;  // party index of the owner
  char status = 'C';
  char archive = 'C';  // 'A' for an older application of the same registration
  int towers = 1;      // coordinate records of type T
  int arrays = 0;      // coordinate records of other types
  int owners = 1;      // entity records of type O
  int contacts = 1;    // entity records of type R
  int history = 0;
  int remarks = 0;
  int conditions = 0;
  Position tower;
  std::int32_t dayEntered = 0;  // days since 1970-01-01
};

inline bool IsOlderApplication(std::uint64_t seed, std::uint64_t index, std::uint64_t count) {
  if (index + 1 >= count) return false;
  Rng r(StreamKey(seed, kAmendmentStream, index));
  return r.PerMille(50);
}

inline std::uint32_t OwnerCount(std::uint64_t count) {
  return static_cast<std::uint32_t>(count / 5 < 30 ? 30 : count / 5);
}

inline Registration MakeRegistration(std::uint64_t seed, std::uint64_t index, std::uint64_t count) {
  Registration g;
  g.index = index;
  Rng r(StreamKey(seed, kCoreStream, index));

  const std::uint64_t step = count * 5 < 9'980'000 ? 5 : (count * 2 < 9'980'000 ? 2 : 1);
  const std::uint64_t file = 10'000 + index * step + r.Below(static_cast<std::uint32_t>(step));
  g.fileNumber = "A0000000";
  for (std::uint64_t v = file, p = 7; p >= 1 && v > 0; --p, v /= 10)
    g.fileNumber[p] = static_cast<char>('0' + v % 10);

  std::uint64_t current = index;
  while (IsOlderApplication(seed, current, count)) ++current;
  g.regNumber = static_cast<std::uint32_t>(1'000'000 + current % 9'000'000);
  g.archive = current == index ? 'C' : 'A';
  g.usi = static_cast<std::uint32_t>(2'000'000 + index * 7 + r.Below(7));

  const std::uint32_t s = r.Below(1000);
  g.status = s < 760 ? 'C' : s < 890 ? 'G' : s < 930 ? 'A' : s < 960 ? 'I' : s < 985 ? 'T' : 'W';

  constexpr std::uint32_t kStates = 23;  // the first entries of kPlaces; the rest are territories
  constexpr std::uint32_t kAll = sizeof kPlaces / sizeof kPlaces[0];
  g.place = &kPlaces[r.PerMille(985) ? r.Below(kStates) : kStates + r.Below(kAll - kStates)];
  g.city = static_cast<int>(r.Below(4));

  const std::uint32_t ownerPick = r.Below(1000);
  const std::uint32_t owners = OwnerCount(count);
  if (ownerPick < 200)
    g.owner = r.Below(5);  // the few large tower companies
  else if (ownerPick < 350)
    g.owner = 5 + r.Below(25);  // regional companies
  else
    g.owner = 30 + r.Below(owners - 30 > 0 ? owners - 30 : 1);

  auto around = [&](double centre, double spread) {
    double unit = static_cast<double>(r.Below(2'000'001)) / 1'000'000.0 - 1.0;  // [-1, 1]
    return static_cast<std::int64_t>(std::llround((centre + unit * spread) * 36'000.0));
  };
  g.tower.lat10 = around(g.place->lat, g.place->spread * 0.5);
  g.tower.lon10 = around(g.place->lon, g.place->spread * 0.7);

  const std::uint32_t c = r.Below(1000);
  if (c < 5) {
    g.towers = 0;  // no coordinates at all
  } else if (c < 8) {
    g.towers = 0;  // array coordinates only
    g.arrays = 1;
  } else if (c < 13) {
    g.towers = 2;
  }
  if (g.towers > 0 && r.PerMille(30)) g.arrays = 1 + static_cast<int>(r.Below(2));

  const std::uint32_t o = r.Below(1000);
  g.owners = o < 3 ? 0 : o < 6 ? 2 : 1;
  g.contacts = r.PerMille(800) ? 1 : 0;
  g.history = r.Range(3, 15);
  g.remarks = r.Range(0, 9);
  g.conditions = r.Range(4, 17);
  g.dayEntered = 9'496 + static_cast<std::int32_t>(r.Below(30 * 365));  // 1996 to 2025
  return g;
}

// A party: the owner of registrations, or a contact (consultant, attorney) named by them.
struct Party {
  bool company = true;
  bool nameless = false;  // an individual without an entity name (the name is composed from parts)
  std::string entityName;
  std::string first, mi, last, suffix;
  std::string licenseeId;  // "L" and 8 digits
  std::string frn;         // 10 digits, or empty
  std::string phone, email, street, poBox, city, state, zip, attention;
};

inline std::string Digits(std::uint64_t value, int width) {
  std::string text(static_cast<std::size_t>(width), '0');
  for (int p = width - 1; p >= 0 && value > 0; --p, value /= 10)
    text[static_cast<std::size_t>(p)] = static_cast<char>('0' + value % 10);
  return text;
}

inline std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ch == ' ' || ch == ',' || ch == '.') ch = '-';
  }
  return out;
}

// "<number> <street> <kind>". The pieces are drawn one by one, last piece first: the compiler
// chooses the order in which the operands of + are evaluated, and the export must be the same
// whichever compiler built the generator.
inline std::string StreetAddress(Rng& r) {
  const std::string_view kind = r.Pick(kStreetKinds);
  const std::string_view name = r.Pick(kStreetNames);
  const int number = r.Range(1, 29999);
  return std::to_string(number) + " " + std::string(name) + " " + std::string(kind);
}

inline Party MakeParty(std::uint64_t seed, Stream stream, std::uint32_t index) {
  Party p;
  Rng r(StreamKey(seed, stream, index));
  const Place& home = kPlaces[r.Below(23)];
  p.company = stream == kContactStream ? r.PerMille(600) : (index < 30 || r.PerMille(820));
  p.first = std::string(r.Pick(kFirstNames));
  p.mi = r.PerMille(600) ? std::string(1, static_cast<char>('A' + r.Below(26))) : std::string();
  p.last = std::string(r.Pick(kLastNames));
  if (r.PerMille(40)) p.suffix = std::string(r.Pick(kSuffixes));
  if (p.company) {
    // Drawn one by one, last piece first (see StreetAddress).
    const std::string_view form = r.Pick(kCompanyForms);
    const std::string_view kind = r.Pick(kCompanyKinds);
    const std::string_view stem = r.Pick(kCompanyStems);
    p.entityName = std::string(stem) + " " + std::string(kind) + " " + std::string(form);
    if (r.PerMille(100))
      p.entityName += ", A SUBSIDIARY OF " + std::string(r.Pick(kCompanyStems)) + " HOLDINGS INC";
  } else if (r.PerMille(650)) {
    p.nameless = true;
  } else {
    p.entityName = p.first + (p.mi.empty() ? "" : " " + p.mi) + " " + p.last;
  }
  p.licenseeId = "L" + Digits(index * 3 + 100 + r.Below(3), 8);
  const bool hasFrn = stream == kOwnerStream ? r.PerMille(950) : r.PerMille(700);
  if (hasFrn)
    p.frn =
        Digits(1'000'000 + static_cast<std::uint64_t>(index) * 11 + (stream == kContactStream ? 5 : 0), 10);
  p.phone = std::string(home.areaCode) + Digits(2'000'000 + r.Below(7'999'999), 7);
  std::string domain = p.company ? LowerCase(p.entityName.substr(0, p.entityName.find(' '))) : "mail";
  p.email = LowerCase(p.first.substr(0, 1) + p.last) + "@" + domain + ".com";
  if (r.PerMille(100)) p.email.clear();
  p.street = StreetAddress(r);
  if (r.PerMille(150)) p.poBox = "PO BOX " + std::to_string(r.Range(1, 9999));
  p.city = std::string(home.cities[r.Below(4)]);
  p.state = std::string(home.state);
  p.zip = std::string(home.zip3) + Digits(r.Below(100), 2);
  if (r.PerMille(550)) p.zip += Digits(r.Below(10000), 4);
  if (p.company && r.PerMille(400)) p.attention = "ATTN: " + p.first + " " + p.last;
  return p;
}

}  // namespace pylorak::gen
