// The parser of the query language: SELECT columns FROM tables and joins, WHERE, ORDER BY.
// Keywords in any letter case. What it does not understand is an EngineError 3000 that names the
// word, its position and what was expected, or the construct that is not supported.
#pragma once

#include <string_view>

#include "engine/sql/ast.h"

namespace dao::sql {

Query Parse(std::string_view sql);

}  // namespace dao::sql
