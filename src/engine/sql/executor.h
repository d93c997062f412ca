// The query executor: binds a parsed query to the tables of an open database and runs it into
// a fixed result held in memory. It reads the tables only through table-type recordsets, and
// looks join partners up with Seek on an index of the join column where the table has one
// (else it reads the table once and matches in memory).
//
// The result owns copies of every value (decoded, or its stored bytes); nothing in it refers to
// the database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dao.h"
#include "engine/jet/table_definition.h"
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
  // The rows of one table. Each column is kept either as values, or (raw: a column of a table
  // whose values lie in the row itself) as copies of its stored cells, decoded when read.
  struct Store {
    struct RawCell {
      std::uint32_t offset = 0;  // in bytes
      std::uint32_t length = 0;
      jet::PageNumber page = 0;  // where it was read (for a message about a bad value)
      bool present = false;
    };
    std::size_t width = 0;           // columns per stored row
    std::vector<std::uint8_t> raw;   // per column: 1 when its cells are kept as stored
    std::vector<std::size_t> place;  // per column: its place among the raw or the value columns
    std::size_t rawWidth = 0, valueWidth = 0;
    std::vector<jet::ColumnDef> columns;  // per column: how a raw column's cells decode
    std::vector<RawCell> cells;           // rawWidth per stored row
    std::vector<std::uint8_t> bytes;
    std::vector<dao::Value> values;  // valueWidth per stored row

    // The value at (row, column). A raw cell is decoded into scratch, which the answer then is.
    const dao::Value& At(std::size_t row, std::size_t column, dao::Value& scratch) const;
  };
  struct Source {
    std::size_t store = 0;
    std::size_t column = 0;
  };
  std::vector<ResultColumn> columns;
  std::vector<Source> sources;  // where each result column is read from
  std::vector<Store> stores;
  std::vector<std::int32_t> tuples;  // rowCount x stores.size() store rows, in result order
  std::size_t rowCount = 0;
  // The value of a result column; scratch as for Store::At.
  const dao::Value& At(std::size_t row, std::size_t column, dao::Value& scratch) const {
    static const dao::Value kNull;
    const Source& s = sources[column];
    const std::int32_t r = tuples[row * stores.size() + s.store];
    return r < 0 ? kNull : stores[s.store].At(static_cast<std::size_t>(r), s.column, scratch);
  }
};

// Throws EngineError: 3078 for a table that does not exist, 3000 for a column that is not in
// the query's tables or is ambiguous, 3464 for a comparison of text with a number.
ResultSet Execute(dao::Database& db, const Query& query);

}  // namespace dao::sql
