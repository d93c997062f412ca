/*
 * Encodes the collected values first, then writes the finished row to out.
 */
#include "engine/row_preparer.h"

namespace dao {

void RowPreparer::Finish(PreparedRow& out) {
  encoder_.Encode(*shape_, row_.Values(), &row_.Assigned());
  encoder_.Finish(*shape_, out);
}

}  // namespace dao
