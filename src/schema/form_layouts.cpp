/*
 * Keeps both forms' geometry in constant tables with static storage, so the returned references
 * and the spans inside them stay valid.
 */
#include "schema/form_layouts.h"

namespace pylorak {
namespace {

// Label positions add to the frame's: the first label starts 120 + 240 = 360 twips from the form's
// left edge. Label names must match the strings the form code passes to SetCaption.
constexpr FramedLabel kMkQelDbSControls[] = {
    {"fraDBName", "Data Base Name:", {120, 240, 6375, 735}, "lblDataBaseName", "", {240, 360, 5895, 255}, true},
    {"fraAction", "Action: ", {120, 1320, 3135, 735}, "lblAction", "", {240, 240, 2655, 375}, false},
    {"fraTableName", "Table Name: ", {3360, 1320, 3135, 735}, "lblTableName", "", {240, 240, 2655, 375}, false},
};

constexpr FramedLabel kAntSiteControls[] = {
    {"fraDBName", "Database Name:  ", {600, 360, 6735, 975}, "lblDataBaseName", "Label1", {360, 360, 5895, 375}, false},
    {"fraAction", "Action:  ", {720, 1920, 3135, 615}, "lblAction", "Label1", {240, 240, 2655, 255}, false},
    {"fraTableName", "Table Name:  ", {4440, 1920, 2895, 615}, "lblTableName", "Label1", {120, 240, 2655, 255}, false},
};

constexpr FormLayout kMkQelDbS = {"frmMkQelDbS", "Make QEL Database Shell (MkQelDbS)", 6810, 2520, true,
                                  kMkQelDbSControls};
// The frames must fit the width: the rightmost edge is 4440 + 2895 = 7335, within 7860.
constexpr FormLayout kAntSite = {"frmAntSite", "Ant Site", 7860, 3195, false, kAntSiteControls};

}  // namespace

const FormLayout& MkQelDbSLayout() { return kMkQelDbS; }
const FormLayout& AntSiteLayout() { return kAntSite; }

}  // namespace pylorak
