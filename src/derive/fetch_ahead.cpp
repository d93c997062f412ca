#include "derive/fetch_ahead.h"

#include <stdexcept>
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

FetchAhead::FetchAhead(Global& g, dao::Recordset& walk, dao::Field& fileNumber) : walk_(g) {
  for (auto member : kLookups) own_.*member = std::move(g.*member);
  try {
    entityFileNumber_ = &OpenRecordsetOf(own_.EnOLookupRecordset, "RegEnO").Fields("FileNumber");
    ahead_.emplace(walk, fileNumber, [this](const std::string& n, Fetched& f) { Fetch(n, f); });
  } catch (...) {
    for (auto member : kLookups) g.*member = std::move(own_.*member);
    throw;
  }
}

FetchAhead::~FetchAhead() {
  ahead_.reset();
  for (auto member : kLookups) walk_.*member = std::move(own_.*member);
}

void FetchAhead::Fetch(const std::string& fileNumber, Fetched& f) {
  f.events.clear();
  ports_.events = &f.events;
  // In the walk's order: the registration fetch runs last, so that its registration number is
  // the one the header keeps.
  own_.CurrentFileNumber = fileNumber;
  own_.TowerCoordBuffer.FileNumberT = fileNumber;
  fetcher_.FetchTowerCoordinates();
  own_.ArrayCoordBuffer.FileNumberA = fileNumber;
  fetcher_.FetchArrayCoordinates();
  fetcher_.FetchOwnerEntity();
  f.entityFound = !own_.EnOLookupRecordset->NoMatch();
  if (f.entityFound) {
    f.entityFileNumber = entityFileNumber_->Value().ToText();
  } else {
    f.entityFileNumber.clear();
  }
  fetcher_.FetchRegistration();
  f.header = own_.RecordHeaderBuffer;
  f.entity = own_.OwnerEntityBuffer;
  f.registration = own_.RegistrationBuffer;
  f.tower = own_.TowerCoordBuffer;
  f.array = own_.ArrayCoordBuffer;
  f.towerFound = own_.TowerFound;
  f.arrayFound = own_.ArrayFound;
}

void FetchAhead::TakeNext(Global& g, Prompt& prompt, Pump& pump) {
  current_ = nullptr;
  Fetched* next = ahead_->Next();  // rethrows what stopped its fetches
  if (next == nullptr) throw std::logic_error("The walk has more rows than file numbers.");
  Fetched& f = *next;
  current_ = &f;
  std::swap(g.RecordHeaderBuffer, f.header);
  std::swap(g.OwnerEntityBuffer, f.entity);
  std::swap(g.RegistrationBuffer, f.registration);
  SwapKeepingOwnerKey(g.TowerCoordBuffer, f.tower);
  SwapKeepingOwnerKey(g.ArrayCoordBuffer, f.array);
  g.TowerFound = f.towerFound;
  g.ArrayFound = f.arrayFound;
  for (const FetchAheadEvent& e : f.events) {
    if (e.box) {
      prompt.Ask(*e.box);
    } else {
      pump.DoEvents();
    }
  }
}

}  // namespace pylorak
