// The keyed fetches of the owner and site build, made ahead of the walk by the engine's keyed
// read-ahead (engine/keyed_read_ahead.h): a cursor over the walk's query whose fetches from the
// other tables of the registration database are made ahead of it.
//
// While a FetchAhead lives, its fetches are the only user of the registration database's handle:
// it takes the Global's four lookup recordsets and gives them back when it ends. The walk reads
// only its query's snapshot, which is held in memory apart from the database, and writes the
// owner and site database, a handle of its own.
//
// The fetches go into a Global of their own, one file number after another in walk order, with
// the same RecordFetcher. Its buffers therefore carry over from one registration to the next
// exactly as the walk's own would (a miss leaves them as they were). For each file number it
// keeps a copy of what the fetches left: the record buffers, the found flags, the entity seek's
// outcome, and the message boxes and yields the fetches asked for. The walk takes them in the
// same order, at the point of its row where it used to fetch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/global.h"
#include "derive/record_fetch.h"
#include "engine/keyed_read_ahead.h"
#include "ports/ports.h"

namespace pylorak {

// What a fetch asked its ports for: a message box, or without one a yield.
struct FetchAheadEvent {
  std::optional<MessageBoxSpec> box;
};

class FetchAhead {
 public:
  // Takes g's lookup recordsets (CoTowerRecordset, CoArrayRecordset, EnOLookupRecordset and
  // RaLookupRecordset, which must be open) and starts fetching for the file numbers of walk (the
  // snapshot the walk reads, from its current row; fileNumber is its field), in their order.
  FetchAhead(Global& g, dao::Recordset& walk, dao::Field& fileNumber);
  ~FetchAhead();  // stops the fetching (the rows not taken are dropped) and gives them back
  FetchAhead(const FetchAhead&) = delete;
  FetchAhead& operator=(const FetchAhead&) = delete;

  // The fetches of the next file number, into g as the RecordFetcher would have left them: the
  // record buffers (the owner keys of the coordinate buffers, which the walk sets, stay), the
  // found flags, then the message boxes and yields they asked for, through prompt and pump.
  // Rethrows a failure of those fetches.
  void TakeNext(Global& g, Prompt& prompt, Pump& pump);
  // The walk's file numbers, in walk order.
  const std::vector<std::string>& FileNumbers() const { return ahead_->Keys(); }
  // After TakeNext: whether the entity seek found a record, and that record's FileNumber.
  bool EntityFound() const { return current_->entityFound; }
  const std::string& EntityFileNumber() const { return current_->entityFileNumber; }

 private:
  // What the fetches of one file number left. Reused from one file number to a later one: each
  // costs copies into storage that is already there.
  struct Fetched {
    Global::RecordHeaderFields header;
    Global::OwnerEntityFields entity;
    Global::RegistrationFields registration;
    Global::TowerCoordFields tower;
    Global::ArrayCoordFields array;
    std::int16_t towerFound = 0;
    std::int16_t arrayFound = 0;
    bool entityFound = false;
    std::string entityFileNumber;
    std::vector<FetchAheadEvent> events;
  };

  // The ports of the fetches: they note what the fetches ask for, for the walk to replay.
  class RecordingPorts : public Prompt, public Pump {
   public:
    std::vector<FetchAheadEvent>* events = nullptr;
    Answer Ask(const MessageBoxSpec& box) override;
    void DoEvents() override;
  };

  // Ahead of the walk: the fetches of one file number into own_, and what they left into f.
  void Fetch(const std::string& fileNumber, Fetched& f);

  Global& walk_;
  Global own_;  // the fetches': the lookup recordsets while it lives, and the record buffers
  dao::Field* entityFileNumber_ = nullptr;  // FileNumber of the entity recordset

  // The fetching side's.
  RecordingPorts ports_;
  RecordFetcher fetcher_{own_, ports_, ports_};

  const Fetched* current_ = nullptr;  // the walk's: the row last taken

  std::optional<dao::KeyedReadAhead<Fetched>> ahead_;  // last: it stops before the rest goes
};

}  // namespace pylorak
