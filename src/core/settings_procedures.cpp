// ReadSettings and WriteDefaultSettings of module Code: the settings file's seven keys into the
// path globals (and the file-location dialog's labels), and the defaults into a new file.
#include "common/code.h"
#include "common/settings.h"
#include "common/settings_file.h"
#include "ports/window_names.h"

namespace pylorak {

// A settings file that cannot be read, or a value longer than a setting holds, is not used by
// the commands: SettingsRefusal then says why. The values are read all the same (cut to the
// longest a setting holds), so the file-location dialog shows them and can set them anew.
void Code::ReadSettings() {
  const std::string fault = ProfileFileFault(g_.IniPath);
  g_.SettingsRefusal = fault.empty() ? std::string() : UnreadableSettingsRefusal(g_, fault);
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i) {
    const SettingsKey& key = kSettingsKeys[i];
    std::string& value = SettingGlobal(g_, i);
    // What cannot be read is not opened at all (a pipe in its place would never answer).
    value = fault.empty()
                ? GetProfileString(kSettingsSection, key.key, kMissingSetting, std::string::npos, g_.IniPath)
                : std::string(kMissingSetting);
    if (value.size() > kLongestSetting) {
      if (g_.SettingsRefusal.empty()) g_.SettingsRefusal = LongSettingRefusal(g_, key.key, value.size());
      value.resize(kLongestSetting);
    }
    status_.SetCaption(file_locations_window::kForm, key.label, value);
    if (i == 0) DeriveDataFolder(g_);
  }
}

void Code::WriteDefaultSettings() {
  for (const SettingsKey& key : kSettingsKeys)
    WriteProfileString(kSettingsSection, key.key, key.defaultValue, g_.IniPath);
}

}  // namespace pylorak
