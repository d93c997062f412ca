// The query executor: binds a parsed query to the tables of an open database and runs it into
// a fixed result held in memory. It reads the tables only through table-type recordsets, and
// looks join partners up with Seek on an index of the join column where the table has one
// (else it reads the table once and matches in memory).
//
// The result owns copies of every value; nothing in it refers to the database.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/dao.h"
#include "engine/sql/ast.h"

namespace dao::sql {

struct ResultColumn {
  std::string name;  // the column name, or table.column where two columns share a name
  DataType type = dbText;
  int size = 0;
};

struct ResultSet {
  std::vector<ResultColumn> columns;
  std::vector<dao::Value> values;  // row by row
  std::size_t rowCount = 0;
  const dao::Value& At(std::size_t row, std::size_t column) const {
    return values[row * columns.size() + column];
  }
};

// Throws EngineError: 3078 for a table that does not exist, 3000 for a column that is not in
// the query's tables or is ambiguous, 3464 for a comparison of text with a number.
ResultSet Execute(dao::Database& db, const Query& query);

}  // namespace dao::sql
