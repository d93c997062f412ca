// The program's settings: section "DataFiles" of the settings file with its seven keys, the
// global each key fills, the label of the file-location dialog that shows it and the default
// written when the file is created. One table, read by the settings reader, the default writer,
// the dialog's Accept and the command line's `settings` command.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/global.h"

namespace pylorak {

inline constexpr std::string_view kSettingsSection = "DataFiles";
inline constexpr std::string_view kSettingsFileName = "pylorak.ini";
inline constexpr std::string_view kMissingSetting = "NONE";  // value of a key that is missing
inline constexpr std::size_t kSettingsBufferSize = 100;      // values arrive cut to 99 characters
inline constexpr std::size_t kLongestSetting = kSettingsBufferSize - 1;
inline constexpr std::string_view kRaFileName = "ra.dat";  // its folder holds all input files
inline constexpr std::string_view kZipExtension = ".zip";  // or the export's zip archive

struct SettingsKey {
  std::string_view key;
  std::string_view defaultValue;
  std::string_view label;  // control of frmModFileLoc that shows the value
};

// In the order the keys are read and written.
inline constexpr std::array<SettingsKey, 7> kSettingsKeys{{
    {"InputFileRaReg", "ra.dat", "lblInputDataTableRaReg"},
    {"OutputFile", "qeldb.mdb", "lblOutputMDBFile"},
    {"TwrLocMdbFileA", "AntSite_A.mdb", "lblAntSite_A"},
    {"TwrLocMdbFileB", "AntSite_B.mdb", "lblAntSite_B"},
    {"TwrLocMdbFileC", "AntSite_C.mdb", "lblAntSite_C"},
    {"TwrLocMdbFileD", "AntSite_D.mdb", "lblAntSite_D"},
    {"TwrLocMdbFileE", "AntSite_E.mdb", "lblAntSite_E"},
}};

// The path global that key number `index` (0..6, table order) fills.
std::string& SettingGlobal(Global& g, std::size_t index);
const std::string& SettingGlobal(const Global& g, std::size_t index);

// Index of `key` in kSettingsKeys, letter case ignored; -1 when it is not one of the seven.
int SettingIndex(std::string_view key);

// Whether path names the export's zip archive (it ends in ".zip", letter case ignored).
bool NamesZipArchive(std::string_view path);

// Derives NamePosition and DataFolder from RaInputPath: NamePosition is the 1-based position of
// the first "ra.dat" (letter case ignored), DataFolder everything before it; for a zip archive,
// the position of its file name and its folder. Without either, NamePosition is 0 and
// DataFolder empty: the commands that read input refuse to run then.
void DeriveDataFolder(Global& g);

// Writes the seven keys from the path globals into IniPath, in table order (the dialog's
// Accept). Returns false if any write failed.
bool WriteSettingsFromGlobals(const Global& g);

// The message that refuses a command when RaInputPath does not name "ra.dat".
std::string RaPathRefusal(const Global& g);

// The messages that refuse every command after reading: the settings file at IniPath cannot be
// read (`reason` says why), or the value of `key` is longer than a setting holds.
std::string UnreadableSettingsRefusal(const Global& g, const std::string& reason);
std::string LongSettingRefusal(const Global& g, std::string_view key, std::size_t length);

}  // namespace pylorak
