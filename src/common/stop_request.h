// Ending a run early on a request from outside (Ctrl-C, SIGINT, SIGTERM; on Windows the
// console's control events), which platform::CatchStopRequests records. The work calls
// StopPoint at its safe points: before each stage of a run and at the progress updates of its
// loops over lines and rows, where no transaction is open and every row before is committed.
// There a request throws RunStopped, which the procedures' failure paths handle as they handle
// any failure: the open transaction is rolled back, the databases are closed with the rows
// committed before, the temporary files are removed. The command then says "Stopped by the
// user" (Commands), and the command line exits with 128 + the signal's number.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace pylorak {

inline constexpr std::string_view kStoppedByUser = "Stopped by the user";

class RunStopped : public std::runtime_error {
 public:
  explicit RunStopped(int signal) : std::runtime_error(std::string(kStoppedByUser)), signal_(signal) {}
  int Signal() const { return signal_; }

 private:
  int signal_;
};

// Throws RunStopped when a stop has been requested.
inline void StopPoint() {
  if (const int signal = platform::StopRequest(); signal != 0) throw RunStopped(signal);
}

}  // namespace pylorak
