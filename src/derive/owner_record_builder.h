// The owner row of the current registration: one AntSiteOwner row per owner key, from the owner
// entity buffer, written only when SiteOwnerRecordset holds no row with CurrentOwnerKey yet (the
// first registration met of an owner supplies its data).
//
// Holds the Global and the pump by reference and the field references of SiteOwnerRecordset; it
// must not outlive them, and lives for one call or one walk.
#pragma once

#include <vector>

#include "common/global.h"
#include "derive/row_writer.h"
#include "ports/ports.h"

namespace pylorak {

class OwnerRecordBuilder {
 public:
  OwnerRecordBuilder(Global& g, Pump& pump);
  void BuildOwnerRecord();  // Write(Compose()), then a yield

  // The two halves, for a walk that writes on another thread. Compose reads the Global's owner
  // key and entity buffer; Write touches only SiteOwnerRecordset and the engine's transactions.
  ComposedRow Compose() const;
  void Write(const ComposedRow& row);

 private:
  Global& g_;
  Pump& pump_;
  RowWriter writer_;
};

}  // namespace pylorak
