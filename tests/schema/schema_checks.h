// Checks that a database file holds exactly the given tables, as the table data defines them,
// seen by our own engine and by the outside readers (mdbtools, mdb-reader).
#pragma once

#include <filesystem>
#include <vector>

#include "schema/tables.h"

namespace pylorak::testing {

// Our engine: the user tables by name (no others), each with its fields in order (name, type,
// text size), its indexes (name, field) and no rows.
void ExpectEngineSees(const std::filesystem::path& file, const std::vector<const TableSpec*>& tables);

// mdb-schema (columns in order with types and sizes, the indexes, none unique or primary), mdb-prop
// (AllowZeroLength and UnicodeCompression on every text and memo column) and mdb-reader
// (columns, types, no rows).
// The caller skips when the readers are missing.
void ExpectOutsideReadersSee(const std::filesystem::path& file, const std::vector<const TableSpec*>& tables);

std::vector<const TableSpec*> Specs(const std::vector<TableSpec>& tables);

}  // namespace pylorak::testing
