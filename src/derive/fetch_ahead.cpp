/*
 * Runs the build's keyed fetches on a second thread and passes the results to the walk in batches.
 * The constructor moves the lookup recordsets into own_ and starts Run, which fills rows through
 * Fetch and queues them with Publish; TakeNext removes them in the same order. Emptied batches
 * return through spent_ to be filled again. mutex_ guards the queues, counters and flags, and
 * changed_ serves waits in both directions. If no thread can be started, TakeNext calls Fetch
 * itself.
 */
#include "derive/fetch_ahead.h"

#include <stdexcept>
#include <system_error>
#include <utility>

#include "derive/open_recordset.h"

namespace pylorak {
namespace {

// Swaps a coordinate buffer as fetched into the walk's, but for the owner key the walk sets.
template <class Buffer>
void SwapKeepingOwnerKey(Buffer& walk, Buffer& fetched) {
  std::swap(walk, fetched);
  // Swaps the key back: with walk key 7 and fetched key 0, the first swap gives 0 and 7, this one
  // restores 7 and 0.
  std::swap(walk.OwnerKey, fetched.OwnerKey);
}

// The lookup recordsets that the fetches use, handed between the walk's Global and the thread's.
constexpr std::unique_ptr<dao::Recordset> Global::*kLookups[] = {
    &Global::CoTowerRecordset, &Global::CoArrayRecordset, &Global::EnOLookupRecordset,
    &Global::RaLookupRecordset};

}  // namespace

Answer FetchAhead::RecordingPorts::Ask(const MessageBoxSpec& box) {
  events->push_back({box});
  return Answer::OK;  // the fetches' boxes have one button and their answer is not used
}
void FetchAhead::RecordingPorts::DoEvents() { events->push_back({}); }

FetchAhead::FetchAhead(Global& g, std::vector<std::string> fileNumbers)
    : walk_(g), fileNumbers_(std::move(fileNumbers)) {
  // From here until the destructor the walk's four pointers are empty, so the walk must not use
  // them.
  for (auto member : kLookups) own_.*member = std::move(g.*member);
  try {
    entityFileNumber_ = &OpenRecordsetOf(own_.EnOLookupRecordset, "RegEnO").Fields("FileNumber");
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the recordsets are returned
    // here.
    for (auto member : kLookups) g.*member = std::move(own_.*member);
    throw;
  }
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: TakeNext fetches each row itself.
  }
}

FetchAhead::~FetchAhead() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that the thread cannot miss it between testing its condition and
    // going to sleep. Run notices it only in Publish, so the join may wait while the current batch
    // is filled.
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Only after the join, as the thread uses these recordsets until it ends.
  for (auto member : kLookups) walk_.*member = std::move(own_.*member);
}

void FetchAhead::Fetch(RecordFetcher& fetcher, RecordingPorts& ports, const std::string& fileNumber,
                       Fetched& f) {
  f.events.clear();
  f.failure = nullptr;
  ports.events = &f.events;
  try {
    // In the walk's order: the registration fetch runs last, so that its registration number
    // is the one the header keeps.
    own_.CurrentFileNumber = fileNumber;
    own_.TowerCoordBuffer.FileNumberT = fileNumber;
    fetcher.FetchTowerCoordinates();
    own_.ArrayCoordBuffer.FileNumberA = fileNumber;
    fetcher.FetchArrayCoordinates();
    fetcher.FetchOwnerEntity();
    f.entityFound = !own_.EnOLookupRecordset->NoMatch();
    if (f.entityFound) {
      f.entityFileNumber = entityFileNumber_->Value().ToText();
    } else {
      f.entityFileNumber.clear();
    }
    fetcher.FetchRegistration();
    // Copied rather than moved: a later fetch that finds nothing leaves these buffers as they are,
    // so their contents must survive for the next file number.
    f.header = own_.RecordHeaderBuffer;
    f.entity = own_.OwnerEntityBuffer;
    f.registration = own_.RegistrationBuffer;
    f.tower = own_.TowerCoordBuffer;
    f.array = own_.ArrayCoordBuffer;
    f.towerFound = own_.TowerFound;
    f.arrayFound = own_.ArrayFound;
  } catch (...) {
    // The exception travels with its row, and TakeNext throws it when the walk reaches that row.
    f.failure = std::current_exception();
  }
}

