// The keyed fetches of the owner and site build: each positions a table recordset of the
// registration database on the first record of a file number (index seek "=") and copies that
// record, field by field, into its record buffer of the Global.
//
//   tower coordinates   CoTowerRecordset    idxFileNumberT  TowerCoordBuffer.FileNumberT
//   array coordinates   CoArrayRecordset    idxFileNumberA  ArrayCoordBuffer.FileNumberA
//   owner entity        EnOLookupRecordset  idxFileNumber   CurrentFileNumber
//   registration        RaLookupRecordset   idxFileNumber   CurrentFileNumber
//
// A coordinate miss clears the record's identity slots, sets the key to "-1" and the found flag to
// 0 (the angle slots keep the last record found). An entity or registration miss shows its
// message box and leaves the buffers as they were.
//
// A RecordFetcher holds the Global and the ports by reference and the field references of the
// four recordsets; it must not outlive them, and is meant to live for one call or one walk.
#pragma once

#include "common/global.h"
#include "derive/field_binding.h"
#include "ports/ports.h"

namespace pylorak {

class RecordFetcher {
 public:
  RecordFetcher(Global& g, Prompt& prompt, Pump& pump) : g_(g), prompt_(prompt), pump_(pump) {}

  void FetchTowerCoordinates();
  void FetchArrayCoordinates();
  void FetchOwnerEntity();
  void FetchRegistration();

 private:
  Global& g_;
  Prompt& prompt_;
  Pump& pump_;
  FieldBinding tower_, array_, entity_, registration_;
};

}  // namespace pylorak
