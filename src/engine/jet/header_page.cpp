/*
 * Builds the fixed page 0 of a new database and checks page 0 of an existing one. Both directions
 * share the offsets below and one 128-byte key stream, which is XORed over bytes 0x18 to 0x97.
 * Building fills the fields in clear and masks them last; parsing tests the unmasked name and
 * version first, then unmasks a copy to read the rest.
 */
#include "engine/jet/header_page.h"

#include <cstring>

#include "engine/jet/byte_order.h"
#include "engine/jet/errors.h"

namespace jet {
namespace {

// Offsets on page 0 (de-obfuscated).
constexpr std::size_t kOffEngineName = 0x04;
constexpr std::size_t kOffVersion = 0x14;
constexpr std::size_t kOffConstants = 0x18;
constexpr std::size_t kOffCodePage = 0x3C;
constexpr std::size_t kOffEncryptionKey = 0x3E;
constexpr std::size_t kOffPassword = 0x42;
constexpr std::size_t kPasswordBytes = 40;
constexpr std::size_t kOffEngineBuild = 0x6A;
constexpr std::size_t kOffSortOrder = 0x6E;
constexpr std::size_t kOffCreationDate = 0x72;
constexpr std::size_t kOffTrailer = 0x98;
constexpr std::size_t kOffWordTable = 0xE00;
// The masked range ends at 0x97, so the trailer at 0x98 stays in clear, as do the name and version
// before 0x18.
constexpr std::size_t kMaskedBegin = 0x18;
constexpr std::size_t kMaskedLength = 128;

constexpr std::uint8_t kConstants[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                       0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                                       0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
constexpr std::uint8_t kTrailer[] = {0x54, 0x06, 0x00, 0x00, 0x34, 0x2e, 0x30, 0x00};
constexpr char kJetName[] = "Standard Jet DB";
constexpr char kAceName[] = "Standard ACE DB";

}  // namespace

const std::array<std::uint8_t, 128>& HeaderKeyStream() {
  // RC4 with a four-byte key: the first loop shuffles the identity permutation, the second draws
  // the output bytes. The static local makes this run once, on first use.
  static const std::array<std::uint8_t, 128> stream = [] {
    const std::uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    std::array<std::uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i) s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    std::size_t j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
      j = (j + s[i] + key[i % 4]) & 0xFF;
      std::swap(s[i], s[j]);
    }
    std::array<std::uint8_t, 128> out{};
    std::size_t a = 0, b = 0;
    for (auto& o : out) {
      a = (a + 1) & 0xFF;
      b = (b + s[a]) & 0xFF;
      std::swap(s[a], s[b]);
      o = s[(s[a] + s[b]) & 0xFF];
    }
    return out;
  }();
  return stream;
}

std::array<std::uint8_t, kPageSize> BuildHeaderPage() {
  std::array<std::uint8_t, kPageSize> p{};
  p[0] = 0x00;
  p[1] = 0x01;
  // sizeof counts the terminating zero, so the 16 bytes fill 0x04 to 0x13, right up to the version
  // field.
  std::memcpy(&p[kOffEngineName], kJetName, sizeof kJetName);
  Put32(&p[kOffVersion], 1);
  std::memcpy(&p[kOffConstants], kConstants, sizeof kConstants);
  Put16(&p[kOffCodePage], 1252);
  Put32(&p[kOffEncryptionKey], 0);
  std::memcpy(&p[kOffCreationDate], kTemplateCreationDate.data(), 8);
  // No password: the area holds the date-derived mask itself.
  auto mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(GetDouble(&p[kOffCreationDate])));
  // The mask is the whole-day part of the date already stored in the page (36526.75 would give
  // 36526), so the date has to be written first. Ten copies fill the 40 bytes up to 0x6A.
  for (std::size_t i = 0; i < kPasswordBytes; i += 4) Put32(&p[kOffPassword + i], mask);
  Put16(&p[kOffEngineBuild], 4518);
  Put16(&p[kOffSortOrder], 0x0409);
  std::memcpy(&p[kOffTrailer], kTrailer, sizeof kTrailer);
  Put16(&p[kOffWordTable], 0x0101);
  for (std::size_t w = 1; w < 256; ++w) Put16(&p[kOffWordTable + 2 * w], 0x0100);
  const auto& ks = HeaderKeyStream();
  // Must follow every write to the masked range, since a field stored later would be left in clear
  // and come out garbled when parsed.
  for (std::size_t i = 0; i < kMaskedLength; ++i) p[kMaskedBegin + i] ^= ks[i];
  return p;
}

HeaderInfo ParseHeaderPage(std::span<const std::uint8_t> page, const std::string& path) {
  // Always throws; the HeaderInfo return type only lets the checks below be written as return
  // statements.
  auto refuse = [&](const std::string& why) -> HeaderInfo {
    dao::ThrowError(dao::kErrNotADatabase, "Unrecognized database format '" + path + "'. (" + why + ")",
                    {.file = path});
  };
  // Comes first because the reads below index the page without further bounds checks.
  if (page.size() < kPageSize) return refuse("the file is shorter than one page");
  if (page[0] != 0x00 || page[1] != 0x01) return refuse("not a Jet database file");
  if (std::memcmp(&page[kOffEngineName], kAceName, sizeof kAceName) == 0)
    return refuse("an Access 2007 or later (ACE) file; only Jet 4 (Access 2000-2003) files are supported");
  if (std::memcmp(&page[kOffEngineName], kJetName, sizeof kJetName) != 0)
    return refuse("not a Jet database file");
  HeaderInfo info;
  info.version = page[kOffVersion];
  if (info.version == 0)
    return refuse("a Jet 3 (Access 97) file; only Jet 4 (Access 2000-2003) files are supported");
  if (info.version != 1)
    return refuse("an Access 2007 or later (ACE) file; only Jet 4 (Access 2000-2003) files are supported");
  std::array<std::uint8_t, kMaskedLength> clear{};
  const auto& ks = HeaderKeyStream();
  for (std::size_t i = 0; i < kMaskedLength; ++i) clear[i] = page[kMaskedBegin + i] ^ ks[i];
  // Takes a page offset and maps it into the unmasked copy: the code page at 0x3C is clear[0x24].
  // Only offsets from 0x18 to 0x97 are valid.
  auto at = [&](std::size_t off) { return &clear[off - kMaskedBegin]; };
  if (Get32(at(kOffEncryptionKey)) != 0) return refuse("an encrypted database");
  info.codePage = Get16(at(kOffCodePage));
  info.sortOrder = Get16(at(kOffSortOrder));
  info.creationDate = GetDouble(at(kOffCreationDate));
  return info;
}

}  // namespace jet