void FetchAhead::Run() noexcept {
  std::exception_ptr failure;
  try {
    RecordingPorts ports;
    RecordFetcher fetcher(own_, ports, ports);
    HandOver rows;
    {
      std::lock_guard lock(mutex_);
      rows = Spent();
    }
    std::size_t used = 0;  // rows of the hand-over filled; the rest are spent ones
    for (const std::string& fileNumber : fileNumbers_) {
      if (used == rows.size()) rows.emplace_back();
      Fetched& f = rows[used++];
      Fetch(fetcher, ports, fileNumber, f);
      // The failed row is already counted in used, so it is still handed over below.
      if (f.failure) break;  // the walk stops at this row
      if (used == kRowsPerHandOver) {
        // False means the destructor is waiting, so nobody needs finished_ any more.
        if (!Publish(rows)) return;
        used = 0;
      }
    }
    // Cuts off old rows of a reused batch. With 600 file numbers the batches hold 256, 256 and 88
    // rows.
    rows.resize(used);
    Publish(rows);
  } catch (...) {
    failure = std::current_exception();  // not a row's: reported after the rows handed over
  }
  std::unique_lock lock(mutex_);
  finished_ = true;
  failure_ = failure;
  const bool wake = takerWaiting_;
  lock.unlock();
  if (wake) changed_.notify_all();
}

bool FetchAhead::Publish(HandOver& rows) {
  if (rows.empty()) return true;
  std::unique_lock lock(mutex_);
  fetcherWaiting_ = true;
  // Sixteen full batches reach the limit: with 15 queued, 3840 + 256 = 4096 still fits; with 16
  // the thread waits.
  changed_.wait(lock, [&] { return stopping_ || rowsAhead_ + rows.size() <= kMaxRowsAhead; });
  fetcherWaiting_ = false;
  if (stopping_) return false;
  rowsAhead_ += rows.size();
  ready_.push_back(std::move(rows));
  rows = Spent();
  // The waiting flags are set and read under the mutex, so a notification is left out only when
  // the other side is not waiting.
  const bool wake = takerWaiting_;
  lock.unlock();
  if (wake) changed_.notify_all();
  return true;
}

FetchAhead::HandOver FetchAhead::Spent() {
  HandOver rows;
  if (!spent_.empty()) {
    rows = std::move(spent_.back());
    spent_.pop_back();
  }
  rows.reserve(kRowsPerHandOver);
  return rows;
}

void FetchAhead::TakeNext(Global& g, Prompt& prompt, Pump& pump) {
  // The thread is joined only in the destructor, so not joinable means here that it never started.
  if (!thread_.joinable()) {
    if (taken_ == fileNumbers_.size()) throw std::logic_error("The walk has more rows than file numbers.");
    if (!inPlace_) inPlace_.emplace(own_);
    taking_.resize(1);
    next_ = 0;
    Fetch(inPlace_->fetcher, inPlace_->ports, fileNumbers_[taken_++], taking_[0]);
  } else if (next_ == taking_.size()) {
    std::unique_lock lock(mutex_);
    if (!taking_.empty()) spent_.push_back(std::move(taking_));
    // current_ points into the batch just given back, whose rows the thread may overwrite.
    current_ = nullptr;
    takerWaiting_ = true;
    changed_.wait(lock, [&] { return !ready_.empty() || finished_; });
    takerWaiting_ = false;
    // Queued rows come first; the thread's own failure is raised only once none are left.
    if (ready_.empty()) {
      if (failure_) std::rethrow_exception(failure_);
      throw std::logic_error("The walk has more rows than file numbers.");
    }
    taking_ = std::move(ready_.front());
    ready_.pop_front();
    // The whole batch stops counting at once, so the thread can refill while the walk works
    // through it.
    rowsAhead_ -= taking_.size();
    const bool wake = fetcherWaiting_;
    lock.unlock();
    if (wake) changed_.notify_all();
    next_ = 0;
  }
  Fetched& f = taking_[next_++];
  current_ = &f;
  // Thrown before the swaps, so g keeps the previous row's values.
  if (f.failure) std::rethrow_exception(f.failure);
  // Swapping leaves the walk's old strings in the row, where their storage is reused. The entity
  // outcome stays in the row for EntityFound and EntityFileNumber.
  std::swap(g.RecordHeaderBuffer, f.header);
  std::swap(g.OwnerEntityBuffer, f.entity);
  std::swap(g.RegistrationBuffer, f.registration);
  SwapKeepingOwnerKey(g.TowerCoordBuffer, f.tower);
  SwapKeepingOwnerKey(g.ArrayCoordBuffer, f.array);
  g.TowerFound = f.towerFound;
  g.ArrayFound = f.arrayFound;
  // Replayed last, on the walk's thread, when g already holds the row's values.
  for (const FetchAheadEvent& e : f.events) {
    if (e.box) {
      prompt.Ask(*e.box);
    } else {
      pump.DoEvents();
    }
  }
}

}  // namespace pylorak
