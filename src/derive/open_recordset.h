// The recordset a procedure works on, which its caller must have opened: a clear engine error
// instead of a crash when it has not.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/dao.h"

namespace pylorak {

inline dao::Recordset& OpenRecordsetOf(const std::unique_ptr<dao::Recordset>& rs, std::string_view name) {
  if (!rs)
    dao::ThrowError(dao::kErrObjectInvalid,
                    "Object invalid or no longer set. (" + std::string(name) + " is not open)");
  return *rs;
}

}  // namespace pylorak
