// Snapshot queries: parses a small Jet SQL subset (SELECT of columns, FROM one table or nested
// LEFT / INNER JOINs with ON a = b, WHERE with comparisons, And, Or, Not and parentheses, ORDER BY),
// runs it over the table-type recordsets of an open database and returns the result as a
// materialised, read-only recordset. The result is fixed when opened.
//
// Ownership: the caller owns the returned recordset; it holds copies of every value and no
// reference to the database, though it should still be closed before the database is.
// Text that the engine does not understand is refused with EngineError 3000 naming it.
#pragma once

#include <memory>
#include <string_view>

#include "engine/dao.h"

namespace dao::sql {

std::unique_ptr<dao::Recordset> OpenSnapshot(dao::Database& db, std::string_view sqlText);

}  // namespace dao::sql
