#include "derive/fetch_ahead.h"

#include <stdexcept>
#include <utility>

#include "derive/open_recordset.h"
#include "derive/record_fetch.h"

namespace pylorak {
namespace {

// The ports of the fetching thread: they note what the fetches ask for, for the walk to replay.
class RecordingPorts : public Prompt, public Pump {
 public:
  std::vector<FetchAheadEvent>* events = nullptr;
  Answer Ask(const MessageBoxSpec& box) override {
    events->push_back({box});
    return Answer::OK;  // the fetches' boxes have one button and their answer is not used
  }
  void DoEvents() override { events->push_back({}); }
};

// A coordinate buffer as fetched, with the owner key the walk had set in the one it replaces.
template <class Buffer>
void TakeKeepingOwnerKey(Buffer& into, Buffer&& fetched) {
  fetched.OwnerKey = std::move(into.OwnerKey);
  into = std::move(fetched);
}

// The lookup recordsets that the fetches use, handed between the walk's Global and the thread's.
constexpr std::unique_ptr<dao::Recordset> Global::*kLookups[] = {
    &Global::CoTowerRecordset, &Global::CoArrayRecordset, &Global::EnOLookupRecordset,
    &Global::RaLookupRecordset};

}  // namespace

FetchAhead::FetchAhead(Global& g, std::vector<std::string> fileNumbers)
    : walk_(g), fileNumbers_(std::move(fileNumbers)) {
  for (auto member : kLookups) own_.*member = std::move(g.*member);
  try {
    entityFileNumber_ = &OpenRecordsetOf(own_.EnOLookupRecordset, "RegEnO").Fields("FileNumber");
  } catch (...) {
    for (auto member : kLookups) g.*member = std::move(own_.*member);
    throw;
  }
  thread_ = std::thread([this] { Run(); });
}

FetchAhead::~FetchAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  for (auto member : kLookups) walk_.*member = std::move(own_.*member);
}

void FetchAhead::Run() noexcept {
  RecordingPorts ports;
  RecordFetcher fetcher(own_, ports, ports);
  dao::Recordset& entities = *own_.EnOLookupRecordset;
  HandOver rows;
  rows.reserve(kRowsPerHandOver);
  for (const std::string& fileNumber : fileNumbers_) {
    Fetched& f = rows.emplace_back();
    ports.events = &f.events;
    try {
      // In the walk's order: the registration fetch runs last, so that its registration
      // number is the one the header keeps.
      own_.CurrentFileNumber = fileNumber;
      own_.TowerCoordBuffer.FileNumberT = fileNumber;
      fetcher.FetchTowerCoordinates();
      own_.ArrayCoordBuffer.FileNumberA = fileNumber;
      fetcher.FetchArrayCoordinates();
      fetcher.FetchOwnerEntity();
      f.entityFound = !entities.NoMatch();
      if (f.entityFound) f.entityFileNumber = entityFileNumber_->Value().ToText();
      fetcher.FetchRegistration();
      f.header = own_.RecordHeaderBuffer;
      f.entity = own_.OwnerEntityBuffer;
      f.registration = own_.RegistrationBuffer;
      f.tower = own_.TowerCoordBuffer;
      f.array = own_.ArrayCoordBuffer;
      f.towerFound = own_.TowerFound;
      f.arrayFound = own_.ArrayFound;
    } catch (...) {
      f.failure = std::current_exception();
      break;  // the walk stops at this row
    }
    if (rows.size() == kRowsPerHandOver && !Publish(rows)) return;
  }
  Publish(rows);
  std::unique_lock lock(mutex_);
  finished_ = true;
  const bool wake = takerWaiting_;
  lock.unlock();
  if (wake) changed_.notify_all();
}

bool FetchAhead::Publish(HandOver& rows) {
  if (rows.empty()) return true;
  std::unique_lock lock(mutex_);
  fetcherWaiting_ = true;
  changed_.wait(lock, [&] { return stopping_ || rowsAhead_ + rows.size() <= kMaxRowsAhead; });
  fetcherWaiting_ = false;
  if (stopping_) return false;
  rowsAhead_ += rows.size();
  ready_.push_back(std::move(rows));
  const bool wake = takerWaiting_;
  lock.unlock();
  if (wake) changed_.notify_all();
  rows = HandOver();
  rows.reserve(kRowsPerHandOver);
  return true;
}

void FetchAhead::TakeNext(Global& g, Prompt& prompt, Pump& pump) {
  if (next_ == taking_.size()) {
    std::unique_lock lock(mutex_);
    takerWaiting_ = true;
    changed_.wait(lock, [&] { return !ready_.empty() || finished_; });
    takerWaiting_ = false;
    if (ready_.empty()) throw std::logic_error("The walk has more rows than file numbers were fetched.");
    taking_ = std::move(ready_.front());
    ready_.pop_front();
    rowsAhead_ -= taking_.size();
    const bool wake = fetcherWaiting_;
    lock.unlock();
    if (wake) changed_.notify_all();
    next_ = 0;
  }
  current_ = std::move(taking_[next_++]);
  if (current_.failure) std::rethrow_exception(current_.failure);
  g.RecordHeaderBuffer = std::move(current_.header);
  g.OwnerEntityBuffer = std::move(current_.entity);
  g.RegistrationBuffer = std::move(current_.registration);
  TakeKeepingOwnerKey(g.TowerCoordBuffer, std::move(current_.tower));
  TakeKeepingOwnerKey(g.ArrayCoordBuffer, std::move(current_.array));
  g.TowerFound = current_.towerFound;
  g.ArrayFound = current_.arrayFound;
  for (const FetchAheadEvent& e : current_.events) {
    if (e.box) {
      prompt.Ask(*e.box);
    } else {
      pump.DoEvents();
    }
  }
}

}  // namespace pylorak
