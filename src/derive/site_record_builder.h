// The antenna-site row of the current registration: one AntSiteInfo row per site key ("A" and the
// trimmed registration number), with the position from the tower coordinate buffer or, for a
// registration without a tower record, from the array coordinate buffer; written only when
// SiteInfoRecordset holds no row with that key yet.
//
// The two builders differ only in the buffer they read and in the total-seconds texts: the tower
// builder formats them with its three-section pictures, the array builder hands the number to
// the engine, which stores its plain text.
//
// Holds the Global and the pump by reference and the field references of SiteInfoRecordset; it
// must not outlive them, and lives for one call or one walk.
#pragma once

#include <vector>

#include "common/global.h"
#include "derive/row_writer.h"
#include "ports/ports.h"

namespace pylorak {

class SiteRecordBuilder {
 public:
  SiteRecordBuilder(Global& g, Pump& pump);
  void BuildTowerSiteRecord();  // Write(ComposeTowerSite()), with a yield after an added row
  void BuildArraySiteRecord();  // the same from the array buffer

  // The halves, for a walk that writes on another thread. The Compose functions read the
  // Global's buffers; Write touches only SiteInfoRecordset and the engine's transactions, and
  // is true when it added the row (false: the table held its key already).
  ComposedRow ComposeTowerSite() const;
  ComposedRow ComposeArraySite() const;
  bool Write(const ComposedRow& row);

 private:
  template <class Layout>
  ComposedRow Compose(const Layout& layout) const;

  Global& g_;
  Pump& pump_;
  RowWriter writer_;
};

}  // namespace pylorak
