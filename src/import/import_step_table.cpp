/*
 * Defines the constant parameter sets, one of which each ImportStep holds by reference. A set's
 * spans point at its file's layouts and at one of the table arrays here, which live as long as the
 * program. Recordsets are named by member pointer, so the tables hold no open recordset
 * themselves.
 */
#include "import/import_step_table.h"

namespace pylorak {
namespace {

// Piece 6 decides: "T" selects RegCoTower, anything else, an empty piece included, selects
// RegCoArray.
constexpr TargetTable kCoTables[] = {
    {"RegCoTower", "T", &Global::CoTowerRecordset, "T", false},
    {"RegCoArray", "A", &Global::CoArrayRecordset, "", true},
};
// Neither row takes other values, so a piece 6 that is neither "O" nor "R" selects no table;
// kEnStep's "EntityType = " text serves that case.
constexpr TargetTable kEnTables[] = {
    {"RegEnO", "", &Global::EnORecordset, "O", false},
    {"RegEnR", "", &Global::EnRRecordset, "R", false},
};
constexpr TargetTable kHsTables[] = {{"RegHs", "", &Global::HsRecordset, "", true}};
constexpr TargetTable kRaTables[] = {{"RegRa", "", &Global::RaRecordset, "", true}};
constexpr TargetTable kReTables[] = {{"RegRe", "", &Global::ReRecordset, "", true}};
constexpr TargetTable kScTables[] = {{"RegSc", "", &Global::ScRecordset, "", true}};

}  // namespace

// The routing piece (6 in CO and EN) is the same in every layout of its file.
const ImportStepParams kCoStep{
    "co.dat", "CO", kCoLayouts, kCoTables, 6, "", "CO Reg data!", true, "Error in polulating Qel Co table"};
const ImportStepParams kEnStep{"en.dat",       "EN",  kEnLayouts,
                               kEnTables,      6,     "EntityType = ",
                               "EN Reg data!", false, "Error in polulating Qel En table"};
const ImportStepParams kHsStep{
    "hs.dat", "HS", kHsLayouts, kHsTables, 0, "", "HS Reg data!", true, "Error in polulating Qel Hs table"};
const ImportStepParams kRaStep{
    "ra.dat", "RA", kRaLayouts, kRaTables, 0, "", "RA Reg data!", true, "Error in polulating Qel Ra table"};
const ImportStepParams kReStep{
    "re.dat", "RE", kReLayouts, kReTables, 0, "", "RE Reg data!", true, "Error in polulating Qel Re table"};
const ImportStepParams kScStep{
    "sc.dat", "SC", kScLayouts, kScTables, 0, "", "SC Reg data!", true, "Error in polulating Qel Sc table"};

}  // namespace pylorak
