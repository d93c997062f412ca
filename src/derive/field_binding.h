// The fields of one recordset, looked up by name once and then reused for every row, so that a
// walk over many rows does not search the field list again and again.
//
// A binding holds references into the recordset it was made for; it notices when it is asked
// about another recordset and looks the names up again. It must not outlive the recordset, and the
// recordset must not be replaced by a new one at the same address while the binding is in use
// (the holders of bindings live only as long as one procedure call or one walk).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/dao.h"

namespace pylorak {

class FieldBinding {
 public:
  // The fields named in names, in that order, on rs (looked up when rs is new to the binding).
  const std::vector<dao::Field*>& On(dao::Recordset& rs, const std::vector<std::string_view>& names) {
    if (recordset_ != &rs) {
      fields_.clear();
      for (std::string_view name : names) fields_.push_back(&rs.Fields(name));
      recordset_ = &rs;
    }
    return fields_;
  }

 private:
  dao::Recordset* recordset_ = nullptr;
  std::vector<dao::Field*> fields_;
};

}  // namespace pylorak
