// How the query engine compares values: numbers by value, text in the General sort order
// (letter case ignored, through the index-key encoding), Null equal to nothing and ordered
// first. Text and numbers are never compared with each other (the planner refuses that).
#pragma once

#include <optional>
#include <string>

#include "engine/base/value.h"
#include "engine/sql/ast.h"

namespace dao::sql {

// The bytes that order a non-null value: equal keys mean equal values. Text and numbers get
// different leading bytes, so their keys never collide.
std::string ComparisonKey(const dao::Value& v);
// The same key written into out (replacing its content), reusing its storage.
void ComparisonKey(const dao::Value& v, std::string& out);

// <0, 0, >0 as a is before, equal to or after b; std::nullopt when either is Null.
std::optional<int> CompareValues(const dao::Value& a, const dao::Value& b);

// The three-valued result of a comparison: std::nullopt is Null.
std::optional<bool> ApplyCompare(CompareOp op, std::optional<int> order);

}  // namespace dao::sql
