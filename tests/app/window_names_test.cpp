// The names the work writes into the windows against the windows' layouts: every name declared
// in ports/window_names.h is a control of its own window, the settings keys name labels of the
// file-location dialog, and the work (core, schema, import, derive) spells no window or control
// name out itself, so a misspelt or renamed control cannot slip past these checks. A debug build
// of the Qt ports stops at a name that is in no layout.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/form_host.h"
#include "app/qt_ports.h"
#include "app/window_layouts.h"
#include "common/settings.h"
#include "ports/window_names.h"

namespace pylorak {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = PYLORAK_SOURCE_DIR;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HasControl(const WindowLayout& form, std::string_view name) {
  for (const ControlLayout& c : form.controls)
    if (c.name == name) return true;
  return false;
}

TEST(WindowNames, EveryDeclaredNameIsAControlOfItsWindow) {
  std::istringstream header(ReadFile(kSourceDir / "src/ports/window_names.h"));
  const std::regex opens(R"(^namespace (\w+) \{)");
  const std::regex constant(R"(^inline constexpr std::string_view (k\w+) = \"([^\"]*)\";)");
  std::string block;
  const WindowLayout* form = nullptr;
  int checked = 0;
  for (std::string line; std::getline(header, line);) {
    std::smatch m;
    if (std::regex_search(line, m, opens)) {
      block = m[1];
      form = nullptr;
    } else if (std::regex_search(line, m, constant)) {
      ASSERT_FALSE(block.empty()) << m[1] << " is declared outside a window's namespace";
      if (m[1] == "kForm") {
        form = FindWindowLayout(m[2].str());
        EXPECT_NE(form, nullptr) << block << "::kForm names no window: " << m[2];
      } else {
        ASSERT_NE(form, nullptr) << block << "::" << m[1] << " comes before its window's kForm";
        EXPECT_TRUE(HasControl(*form, m[2].str()))
            << block << "::" << m[1] << ": " << form->name << " has no control " << m[2];
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 20) << "window_names.h no longer reads as this test expects";
}

TEST(WindowNames, SettingsKeysNameLabelsOfTheFileLocationDialog) {
  const WindowLayout* dialog = FindWindowLayout("frmModFileLoc");
  ASSERT_NE(dialog, nullptr);
  for (const SettingsKey& key : kSettingsKeys)
    EXPECT_TRUE(HasControl(*dialog, key.label)) << key.key << ": no control " << key.label;
}

TEST(WindowNames, TheWorkSpellsNoWindowOrControlNameOut) {
  std::set<std::string, std::less<>> names;
  for (const WindowLayout* form : AllWindowLayouts()) {
    names.emplace(form->name);
    for (const ControlLayout& c : form->controls) names.emplace(c.name);
  }
  const std::regex quoted(R"re("([A-Za-z_][A-Za-z0-9_]*)")re");
  for (const char* folder : {"src/core", "src/schema", "src/import", "src/derive"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::istringstream text(ReadFile(entry.path()));
      int number = 0;
      for (std::string line; std::getline(text, line);) {
        ++number;
        if (const auto comment = line.find("//"); comment != std::string::npos) line.erase(comment);
        for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it)
          EXPECT_FALSE(names.contains((*it)[1].str()))
              << entry.path().lexically_relative(kSourceDir).string() << ":" << number << " spells out "
              << (*it)[1] << ": use its constant from ports/window_names.h";
      }
    }
  }
}

// Runs f on Qt ports over freshly built windows (in a death test's child process).
template <class F>
void OnQtPorts(F f) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "window_names_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  FormHost host(96);
  QtPorts ports(host);
  f(ports);
}

TEST(WindowNamesDeathTest, AnUnknownNameStopsADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEBUG_DEATH(OnQtPorts([](QtPorts& p) { p.Show("frmNoSuchWindow"); }), "KnownForm");
  EXPECT_DEBUG_DEATH(OnQtPorts([](QtPorts& p) { p.SetCaption(kStatusForm, "lblNoSuchLabel", "x"); }),
                     "no control of this name");
  EXPECT_DEBUG_DEATH(
      OnQtPorts([](QtPorts& p) { p.SetFrameVisible(kStatusForm, status_window::kStatus, false); }),
      "no frame of this name");
  // The names the work uses are all there: nothing stops.
  OnQtPorts([](QtPorts& p) {
    p.SetCaption(kStatusForm, status_window::kStatus, "x");
    p.SetFrameVisible(kStatusForm, status_window::kTotalRecordsFrame, false);
    p.SetProgress(kStatusForm, 50);
    p.SetCaption(new_registration_databases_window::kForm, new_registration_databases_window::kAction, "x");
  });
}

}  // namespace
}  // namespace pylorak
