/*
 * Builds the long form of an error report by adding the known context in brackets; empty strings
 * and page 0 are skipped, so without context it equals Report().
 */
#include "engine/engine_error.h"

namespace dao {

std::string EngineError::ReportWithContext() const {
  std::string context;
  auto add = [&](const char* what, const std::string& value) {
    if (value.empty()) return;
    context += context.empty() ? " (" : ", ";
    context += what;
    context += ' ';
    context += value;
  };
  add("file", file);
  add("table", table);
  add("field", field);
  if (page != 0) add("page", std::to_string(page));
  if (!context.empty()) context += ')';
  return Report() + context;
}

}  // namespace dao
