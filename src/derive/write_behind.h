// The owner and site build's writes, appended behind the walk by the engine
// (engine/append_behind.h). The walk reads the registration database and composes each owner
// and site row, then hands the row over; the rows are added to the owner and site database in
// the order they were handed over, on the engine's writing thread. While rows are in flight only
// that thread touches the owner and site database and the engine's transactions; the walk
// touches only the registration database.
//
// A failed write stops the writing: the rows handed over after it are dropped, and the failure
// comes back from a later Hand or from Drain, with the file number of the row that failed put
// into the string given to the constructor. The walk drains before a message box and at its
// end, so that no message and no later step comes before the rows of the registrations walked
// before it (or their failure).
#pragma once

#include <string>
#include <utility>

#include "derive/row_writer.h"
#include "engine/append_behind.h"
#include "ports/ports.h"

namespace pylorak {

// One row of the build, as the walk hands it over.
struct OwnerSiteRow {
  bool site = false;       // an AntSiteInfo row, else an AntSiteOwner row
  std::string fileNumber;  // of the registration it belongs to
  ComposedRow row;
};

class WriteBehind : public dao::AppendBehind<OwnerSiteRow> {
 public:
  // write adds one row to its table, behind the walk; true when the walk owes the window system
  // a yield for it, made through pump on the walk's side. failedFileNumber receives the file
  // number of a failed row before its failure is rethrown.
  WriteBehind(Write write, Pump& pump, std::string& failedFileNumber)
      : AppendBehind(
            std::move(write), [&pump](const Row&) { pump.DoEvents(); },
            [&failedFileNumber](const Row& failed) { failedFileNumber = failed.fileNumber; }) {}
};

// A prompt that drains the writes before it asks, so that a message box never comes before the
// rows of the registrations walked before it are written (or their failure is reported).
class DrainingPrompt : public Prompt {
 public:
  DrainingPrompt(Prompt& prompt, WriteBehind& writes) : prompt_(prompt), writes_(writes) {}
  Answer Ask(const MessageBoxSpec& box) override {
    writes_.Drain();
    return prompt_.Ask(box);
  }

 private:
  Prompt& prompt_;
  WriteBehind& writes_;
};

}  // namespace pylorak
