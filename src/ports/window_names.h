// The names of the program's windows and of the controls the work writes into, declared once.
// Each window has a namespace of its own: `kForm` is the window's name, the other constants are
// its controls. The layouts (app/window_layouts.cpp) use the same names; a test reads this file and
// checks every name against its window's layout, and another that the work spells none of them
// out itself.
#pragma once

#include <string_view>

namespace pylorak {

// The main window.
namespace main_window {
inline constexpr std::string_view kForm = "frmPylorak";
inline constexpr std::string_view kStatus = "lblStatus";
}  // namespace main_window

// The progress window of a run.
namespace status_window {
inline constexpr std::string_view kForm = "frmStatus";
inline constexpr std::string_view kTotalRecordsFrame = "fraTotalRecords";
inline constexpr std::string_view kTotalRecords = "lblTotalRecords";
inline constexpr std::string_view kRecordCount = "lblRecordCount";
inline constexpr std::string_view kDateTimeStart = "lblDateTimeStart";
inline constexpr std::string_view kFileSizeFrame = "fraFileSize";
inline constexpr std::string_view kFileSize = "lblFileSize";
inline constexpr std::string_view kAmtProcessedFrame = "fraAmtProcessed";
inline constexpr std::string_view kAmtProcessed = "lblAmtProcessed";
inline constexpr std::string_view kPercentCompleted = "lblPercentCompleted";
inline constexpr std::string_view kProgressBar = "ProgressBar1";
inline constexpr std::string_view kStatus = "lblStatus";
inline constexpr std::string_view kStepCurrent = "lblStepCurrent";
inline constexpr std::string_view kStepTotal = "lblStepTotal";
}  // namespace status_window

// The file-location dialog (its path labels are named by the settings keys, common/settings.h).
namespace file_locations_window {
inline constexpr std::string_view kForm = "frmModFileLoc";
inline constexpr std::string_view kHeading = "lblModFileLoc";
}  // namespace file_locations_window

// The window shown while the registration databases are made anew
// (schema/new_registration_databases.h).
namespace new_registration_databases_window {
inline constexpr std::string_view kForm = "frmMkQelDbS";
inline constexpr std::string_view kDataBaseName = "lblDataBaseName";
inline constexpr std::string_view kAction = "lblAction";
inline constexpr std::string_view kTableName = "lblTableName";
}  // namespace new_registration_databases_window

// The window shown while the tower site databases are made anew (schema/new_tower_databases.h); its
// labels are named as those of the registration databases' window.
namespace new_tower_databases_window {
inline constexpr std::string_view kForm = "frmAntSite";
inline constexpr std::string_view kDataBaseName = "lblDataBaseName";
inline constexpr std::string_view kAction = "lblAction";
inline constexpr std::string_view kTableName = "lblTableName";
}  // namespace new_tower_databases_window

inline constexpr std::string_view kMainForm = main_window::kForm;
inline constexpr std::string_view kStatusForm = status_window::kForm;

}  // namespace pylorak
