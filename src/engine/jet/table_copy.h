// Bulk copy of a table's rows between two open databases, for compaction: rows move as their
// stored bytes from the source's data pages to fresh data pages of the destination, long values
// (memo, OLE) stored outside the row move to the destination's long-value pages with the
// pointers in the row rewritten, and the destination's indexes are built in one pass from the
// sorted keys of the copied rows.
//
// The source is read page by page straight from its file (its cache only serves long values and
// is trimmed as it goes); the destination's new pages are spilled to its file in order as they
// fill, so memory stays bounded by the cache limits and the index keys of one table.
#pragma once

#include <cstdint>

#include "engine/jet/database.h"

namespace jet {

// Whether a row stored under definition a reads the same under definition b: same row header
// and the same columns (number, type, place in the row, collation or numeric scale) in the
// same order.
bool SameRowLayout(const TableDefinition& a, const TableDefinition& b);

// Appends every row of from (a table of src) to to (a table of dst, empty, created in this
// session, SameRowLayout with from), in storage order; deleted rows are left behind. The
// indexes of to are written before returning and their entries released. Returns the number of
// rows copied. Throws EngineError for a damaged source row (as reading it would) and for a row
// the destination's indexes refuse (a key that cannot be encoded, a duplicate in a unique index,
// a Null in a primary key); dst is then unfit to keep.
std::uint64_t CopyTableRows(Database& src, Table& from, Database& dst, Table& to);

// Reads every live row of the tables straight from the file and splits it into its columns, as
// CopyTableRows checks the rows it copies, two tables at a time: throws EngineError (corrupt)
// for a damaged row, the first table's in the order given when several have one.
void CheckTableRows(Database& db, std::span<Table* const> tables);

}  // namespace jet
