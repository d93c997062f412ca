// The one recipe by which every table of every database is defined: a table definition with the
// fields in order (text fields with their size; text and memo fields accept the empty string), the
// one-field indexes in order (never primary, unique or ignoring Nulls), appended to the open
// database, and the table list refreshed. The forms around it only report progress.
#pragma once

#include "engine/dao.h"
#include "schema/tables.h"

namespace pylorak {

// Defines table on db, which must be open and must not hold a table of that name yet.
// Engine failures pass on as dao::EngineError.
void DefineTable(dao::Database& db, const TableSpec& table);

}  // namespace pylorak
