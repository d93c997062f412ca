// The query executor: binds a parsed query to the tables of an open database and runs it into
// a fixed result held in memory. It reads the tables only through table-type recordsets, and
// looks join partners up with Seek on an index of the join column where the table has one
// (else it reads the table once and matches in memory).
//
// The result owns copies of every value; nothing in it refers to the database.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The rows of a result. The values stay in one store per table of the query (the columns of it
// the query reads, row by row, as they were read); a result row is a tuple of store rows, one
// per table, -1 where a left join found no partner (its columns read Null).
struct ResultSet {
  struct Store {
    std::vector<dao::Value> values;
    std::size_t width = 0;  // values per stored row
  };
  struct Source {
    std::size_t store = 0;
    std::size_t column = 0;
  };
  std::vector<ResultColumn> columns;
  std::vector<Source> sources;          // where each result column is read from
  std::vector<Store> stores;
  std::vector<std::int32_t> tuples;     // rowCount x stores.size() store rows, in result order
  std::size_t rowCount = 0;
  const dao::Value& At(std::size_t row, std::size_t column) const {
    static const dao::Value kNull;
    const Source& s = sources[column];
    const std::int32_t r = tuples[row * stores.size() + s.store];
    return r < 0 ? kNull : stores[s.store].values[static_cast<std::size_t>(r) * stores[s.store].width + s.column];
  }
};

// Throws EngineError: 3078 for a table that does not exist, 3000 for a column that is not in
// the query's tables or is ambiguous, 3464 for a comparison of text with a number.
ResultSet Execute(dao::Database& db, const Query& query);

}  // namespace dao::sql
