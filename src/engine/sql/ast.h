// The parsed form of a query: what the parser produces and the planner binds to tables.
// Plain values; a Query owns its whole tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/value.h"

namespace dao::sql {

// A column as written: table (or alias) and column; table is empty when not qualified.
struct ColumnName {
  std::string table;
  std::string column;
  std::size_t position = 0;
  std::string Text() const { return table.empty() ? column : table + "." + column; }
};

enum class CompareOp { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

struct Expr {
  enum class Kind { Column, Literal, Compare, And, Or, Not, IsNull, IsNotNull };
  Kind kind = Kind::Literal;
  ColumnName column;                            // Column
  dao::Value literal;                           // Literal
  CompareOp op = CompareOp::Equal;              // Compare
  std::vector<std::unique_ptr<Expr>> operands;  // Compare: 2; And / Or: 2; Not / IsNull: 1
  std::size_t position = 0;

  bool IsValue() const { return kind == Kind::Column || kind == Kind::Literal; }
};

// FROM: a table, or a join of two sources ON left = right (either side may name either table).
struct Source {
  enum class Kind { Table, Join };
  enum class JoinKind { Inner, Left };
  Kind kind = Kind::Table;
  std::string table;  // Table
  std::string alias;  // Table: the name columns use (the table name when no alias)
  JoinKind joinKind = JoinKind::Inner;
  std::unique_ptr<Source> left, right;  // Join
  ColumnName onLeft, onRight;           // Join: ON onLeft = onRight
};

struct SelectItem {
  enum class Kind { AllTables, AllOfTable, Column };
  Kind kind = Kind::Column;
  ColumnName column;  // Column; AllOfTable uses column.table
  std::string alias;  // AS name, else empty
};

struct OrderItem {
  ColumnName column;
  bool descending = false;
};

struct Query {
  std::vector<SelectItem> select;
  std::unique_ptr<Source> from;
  std::unique_ptr<Expr> where;  // null when there is no WHERE
  std::vector<OrderItem> orderBy;
};

}  // namespace dao::sql
