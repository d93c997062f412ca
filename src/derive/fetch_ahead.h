// The keyed fetches of the owner and site build, run ahead of the walk on a thread of their own.
//
// While a FetchAhead lives, its thread is the only user of the registration database's handle:
// it takes the Global's four lookup recordsets and gives them back when it ends. The walk reads
// only its query's snapshot, which is held in memory apart from the database, and writes the
// owner and site database, a handle of its own.
//
// The thread fetches into a Global of its own, one file number after another in walk order, with
// the same RecordFetcher. Its buffers therefore carry over from one registration to the next
// exactly as the walk's own would (a miss leaves them as they were). For each file number it
// keeps a copy of what the fetches left: the record buffers, the found flags, the entity seek's
// outcome, and the message boxes and yields the fetches asked for. The walk takes them in the
// same order, at the point of its row where it used to fetch.
//
// Fetched rows wait in hand-overs of kRowsPerHandOver, at most kMaxRowsAhead of them ahead of
// the walk.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/global.h"
#include "derive/record_fetch.h"
#include "ports/ports.h"

namespace pylorak {

// What a fetch asked its ports for: a message box, or without one a yield.
struct FetchAheadEvent {
  std::optional<MessageBoxSpec> box;
};

class FetchAhead {
 public:
  static constexpr std::size_t kRowsPerHandOver = 256;
  static constexpr std::size_t kMaxRowsAhead = 4096;

  // Takes g's lookup recordsets (CoTowerRecordset, CoArrayRecordset, EnOLookupRecordset and
  // RaLookupRecordset, which must be open) and starts fetching for fileNumbers, in their order.
  FetchAhead(Global& g, std::vector<std::string> fileNumbers);
  ~FetchAhead();  // stops the thread (the rows not taken are dropped) and gives them back
  FetchAhead(const FetchAhead&) = delete;
  FetchAhead& operator=(const FetchAhead&) = delete;

  // The fetches of the next file number, into g as the RecordFetcher would have left them: the
  // record buffers (the owner keys of the coordinate buffers, which the walk sets, stay), the
  // found flags, then the message boxes and yields they asked for, through prompt and pump.
  // Rethrows a failure of those fetches.
  void TakeNext(Global& g, Prompt& prompt, Pump& pump);
  // The file numbers given, in walk order.
  const std::vector<std::string>& FileNumbers() const { return fileNumbers_; }
  // After TakeNext: whether the entity seek found a record, and that record's FileNumber.
  bool EntityFound() const { return current_->entityFound; }
  const std::string& EntityFileNumber() const { return current_->entityFileNumber; }

 private:
  // What the fetches of one file number left.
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
    std::exception_ptr failure;  // the fetches failed: nothing else is set
  };
  // Hand-overs go back to the thread once taken, their strings keeping their storage: each
  // row costs copies into storage that is already there, rather than allocations on one thread
  // and frees on the other.
  using HandOver = std::vector<Fetched>;

  // The ports of the fetches: they note what the fetches ask for, for the walk to replay.
  class RecordingPorts : public Prompt, public Pump {
   public:
    std::vector<FetchAheadEvent>* events = nullptr;
    Answer Ask(const MessageBoxSpec& box) override;
    void DoEvents() override;
  };
  // Without a thread, the fetches run in TakeNext.
  struct InPlace {
    explicit InPlace(Global& own) : fetcher(own, ports, ports) {}
    RecordingPorts ports;
    RecordFetcher fetcher;
  };

  // The fetches of one file number into own_, and what they left into f (a failure too).
  void Fetch(RecordFetcher& fetcher, RecordingPorts& ports, const std::string& fileNumber, Fetched& f);
  void Run() noexcept;
  // Hands rows over, waiting for room, and gives rows a spent hand-over (or a new one) to fill.
  // False once stopping.
  bool Publish(HandOver& rows);
  HandOver Spent();  // under mutex_

  Global& walk_;
  Global own_;  // the thread's: the lookup recordsets while it lives, and the record buffers
  dao::Field* entityFileNumber_ = nullptr;  // FileNumber of the entity recordset
  std::vector<std::string> fileNumbers_;

  // Shared with the thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<HandOver> ready_;
  std::vector<HandOver> spent_;  // taken by the walk, for the thread to fill again
  std::size_t rowsAhead_ = 0;
  bool finished_ = false;       // the thread has handed over its last row
  std::exception_ptr failure_;  // what ended the thread apart from a row's fetches
  bool stopping_ = false;
  bool takerWaiting_ = false;
  bool fetcherWaiting_ = false;

  // The walk's.
  HandOver taking_;
  std::size_t next_ = 0;              // in taking_
  const Fetched* current_ = nullptr;  // in taking_: the row last taken
  std::optional<InPlace> inPlace_;
  std::size_t taken_ = 0;  // rows fetched in place

  std::thread thread_;
};

}  // namespace pylorak
