#include "engine/jet/collation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "engine/jet/text_codec.h"

namespace jet {
namespace {

constexpr SortClass X = SortClass::Ignored;
constexpr SortClass S = SortClass::Plain;
constexpr SortClass I = SortClass::Accented;
constexpr SortClass U = SortClass::Unprintable;

// U+0000-U+00FF. Upper and lower case share their codes; control characters other than tab,
// line feed, vertical tab, form feed and carriage return are unprintable.
constexpr SortCode kLatin1[256] = {
    {X, 0, {0x00, 0x00}, 0x00},  // 00
    {U, 1, {0x03, 0x00}, 0x00},  // 01
    {U, 1, {0x04, 0x00}, 0x00},  // 02
    {U, 1, {0x05, 0x00}, 0x00},  // 03
    {U, 1, {0x06, 0x00}, 0x00},  // 04
    {U, 1, {0x07, 0x00}, 0x00},  // 05
    {U, 1, {0x08, 0x00}, 0x00},  // 06
    {U, 1, {0x09, 0x00}, 0x00},  // 07
    {U, 1, {0x0a, 0x00}, 0x00},  // 08
    {S, 2, {0x08, 0x03}, 0x00},  // 09
    {S, 2, {0x08, 0x04}, 0x00},  // 0A
    {S, 2, {0x08, 0x05}, 0x00},  // 0B
    {S, 2, {0x08, 0x06}, 0x00},  // 0C
    {S, 2, {0x08, 0x07}, 0x00},  // 0D
    {U, 1, {0x0b, 0x00}, 0x00},  // 0E
    {U, 1, {0x0c, 0x00}, 0x00},  // 0F
    {U, 1, {0x0d, 0x00}, 0x00},  // 10
    {U, 1, {0x0e, 0x00}, 0x00},  // 11
    {U, 1, {0x0f, 0x00}, 0x00},  // 12
    {U, 1, {0x10, 0x00}, 0x00},  // 13
    {U, 1, {0x11, 0x00}, 0x00},  // 14
    {U, 1, {0x12, 0x00}, 0x00},  // 15
    {U, 1, {0x13, 0x00}, 0x00},  // 16
    {U, 1, {0x14, 0x00}, 0x00},  // 17
    {U, 1, {0x15, 0x00}, 0x00},  // 18
    {U, 1, {0x16, 0x00}, 0x00},  // 19
    {U, 1, {0x17, 0x00}, 0x00},  // 1A
    {U, 1, {0x18, 0x00}, 0x00},  // 1B
    {U, 1, {0x19, 0x00}, 0x00},  // 1C
    {U, 1, {0x1a, 0x00}, 0x00},  // 1D
    {U, 1, {0x1b, 0x00}, 0x00},  // 1E
    {U, 1, {0x1c, 0x00}, 0x00},  // 1F
    {S, 1, {0x07, 0x00}, 0x00},  // 20
    {S, 1, {0x09, 0x00}, 0x00},  // 21
    {S, 1, {0x0a, 0x00}, 0x00},  // 22
    {S, 1, {0x0c, 0x00}, 0x00},  // 23
    {S, 1, {0x0e, 0x00}, 0x00},  // 24
    {S, 1, {0x10, 0x00}, 0x00},  // 25
    {S, 1, {0x12, 0x00}, 0x00},  // 26
    {U, 1, {0x80, 0x00}, 0x00},  // 27
    {S, 1, {0x14, 0x00}, 0x00},  // 28
    {S, 1, {0x16, 0x00}, 0x00},  // 29
    {S, 1, {0x18, 0x00}, 0x00},  // 2A
    {S, 1, {0x2c, 0x00}, 0x00},  // 2B
    {S, 1, {0x1a, 0x00}, 0x00},  // 2C
    {U, 1, {0x82, 0x00}, 0x00},  // 2D
    {S, 1, {0x1c, 0x00}, 0x00},  // 2E
    {S, 1, {0x1e, 0x00}, 0x00},  // 2F
    {S, 1, {0x36, 0x00}, 0x00},  // 30
    {S, 1, {0x38, 0x00}, 0x00},  // 31
    {S, 1, {0x3a, 0x00}, 0x00},  // 32
    {S, 1, {0x3c, 0x00}, 0x00},  // 33
    {S, 1, {0x3e, 0x00}, 0x00},  // 34
    {S, 1, {0x40, 0x00}, 0x00},  // 35
    {S, 1, {0x42, 0x00}, 0x00},  // 36
    {S, 1, {0x44, 0x00}, 0x00},  // 37
    {S, 1, {0x46, 0x00}, 0x00},  // 38
    {S, 1, {0x48, 0x00}, 0x00},  // 39
    {S, 1, {0x20, 0x00}, 0x00},  // 3A
    {S, 1, {0x22, 0x00}, 0x00},  // 3B
    {S, 1, {0x2e, 0x00}, 0x00},  // 3C
    {S, 1, {0x30, 0x00}, 0x00},  // 3D
    {S, 1, {0x32, 0x00}, 0x00},  // 3E
    {S, 1, {0x24, 0x00}, 0x00},  // 3F
    {S, 1, {0x26, 0x00}, 0x00},  // 40
    {S, 1, {0x4a, 0x00}, 0x00},  // 41
    {S, 1, {0x4c, 0x00}, 0x00},  // 42
    {S, 1, {0x4d, 0x00}, 0x00},  // 43
    {S, 1, {0x4f, 0x00}, 0x00},  // 44
    {S, 1, {0x51, 0x00}, 0x00},  // 45
    {S, 1, {0x53, 0x00}, 0x00},  // 46
    {S, 1, {0x55, 0x00}, 0x00},  // 47
    {S, 1, {0x57, 0x00}, 0x00},  // 48
    {S, 1, {0x59, 0x00}, 0x00},  // 49
    {S, 1, {0x5b, 0x00}, 0x00},  // 4A
    {S, 1, {0x5c, 0x00}, 0x00},  // 4B
    {S, 1, {0x5e, 0x00}, 0x00},  // 4C
    {S, 1, {0x60, 0x00}, 0x00},  // 4D
    {S, 1, {0x62, 0x00}, 0x00},  // 4E
    {S, 1, {0x64, 0x00}, 0x00},  // 4F
    {S, 1, {0x66, 0x00}, 0x00},  // 50
    {S, 1, {0x68, 0x00}, 0x00},  // 51
    {S, 1, {0x69, 0x00}, 0x00},  // 52
    {S, 1, {0x6b, 0x00}, 0x00},  // 53
    {S, 1, {0x6d, 0x00}, 0x00},  // 54
    {S, 1, {0x6f, 0x00}, 0x00},  // 55
    {S, 1, {0x71, 0x00}, 0x00},  // 56
    {S, 1, {0x73, 0x00}, 0x00},  // 57
    {S, 1, {0x75, 0x00}, 0x00},  // 58
    {S, 1, {0x76, 0x00}, 0x00},  // 59
    {S, 1, {0x78, 0x00}, 0x00},  // 5A
    {S, 1, {0x27, 0x00}, 0x00},  // 5B
    {S, 1, {0x29, 0x00}, 0x00},  // 5C
    {S, 1, {0x2a, 0x00}, 0x00},  // 5D
    {S, 2, {0x2b, 0x02}, 0x00},  // 5E
    {S, 2, {0x2b, 0x03}, 0x00},  // 5F
    {S, 2, {0x2b, 0x07}, 0x00},  // 60
    {S, 1, {0x4a, 0x00}, 0x00},  // 61
    {S, 1, {0x4c, 0x00}, 0x00},  // 62
    {S, 1, {0x4d, 0x00}, 0x00},  // 63
    {S, 1, {0x4f, 0x00}, 0x00},  // 64
    {S, 1, {0x51, 0x00}, 0x00},  // 65
    {S, 1, {0x53, 0x00}, 0x00},  // 66
    {S, 1, {0x55, 0x00}, 0x00},  // 67
    {S, 1, {0x57, 0x00}, 0x00},  // 68
    {S, 1, {0x59, 0x00}, 0x00},  // 69
    {S, 1, {0x5b, 0x00}, 0x00},  // 6A
    {S, 1, {0x5c, 0x00}, 0x00},  // 6B
    {S, 1, {0x5e, 0x00}, 0x00},  // 6C
    {S, 1, {0x60, 0x00}, 0x00},  // 6D
    {S, 1, {0x62, 0x00}, 0x00},  // 6E
    {S, 1, {0x64, 0x00}, 0x00},  // 6F
    {S, 1, {0x66, 0x00}, 0x00},  // 70
    {S, 1, {0x68, 0x00}, 0x00},  // 71
    {S, 1, {0x69, 0x00}, 0x00},  // 72
    {S, 1, {0x6b, 0x00}, 0x00},  // 73
    {S, 1, {0x6d, 0x00}, 0x00},  // 74
    {S, 1, {0x6f, 0x00}, 0x00},  // 75
    {S, 1, {0x71, 0x00}, 0x00},  // 76
    {S, 1, {0x73, 0x00}, 0x00},  // 77
    {S, 1, {0x75, 0x00}, 0x00},  // 78
    {S, 1, {0x76, 0x00}, 0x00},  // 79
    {S, 1, {0x78, 0x00}, 0x00},  // 7A
    {S, 2, {0x2b, 0x09}, 0x00},  // 7B
    {S, 2, {0x2b, 0x0b}, 0x00},  // 7C
    {S, 2, {0x2b, 0x0d}, 0x00},  // 7D
    {S, 2, {0x2b, 0x0f}, 0x00},  // 7E
    {U, 1, {0x1d, 0x00}, 0x00},  // 7F
    {U, 1, {0x1e, 0x00}, 0x00},  // 80
    {U, 1, {0x1f, 0x00}, 0x00},  // 81
    {U, 1, {0x20, 0x00}, 0x00},  // 82
    {U, 1, {0x21, 0x00}, 0x00},  // 83
    {U, 1, {0x22, 0x00}, 0x00},  // 84
    {U, 1, {0x23, 0x00}, 0x00},  // 85
    {U, 1, {0x24, 0x00}, 0x00},  // 86
    {U, 1, {0x25, 0x00}, 0x00},  // 87
    {U, 1, {0x26, 0x00}, 0x00},  // 88
    {U, 1, {0x27, 0x00}, 0x00},  // 89
    {U, 1, {0x28, 0x00}, 0x00},  // 8A
    {U, 1, {0x29, 0x00}, 0x00},  // 8B
    {U, 1, {0x2a, 0x00}, 0x00},  // 8C
    {U, 1, {0x2b, 0x00}, 0x00},  // 8D
    {U, 1, {0x2c, 0x00}, 0x00},  // 8E
    {U, 1, {0x2d, 0x00}, 0x00},  // 8F
    {U, 1, {0x2e, 0x00}, 0x00},  // 90
    {U, 1, {0x2f, 0x00}, 0x00},  // 91
    {U, 1, {0x30, 0x00}, 0x00},  // 92
    {U, 1, {0x31, 0x00}, 0x00},  // 93
    {U, 1, {0x32, 0x00}, 0x00},  // 94
    {U, 1, {0x33, 0x00}, 0x00},  // 95
    {U, 1, {0x34, 0x00}, 0x00},  // 96
    {U, 1, {0x35, 0x00}, 0x00},  // 97
    {U, 1, {0x36, 0x00}, 0x00},  // 98
    {U, 1, {0x37, 0x00}, 0x00},  // 99
    {U, 1, {0x38, 0x00}, 0x00},  // 9A
    {U, 1, {0x39, 0x00}, 0x00},  // 9B
    {U, 1, {0x3a, 0x00}, 0x00},  // 9C
    {U, 1, {0x3b, 0x00}, 0x00},  // 9D
    {U, 1, {0x3c, 0x00}, 0x00},  // 9E
    {U, 1, {0x3d, 0x00}, 0x00},  // 9F
    {S, 2, {0x08, 0x02}, 0x00},  // A0
    {S, 2, {0x2b, 0x10}, 0x00},  // A1
    {S, 2, {0x34, 0xa6}, 0x00},  // A2
    {S, 2, {0x34, 0xa7}, 0x00},  // A3
    {S, 2, {0x34, 0xa8}, 0x00},  // A4
    {S, 2, {0x34, 0xa9}, 0x00},  // A5
    {S, 2, {0x2b, 0x11}, 0x00},  // A6
    {S, 2, {0x34, 0xaa}, 0x00},  // A7
    {S, 2, {0x2b, 0x12}, 0x00},  // A8
    {S, 2, {0x34, 0xab}, 0x00},  // A9
    {I, 1, {0x4a, 0x00}, 0x03},  // AA
    {S, 2, {0x33, 0x05}, 0x00},  // AB
    {S, 2, {0x34, 0xac}, 0x00},  // AC
    {U, 1, {0x83, 0x00}, 0x00},  // AD
    {S, 2, {0x34, 0xad}, 0x00},  // AE
    {S, 2, {0x2b, 0x13}, 0x00},  // AF
    {S, 2, {0x34, 0xae}, 0x00},  // B0
    {S, 2, {0x33, 0x04}, 0x00},  // B1
    {S, 1, {0x3a, 0x00}, 0x00},  // B2
    {S, 1, {0x3c, 0x00}, 0x00},  // B3
    {S, 2, {0x2b, 0x14}, 0x00},  // B4
    {S, 2, {0x34, 0xaf}, 0x00},  // B5
    {S, 2, {0x34, 0xb0}, 0x00},  // B6
    {S, 2, {0x34, 0xb1}, 0x00},  // B7
    {S, 2, {0x2b, 0x15}, 0x00},  // B8
    {S, 1, {0x38, 0x00}, 0x00},  // B9
    {I, 1, {0x64, 0x00}, 0x03},  // BA
    {S, 2, {0x33, 0x07}, 0x00},  // BB
    {S, 2, {0x37, 0x12}, 0x00},  // BC
    {S, 2, {0x37, 0x16}, 0x00},  // BD
    {S, 2, {0x37, 0x1a}, 0x00},  // BE
    {S, 2, {0x2b, 0x16}, 0x00},  // BF
    {I, 1, {0x4a, 0x00}, 0x0f},  // C0
    {I, 1, {0x4a, 0x00}, 0x0e},  // C1
    {I, 1, {0x4a, 0x00}, 0x12},  // C2
    {I, 1, {0x4a, 0x00}, 0x19},  // C3
    {I, 1, {0x4a, 0x00}, 0x13},  // C4
    {I, 1, {0x4a, 0x00}, 0x1a},  // C5
    {S, 2, {0x4a, 0x51}, 0x00},  // C6
    {I, 1, {0x4d, 0x00}, 0x1c},  // C7
    {I, 1, {0x51, 0x00}, 0x0f},  // C8
    {I, 1, {0x51, 0x00}, 0x0e},  // C9
    {I, 1, {0x51, 0x00}, 0x12},  // CA
    {I, 1, {0x51, 0x00}, 0x13},  // CB
    {I, 1, {0x59, 0x00}, 0x0f},  // CC
    {I, 1, {0x59, 0x00}, 0x0e},  // CD
    {I, 1, {0x59, 0x00}, 0x12},  // CE
    {I, 1, {0x59, 0x00}, 0x13},  // CF
    {I, 1, {0x4f, 0x00}, 0x68},  // D0
    {I, 1, {0x62, 0x00}, 0x19},  // D1
    {I, 1, {0x64, 0x00}, 0x0f},  // D2
    {I, 1, {0x64, 0x00}, 0x0e},  // D3
    {I, 1, {0x64, 0x00}, 0x12},  // D4
    {I, 1, {0x64, 0x00}, 0x19},  // D5
    {I, 1, {0x64, 0x00}, 0x13},  // D6
    {S, 2, {0x33, 0x09}, 0x00},  // D7
    {I, 1, {0x64, 0x00}, 0x21},  // D8
    {I, 1, {0x6f, 0x00}, 0x0f},  // D9
    {I, 1, {0x6f, 0x00}, 0x0e},  // DA
    {I, 1, {0x6f, 0x00}, 0x12},  // DB
    {I, 1, {0x6f, 0x00}, 0x13},  // DC
    {I, 1, {0x76, 0x00}, 0x0e},  // DD
    {S, 2, {0x6d, 0x57}, 0x00},  // DE
    {S, 2, {0x6b, 0x6b}, 0x00},  // DF
    {I, 1, {0x4a, 0x00}, 0x0f},  // E0
    {I, 1, {0x4a, 0x00}, 0x0e},  // E1
    {I, 1, {0x4a, 0x00}, 0x12},  // E2
    {I, 1, {0x4a, 0x00}, 0x19},  // E3
    {I, 1, {0x4a, 0x00}, 0x13},  // E4
    {I, 1, {0x4a, 0x00}, 0x1a},  // E5
    {S, 2, {0x4a, 0x51}, 0x00},  // E6
    {I, 1, {0x4d, 0x00}, 0x1c},  // E7
    {I, 1, {0x51, 0x00}, 0x0f},  // E8
    {I, 1, {0x51, 0x00}, 0x0e},  // E9
    {I, 1, {0x51, 0x00}, 0x12},  // EA
    {I, 1, {0x51, 0x00}, 0x13},  // EB
    {I, 1, {0x59, 0x00}, 0x0f},  // EC
    {I, 1, {0x59, 0x00}, 0x0e},  // ED
    {I, 1, {0x59, 0x00}, 0x12},  // EE
    {I, 1, {0x59, 0x00}, 0x13},  // EF
    {I, 1, {0x4f, 0x00}, 0x68},  // F0
    {I, 1, {0x62, 0x00}, 0x19},  // F1
    {I, 1, {0x64, 0x00}, 0x0f},  // F2
    {I, 1, {0x64, 0x00}, 0x0e},  // F3
    {I, 1, {0x64, 0x00}, 0x12},  // F4
    {I, 1, {0x64, 0x00}, 0x19},  // F5
    {I, 1, {0x64, 0x00}, 0x13},  // F6
    {S, 2, {0x33, 0x0a}, 0x00},  // F7
    {I, 1, {0x64, 0x00}, 0x21},  // F8
    {I, 1, {0x6f, 0x00}, 0x0f},  // F9
    {I, 1, {0x6f, 0x00}, 0x0e},  // FA
    {I, 1, {0x6f, 0x00}, 0x12},  // FB
    {I, 1, {0x6f, 0x00}, 0x13},  // FC
    {I, 1, {0x76, 0x00}, 0x0e},  // FD
    {S, 2, {0x6d, 0x57}, 0x00},  // FE
    {I, 1, {0x76, 0x00}, 0x13},  // FF
};

// The single primary weight of each ASCII character that has exactly one and nothing else,
// 0 for the others.
constexpr std::array<std::uint8_t, 128> kAsciiWeight = [] {
  std::array<std::uint8_t, 128> weights{};
  for (std::size_t k = 0; k < 128; ++k) {
    if (kLatin1[k].cls == SortClass::Plain && kLatin1[k].length == 1) weights[k] = kLatin1[k].bytes[0];
  }
  return weights;
}();

struct SpecialCode {
  char16_t unit;
  SortCode code;
};

// The characters code page 1252 places at bytes 0x80-0x9F, sorted by code unit.
constexpr std::array<SpecialCode, 27> kCp1252Specials = [] {
  std::array<SpecialCode, 27> table{{
      {0x20AC, {S, 2, {0x35, 0xa1}, 0x00}},  // cp1252 80
      {0x201A, {S, 2, {0x2b, 0x39}, 0x00}},  // cp1252 82
      {0x0192, {I, 1, {0x53, 0x00}, 0x7b}},  // cp1252 83
      {0x201E, {S, 2, {0x2b, 0x3d}, 0x00}},  // cp1252 84
      {0x2026, {S, 2, {0x34, 0xb9}, 0x00}},  // cp1252 85
      {0x2020, {S, 2, {0x34, 0xb3}, 0x00}},  // cp1252 86
      {0x2021, {S, 2, {0x34, 0xb4}, 0x00}},  // cp1252 87
      {0x02C6, {I, 2, {0x2b, 0x02}, 0x03}},  // cp1252 88
      {0x2030, {S, 2, {0x34, 0xba}, 0x00}},  // cp1252 89
      {0x0160, {I, 1, {0x6b, 0x00}, 0x14}},  // cp1252 8A
      {0x2039, {S, 2, {0x2b, 0x46}, 0x00}},  // cp1252 8B
      {0x0152, {S, 2, {0x64, 0x51}, 0x00}},  // cp1252 8C
      {0x017D, {I, 1, {0x78, 0x00}, 0x14}},  // cp1252 8E
      {0x2018, {S, 2, {0x2b, 0x37}, 0x00}},  // cp1252 91
      {0x2019, {S, 2, {0x2b, 0x38}, 0x00}},  // cp1252 92
      {0x201C, {S, 2, {0x2b, 0x3b}, 0x00}},  // cp1252 93
      {0x201D, {S, 2, {0x2b, 0x3c}, 0x00}},  // cp1252 94
      {0x2022, {S, 2, {0x34, 0xb5}, 0x00}},  // cp1252 95
      {0x2013, {U, 1, {0x89, 0x00}, 0x00}},  // cp1252 96
      {0x2014, {U, 1, {0x8b, 0x00}, 0x00}},  // cp1252 97
      {0x02DC, {S, 2, {0x2b, 0x1c}, 0x00}},  // cp1252 98
      {0x2122, {S, 2, {0x6e, 0x04}, 0x00}},  // cp1252 99
      {0x0161, {I, 1, {0x6b, 0x00}, 0x14}},  // cp1252 9A
      {0x203A, {S, 2, {0x2b, 0x47}, 0x00}},  // cp1252 9B
      {0x0153, {S, 2, {0x64, 0x51}, 0x00}},  // cp1252 9C
      {0x017E, {I, 1, {0x78, 0x00}, 0x14}},  // cp1252 9E
      {0x0178, {I, 1, {0x76, 0x00}, 0x13}},  // cp1252 9F
  }};
  std::sort(table.begin(), table.end(),
            [](const SpecialCode& a, const SpecialCode& b) { return a.unit < b.unit; });
  return table;
}();

// Decodes UTF-8 into at most units.size() UTF-16 code units and returns how many. Bytes that
// do not form a valid UTF-8 character are taken as code page 1252 characters, as the stored
// text takes them.
std::size_t DecodeUtf16Prefix(std::string_view utf8, std::span<char16_t> units) {
  std::size_t count = 0;
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n && count < units.size()) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    char32_t cp = b0;
    std::size_t len = 1;
    if (b0 >= 0x80) {
      const std::size_t extra = (b0 >= 0xC2 && b0 <= 0xDF)   ? 1
                                : (b0 >= 0xE0 && b0 <= 0xEF) ? 2
                                : (b0 >= 0xF0 && b0 <= 0xF4) ? 3
                                                             : 0;
      bool ok = extra > 0 && n - i > extra;
      char32_t c = b0 & (0x3F >> extra);
      for (std::size_t k = 1; ok && k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(utf8[i + k]);
        ok = (b & 0xC0) == 0x80;
        c = (c << 6) | (b & 0x3F);
      }
      ok = ok && !(extra == 2 && c < 0x800) && !(extra == 3 && (c < 0x10000 || c > 0x10FFFF)) &&
           !(c >= 0xD800 && c <= 0xDFFF);
      if (ok) {
        cp = c;
        len = extra + 1;
      } else {
        cp = Cp1252ToUnicode(b0);
      }
    }
    i += len;
    if (cp < 0x10000) {
      units[count++] = static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      units[count++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      if (count < units.size()) units[count++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
  }
  return count;
}

}  // namespace

const SortCode* GeneralSortCode(char16_t unit) {
  if (unit < 0x100) return &kLatin1[unit];
  const auto it = std::lower_bound(kCp1252Specials.begin(), kCp1252Specials.end(), unit,
                                   [](const SpecialCode& s, char16_t u) { return s.unit < u; });
  if (it != kCp1252Specials.end() && it->unit == unit) return &it->code;
  return nullptr;
}

bool AppendGeneralSortKey(std::string& out, std::string_view utf8, bool ascending) {
  // Most texts are short and made of ASCII characters with a single primary weight: their key
  // is those weights, then 01 00.
  if (utf8.size() <= kMaxKeyTextUnits) {
    std::string_view text = utf8;
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    const std::size_t start = out.size();
    out.resize(start + text.size() + 2);
    char* p = out.data() + start;
    bool simple = true;
    for (std::size_t k = 0; k < text.size(); ++k) {
      const auto b = static_cast<unsigned char>(text[k]);
      const std::uint8_t weight = b < 0x80 ? kAsciiWeight[b] : 0;
      if (weight == 0) {
        simple = false;
        break;
      }
      p[k] = static_cast<char>(weight);
    }
    if (simple) {
      p[text.size()] = '\x01';
      p[text.size() + 1] = '\0';
      if (!ascending) {
        for (std::size_t k = start; k < out.size(); ++k) out[k] = static_cast<char>(~out[k]);
        out.push_back('\0');
      }
      return true;
    }
    out.resize(start);
  }

  std::array<char16_t, kMaxKeyTextUnits> units;
  std::size_t count = DecodeUtf16Prefix(utf8, units);
  while (count > 0 && units[count - 1] == u' ') --count;

  // The key has three sections: primary weights, accent bytes (padded with 02 for the
  // characters before an accented one) and the unprintable entries, each tagged with the
  // position it had among the weighted characters.
  std::array<std::uint8_t, 2 * kMaxKeyTextUnits> primary;
  std::array<std::uint8_t, kMaxKeyTextUnits> accents;
  std::array<std::uint8_t, 4 * kMaxKeyTextUnits> unprintables;
  std::size_t primaryLen = 0, accentLen = 0, unprintableLen = 0;
  std::size_t pos = 0;        // characters that produced primary weights so far
  std::size_t accentPos = 0;  // character positions the accent section accounts for

  for (std::size_t k = 0; k < count; ++k) {
    const SortCode* code = GeneralSortCode(units[k]);
    if (code == nullptr) return false;
    switch (code->cls) {
      case SortClass::Ignored: break;
      case SortClass::Accented:
        while (accentPos < pos) {
          accents[accentLen++] = 0x02;
          ++accentPos;
        }
        accents[accentLen++] = code->extra;
        ++accentPos;
        [[fallthrough]];
      case SortClass::Plain:
        for (std::uint8_t b = 0; b < code->length; ++b) primary[primaryLen++] = code->bytes[b];
        ++pos;
        break;
      case SortClass::Unprintable: {
        const std::size_t q = accentLen == 0 ? pos : accentLen + (pos - accentPos);
        const unsigned tag = 0x8000u | static_cast<unsigned>(7 + 4 * q);
        unprintables[unprintableLen++] = static_cast<std::uint8_t>(tag >> 8);
        unprintables[unprintableLen++] = static_cast<std::uint8_t>(tag & 0xFF);
        unprintables[unprintableLen++] = 0x06;
        unprintables[unprintableLen++] = code->bytes[0];
        break;
      }
    }
  }
  while (accentLen > 0 && accents[accentLen - 1] <= 0x02) --accentLen;

  const std::size_t start = out.size();
  out.append(reinterpret_cast<const char*>(primary.data()), primaryLen);
  out.push_back('\x01');
  if (accentLen > 0 || unprintableLen > 0) {
    out.append(reinterpret_cast<const char*>(accents.data()), accentLen);
    if (unprintableLen > 0) {
      out.append("\x01\x01\x01", 3);
      out.append(reinterpret_cast<const char*>(unprintables.data()), unprintableLen);
    }
  }
  out.push_back('\0');
  if (!ascending) {
    for (std::size_t k = start; k < out.size(); ++k) out[k] = static_cast<char>(~out[k]);
    out.push_back('\0');
  }
  return true;
}

}  // namespace jet
