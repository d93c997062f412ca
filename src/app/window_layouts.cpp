/*
 * Keeps each window's controls as a constant table and a table of windows that points at them,
 * then hands out pointers to those windows by name or as a list. Rows are filled by position, so
 * their values follow the member order of ControlLayout and WindowLayout; adding or moving a
 * member there changes the meaning of every row that reaches past it. All the data is constant
 * with static lifetime, so the pointers, spans and string views given out stay valid for the whole
 * run and need no release.
 */
#include "app/window_layouts.h"

#include <array>

namespace pylorak {
namespace {

using K = ControlKind;
using C = ControlColour;

// Positions count from the parent: cmdQelDb at 240, 360 inside a frame at 600, 240 stands 840
// twips from the window's left edge and 600 from its top. In this and the other tables a parent's
// row comes before its children's, so one pass from the top meets each parent first. The doubled
// ampersand shows as a single one in a Qt button, where a lone one would mark a shortcut key.
constexpr ControlLayout kMain[] = {
    {"fraCreateDatabase", K::Frame, "", "Create Databases:  ", 600, 240, 4095, 1215, C::Blue},
    {"cmdQelDb", K::Button, "fraCreateDatabase", "Of Raw QEL Database", 240, 360, 1695, 615},
    {"cmdTowers", K::Button, "fraCreateDatabase", "Of Tower Databases: A, B, C, D && E", 2160, 360, 1695,
     615},
    {"fraUpDateQelData", K::Frame, "", "Update / Populate QEL Data:  ", 600, 1800, 4095, 1335, C::Blue},
    {"cmdUpdateQelData", K::Button, "fraUpDateQelData", "Update / Populate QEL Database", 1200, 360, 1815,
     615},
    {"cmdExit", K::Button, "", "Exit", 5040, 2640, 1095, 495},
    {"fraStatus", K::Frame, "", "Status:  ", 600, 3360, 5535, 1455, C::Blue},
    {"lblStatus", K::Label, "fraStatus", "", 120, 360, 5175, 855, C::Red, 0, true},
};

// The frames form two rows of three, 1935 wide with gaps of 225, and the last ends at 4440 + 1935
// = 6375, where the progress bar (120 + 6255) ends too. Labels whose caption equals their name
// show that text until a caption is set. lblStatus is also a name in kMain: control names are
// unique only within one window, so a control is identified by window and name together.
constexpr ControlLayout kStatus[] = {
    {"fraTotalRecords", K::Frame, "", "Total Records:", 120, 120, 1935, 615, C::Blue},
    {"lblTotalRecords", K::Label, "fraTotalRecords", "lblTotalRecords", 120, 240, 1335, 255, C::Red},
    {"fraRecordCount", K::Frame, "", "Record Count: ", 2280, 120, 1935, 615, C::Blue},
    {"lblRecordCount", K::Label, "fraRecordCount", "lblRecordCount", 120, 240, 1215, 255, C::Red},
    {"fraDateTimeStart", K::Frame, "", "Running Since: ", 4440, 120, 1935, 615, C::Blue},
    {"lblDateTimeStart", K::Label, "fraDateTimeStart", "lblDateTimeStart", 120, 240, 1695, 255, C::Red},
    {"fraFileSize", K::Frame, "", "File Size (bytes): ", 120, 840, 1935, 615, C::Blue},
    {"lblFileSize", K::Label, "fraFileSize", "lblFileSize", 120, 240, 1335, 255, C::Red},
    {"fraAmtProcessed", K::Frame, "", "Amt Processed (bytes): ", 2280, 840, 1935, 615, C::Blue},
    {"lblAmtProcessed", K::Label, "fraAmtProcessed", "lblAmtProcessed", 120, 240, 1215, 255, C::Red},
    {"fraPercentCompleted", K::Frame, "", "% Completed: ", 4440, 840, 1935, 615, C::Blue},
    {"lblPercentCompleted", K::Label, "fraPercentCompleted", "lblPercentCompleted", 120, 240, 1095, 255,
     C::Red},
    {"ProgressBar1", K::ProgressBar, "", "", 120, 1560, 6255, 255},
    {"lblStatus", K::Label, "", "lblStatus", 120, 1920, 6255, 735, C::Red, 0, true},
    {"Label1", K::Label, "", "Step:", 240, 3000, 375, 255, C::Blue},
    {"lblStepCurrent", K::Label, "", "lblStepCurrent", 720, 3000, 495, 255, C::Red},
    {"Label2", K::Label, "", "of", 1440, 3000, 135, 255, C::Blue},
    {"lblStepTotal", K::Label, "", "lblStepTotal", 1800, 3000, 495, 255, C::Red},
};

// The seven file rows start 720 twips apart and are 735 high, so neighbouring frames overlap by
// 15. The path labels end at 5295 or less, short of the Browse buttons at 5400; keep that gap when
// widening one. The run "0, false, false, false, true" is there to reach showsPath, the last
// member: window font, no wrap, not centred, no grey background. The first label stops earlier, at
// 18 points and centred.
constexpr ControlLayout kModFileLoc[] = {
    {"lblModFileLoc", K::Label, "", "", 240, 120, 6375, 495, C::Default, 18, false, true},
    {"frmInputDataTableRaReg", K::Frame, "", "QEL Input Data Table RA (Registration): ", 240, 720, 6375, 735,
     C::Blue},
    {"lblInputDataTableRaReg", K::Label, "frmInputDataTableRaReg", "", 240, 240, 4935, 375, C::Red, 0, false,
     false, false, true},
    {"cmdInputDataTableRaReg", K::Button, "frmInputDataTableRaReg", "Browse", 5400, 240, 855, 375},
    {"fraOutputMDBFile", K::Frame, "", "Output MDB File: ", 240, 1440, 6375, 735, C::Blue},
    {"lblOutputMDBFile", K::Label, "fraOutputMDBFile", "", 240, 240, 4815, 375, C::Red, 0, false, false,
     false, true},
    {"cmdOutputMDBFile", K::Button, "fraOutputMDBFile", "Browse", 5400, 240, 855, 375},
    {"fraAntSite_A", K::Frame, "", "Ant Site  A Key:", 240, 2160, 6375, 735, C::Blue},
    {"lblAntSite_A", K::Label, "fraAntSite_A", "", 240, 240, 4935, 255, C::Red, 0, false, false, false, true},
    {"cmdAntSite_A", K::Button, "fraAntSite_A", "Browse", 5400, 240, 855, 375},
    {"fraAntSite_B", K::Frame, "", "Ant Site B Key:  ", 240, 2880, 6375, 735, C::Blue},
    {"lblAntSite_B", K::Label, "fraAntSite_B", "", 240, 240, 4935, 255, C::Red, 0, false, false, false, true},
    {"cmdAntSite_B", K::Button, "fraAntSite_B", "Browse ", 5400, 240, 855, 375},
    {"fraAntSite_C", K::Frame, "", "Ant Site C Key:  ", 240, 3600, 6375, 735, C::Blue},
    {"lblAntSite_C", K::Label, "fraAntSite_C", "", 240, 360, 4815, 255, C::Red, 0, false, false, false, true},
    {"cmdAntSite_C", K::Button, "fraAntSite_C", "Browse", 5400, 240, 855, 375},
    {"fraAntSite_D", K::Frame, "", "Ant Site D Key:  ", 240, 4320, 6375, 735, C::Blue},
    {"lblAntSite_D", K::Label, "fraAntSite_D", "", 240, 240, 5055, 255, C::Red, 0, false, false, false, true},
    {"cmdAntSite_D", K::Button, "fraAntSite_D", "Browse", 5400, 240, 855, 375},
    {"fraAntSite_E", K::Frame, "", "Ant Site E Key:  ", 240, 5040, 6375, 735, C::Blue},
    {"lblAntSite_E", K::Label, "fraAntSite_E", "", 120, 240, 5175, 255, C::Red, 0, false, false, false, true},
    {"cmdAntSite_E", K::Button, "fraAntSite_E", "Browse", 5400, 240, 855, 375},
    {"cmdModFileLoc", K::Button, "", "Accept", 5520, 5880, 1095, 375},
};

// The four labels start empty, so their texts have to be set before the window says anything.
// C::Default is written out in two rows only because a later member, the font size or the word
// wrap, needs a value.
constexpr ControlLayout kAbout[] = {
    {"lblProgramName", K::Label, "", "", 120, 120, 6375, 495, C::Blue, 18},
    {"lblProgramVersion", K::Label, "", "", 480, 840, 5655, 495, C::Default, 9.75},
    {"lblProgramDistription", K::Label, "", "", 240, 1560, 6135, 615, C::Default, 0, true},
    {"lblProgramAuthor", K::Label, "", "", 120, 2400, 6375, 2055},
    {"cmdOK", K::Button, "", "OK", 5040, 4680, 1455, 495},
};

// The fourth value after the colour of fraDBName is greyBackground, the only place in these tables
// where it is set.
constexpr ControlLayout kNewRegistrationDatabases[] = {
    {"fraDBName", K::Frame, "", "Data Base Name:", 120, 240, 6375, 735, C::Blue, 0, false, false, true},
    {"lblDataBaseName", K::Label, "fraDBName", "", 240, 360, 5895, 255, C::Red, 0, false, false, false, true},
    {"fraAction", K::Frame, "", "Action: ", 120, 1320, 3135, 735, C::Blue},
    {"lblAction", K::Label, "fraAction", "", 240, 240, 2655, 375, C::Red},
    {"fraTableName", K::Frame, "", "Table Name: ", 3360, 1320, 3135, 735, C::Blue},
    {"lblTableName", K::Label, "fraTableName", "", 240, 240, 2655, 375, C::Red},
};

// Uses the same six control names as kNewRegistrationDatabases with other places and sizes, so
// code that fills one window by control name can fill the other. "Label1" is a starting caption
// here, whereas in kStatus it is the name of a control.
constexpr ControlLayout kNewTowerDatabases[] = {
    {"fraDBName", K::Frame, "", "Database Name:  ", 600, 360, 6735, 975, C::Blue},
    {"lblDataBaseName", K::Label, "fraDBName", "Label1", 360, 360, 5895, 375, C::Red, 0, false, false, false,
     true},
    {"fraAction", K::Frame, "", "Action:  ", 720, 1920, 3135, 615, C::Blue},
    {"lblAction", K::Label, "fraAction", "Label1", 240, 240, 2655, 255, C::Red},
    {"fraTableName", K::Frame, "", "Table Name:  ", 4440, 1920, 2895, 615, C::Blue},
    {"lblTableName", K::Label, "fraTableName", "Label1", 120, 240, 2655, 255, C::Red},
};

// The order matters, since kWindowList picks the rows by index. An empty {} stands for owner where
// a window has none but a later member follows. A defaultButton has to name a button in the
// window's own table, as cmdOK does in kAbout.
constexpr WindowLayout kWindows[] = {
    {"frmPylorak", "Pylorak", 6825, 5805, kMain},
    {"frmStatus", "Status", 6585, 3360, kStatus, 8.25, false, "frmPylorak"},
    {"frmModFileLoc",
     "Trelvik -- Modify File Locations",
     6825,
     6435,
     kModFileLoc,
     8.25,
     false,
     {},
     "cmdModFileLoc",
     true},
    {"frmAbout", "Trelvik -- About", 6690, 5205, kAbout, 8.25, false, {}, "cmdOK", true},
    {"frmMkQelDbS", "Make QEL Database Shell (MkQelDbS)", 6810, 2520, kNewRegistrationDatabases, 8.25, true,
     "frmPylorak"},
    {"frmAntSite", "Ant Site", 7860, 3195, kNewTowerDatabases, 8.25, false, "frmPylorak"},
};

// Points at the rows of kWindows instead of copying them, so both functions below give the same
// addresses. A seventh window needs its row, the size 7 and &kWindows[6] here; without the last
// two it could be found by name but would be absent from the full list.
constexpr std::array<const WindowLayout*, 6> kWindowList{&kWindows[0], &kWindows[1], &kWindows[2],
                                                         &kWindows[3], &kWindows[4], &kWindows[5]};

}  // namespace

// The comparison is exact, case included, so "frmstatus" finds nothing.
const WindowLayout* FindWindowLayout(std::string_view name) {
  // The reference is needed: with a copy, the address returned would be that of a local variable.
  for (const WindowLayout& f : kWindows)
    if (f.name == name) return &f;
  return nullptr;
}

std::span<const WindowLayout* const> AllWindowLayouts() { return kWindowList; }

}  // namespace pylorak
