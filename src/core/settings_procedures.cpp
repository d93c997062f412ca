// ReadSettings and WriteDefaultSettings of module Code: the settings file's seven keys into the
// path globals (and the file-location dialog's labels), and the defaults into a new file.
#include "common/settings.h"
#include "common/settings_file.h"
#include "core/code.h"

namespace pylorak {

void Code::ReadSettings() {
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i) {
    const SettingsKey& key = kSettingsKeys[i];
    std::string& value = SettingGlobal(g_, i);
    value = GetProfileString(kSettingsSection, key.key, kMissingSetting, kSettingsBufferSize,
                             g_.IniPath);
    status_.SetCaption("frmModFileLoc", key.label, value);
    if (i == 0) DeriveDataFolder(g_);
  }
}

void Code::WriteDefaultSettings() {
  for (const SettingsKey& key : kSettingsKeys)
    WriteProfileString(kSettingsSection, key.key, key.defaultValue, g_.IniPath);
}

}  // namespace pylorak
