/*
 * Turns the calls meant for windows into text on err_ and answers message boxes from the options
 * or a typed reply. Captions of the status window are read back into step, record count and step
 * total, and SetProgress draws from them, so a caption has to arrive before the progress call that
 * should show it. Line takes the live progress line away, writes its message and draws the
 * progress again beneath. Shown windows and certain captions also start timing stages, which
 * Finish closes and prints.
 */
#include "cli/terminal_ports.h"

#include <cctype>
#include <cmath>

#include "common/formats.h"
#include "common/stop_request.h"
#include "platform/platform.h"
#include "ports/default_answer.h"
#include "ports/window_names.h"

namespace pylorak {
namespace {

// Drops carriage returns and indents what follows a line feed, so "a\r\nb" becomes "a", a new
// line, four spaces and "b".
std::string OneLine(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    out += text[i] == '\n' ? std::string("\n    ") : std::string(1, text[i]);
  }
  return out;
}

std::string ButtonsText(const MessageBoxSpec& box) {
  std::string out;
  for (int i = 1; i <= ButtonCount(box.buttons); ++i) {
    if (i > 1) out += "/";
    out += AnswerName(ButtonAnswer(box.buttons, i));
  }
  return out;
}

// Undoes the grouping of a formatted count: "1,234" gives 1234, and a text without digits gives 0.
long long DigitsOf(std::string_view text) {
  long long n = 0;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) n = n * 10 + (c - '0');
  return n;
}

// Rounds to the nearest second and never carries into hours: 125.6 gives 2:06 and 3725 gives
// 62:05.
std::string MinutesSeconds(double seconds) {
  const long long s = static_cast<long long>(seconds + 0.5);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld", s / 60, s % 60);
  return buffer;
}

}  // namespace

TerminalPorts::TerminalPorts(TerminalOptions options, std::FILE* err, std::FILE* in)
    : options_(options), err_(err), in_(in) {}

// The escape sequence returns to the first column and clears the line. Carriage returns in the
// text are dropped because they would send the cursor back over it.
void TerminalPorts::Line(const std::string& text) {
  if (progressShown_ && options_.liveLine) std::fputs("\r\x1b[K", err_);
  std::string plain;
  for (char c : text)
    if (c != '\r') plain += c;
  std::fprintf(err_, "%s\n", plain.c_str());
  if (progressShown_ && options_.liveLine) DrawProgress(true);
  std::fflush(err_);
}

// A length of zero marks a stage as still running. Starting a stage closes the one before, so only
// the last can be open.
void TerminalPorts::StartStage(std::string name) {
  const auto now = Clock::now();
  if (!stages_.empty() && stages_.back().length == Clock::duration{})
    stages_.back().length = now - stages_.back().start;
  stages_.push_back({std::move(name), now, {}});
}

void TerminalPorts::Show(std::string_view form) {
  // Only a change from hidden to shown starts a stage; showing a visible window again must not
  // split its time.
  if (!visible_[std::string(form)]) {
    if (form == new_registration_databases_window::kForm) StartStage("create registration databases");
    if (form == new_tower_databases_window::kForm) StartStage("create tower site databases");
    if (form == kStatusForm) StartStage("run");
  }
  visible_[std::string(form)] = true;
}

void TerminalPorts::Hide(std::string_view form) {
  auto it = visible_.find(form);
  if (it != visible_.end() && it->second) {
    // Hiding any visible window closes the running stage, so time until the next stage starts is
    // counted in none.
    it->second = false;
    if (!stages_.empty() && stages_.back().length == Clock::duration{})
      stages_.back().length = Clock::now() - stages_.back().start;
    if (form == kStatusForm && progressShown_) {
      if (options_.liveLine) std::fputc('\n', err_);  // the last progress line stays
      progressShown_ = false;
    }
  }
}

void TerminalPorts::Unload(std::string_view form) {
  Hide(form);
  // Hide keeps the step texts; only unloading clears them, so a later run does not begin with the
  // old step in its progress line.
  if (form == kStatusForm) {
    step_.clear();
    stepTotal_.clear();
  }
}

bool TerminalPorts::IsVisible(std::string_view form) const {
  auto it = visible_.find(form);
  return it != visible_.end() && it->second;
}

void TerminalPorts::SetTitle(std::string_view form, std::string_view text) {
  if (form == kStatusForm && !text.empty()) Line(std::string(text));
}

void TerminalPorts::SetCaption(std::string_view form, std::string_view control, std::string_view text) {
  if (form == file_locations_window::kForm) return;  // the dialog has no place on the command line
  if (form == kStatusForm) {
    if (control == status_window::kStepCurrent) {
      step_ = std::string(text);
      while (!step_.empty() && step_.front() == ' ') step_.erase(step_.begin());
      StartStage("step " + step_);
      stepStart_ = Clock::now();
    } else if (control == status_window::kStepTotal) {
      stepTotal_ = std::string(text);
    } else if (control == status_window::kRecordCount) {
      if (text.empty()) {  // a new step or table walk starts
        records_ = 0;
        percent_ = 0;
        // No percentage from 0 up has the decile -1, so the first progress of a new walk is
        // printed even if it falls in the same tenth as the last.
        lastDecile_ = -1;
        stepStart_ = Clock::now();
      } else {
        records_ = DigitsOf(text);
      }
    } else if (control == status_window::kStatus && !text.empty()) {
      // The last import step is followed, within the same step number, by the owner and site
      // build and the compaction: each gets a timing stage of its own.
      if (text.starts_with("FINISHED processing 'SC'")) StartStage("owner and site build");
      // These stages depend on how the status text begins; if that wording changes, their time
      // falls to the stage before.
      if (text.starts_with("Compacting")) StartStage("compaction");
      Line(std::string(text));
    }
    return;
  }
  // The second test looks at the control alone, so each window not handled above that has a
  // control of that name gets a "Creating" line.
  if (form == kMainForm && control == main_window::kStatus && !text.empty()) {
    Line(std::string(text));
  } else if (control == new_registration_databases_window::kDataBaseName && !text.empty()) {
    Line("Creating " + std::string(text));
  }
}

void TerminalPorts::SetFrameVisible(std::string_view, std::string_view, bool) {}

void TerminalPorts::SetProgress(std::string_view form, float percent) {
  if (form != kStatusForm) return;
  percent_ = percent;
  // Nothing is drawn at 0 percent with no records, which keeps the reset at the start of a step
  // from showing an empty line.
  if (percent > 0 || records_ > 0) {
    progressShown_ = true;
    DrawProgress(false);
  }
}

void TerminalPorts::Refresh(std::string_view) {}

void TerminalPorts::DrawProgress(bool force) {
  const auto now = Clock::now();
  if (options_.liveLine) {
    // At most ten redraws a second, but 100 percent is drawn regardless so the line does not stop
    // short of it.
    if (!force && now - lastDraw_ < std::chrono::milliseconds(100) && percent_ < 100) return;
  } else {
    const int decile = static_cast<int>(percent_ / 10);
    // Without a live line, one line is printed per tenth: 31 and 39.9 percent both give 3, and 40
    // gives 4 and a new line.
    if (!force && decile == lastDecile_) return;
    lastDecile_ = decile;
  }
  lastDraw_ = now;
  const double elapsed = std::chrono::duration<double>(now - stepStart_).count();
  std::string text;
  if (!step_.empty()) text += "[step " + step_ + (stepTotal_.empty() ? "" : "/" + stepTotal_) + "] ";
  text += FormatCount(records_) + " records " + FormatPercent(percent_) + "%";
  // Below a twentieth of a second the rate would be meaningless, and at zero a division by zero.
  if (elapsed > 0.05) {
    text += "  " + FormatCount(static_cast<long long>(records_ / elapsed)) + " rec/s";
    // Time left assumes a steady pace: 30 seconds at 25 percent gives 30 * 75 / 25 = 90, shown as
    // 1:30.
    if (percent_ >= 1 && percent_ < 100)  // a first sliver gives no usable estimate
      text += "  " + MinutesSeconds(elapsed * (100 - percent_) / percent_) + " left";
  }
  if (options_.liveLine) {
    // Clears the line first, since a shorter text would leave the end of the old one standing.
    std::fprintf(err_, "\r\x1b[K%s", text.c_str());
  } else {
    std::fprintf(err_, "%s\n", text.c_str());
  }
  std::fflush(err_);
}

// Prints the box and then the answer taken, so the output records both even when nobody was asked.
// Boxes other than Yes/No get their default answer whatever the options are.
Answer TerminalPorts::Ask(const MessageBoxSpec& box) {
  const Answer fallback = DefaultAnswer(box);
  std::string where = box.detail.empty() ? std::string() : "  (" + box.detail + ")";
  Line(box.title + ": " + OneLine(box.text) + where + "  [" + ButtonsText(box) + ", default " +
       AnswerName(fallback) + "]");
  Answer answer = fallback;
  // Tested before interactive, so --yes also spares the question on a terminal.
  if (box.buttons == Buttons::YesNo && options_.assumeYes) {
    answer = Answer::Yes;
  } else if (box.buttons == Buttons::YesNo && options_.interactive) {
    std::fprintf(err_, "Yes or No? ");
    std::fflush(err_);
    char buffer[64];
    // The wait that a stop request can end applies to standard input only; another stream given to
    // the constructor is read directly.
    const bool ready = in_ != stdin || platform::WaitForStdinUnlessStopped();
    if (ready && std::fgets(buffer, sizeof buffer, in_) != nullptr) {
      // Only the first character counts, in either case. An empty line, another letter or the end
      // of input leaves the default.
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(buffer[0])));
      if (c == 'y') answer = Answer::Yes;
      if (c == 'n') answer = Answer::No;
    }
    // Checked after the reply, so a stop request wins even over a typed "y".
    if (platform::StopRequest() != 0) {
      std::fputc('\n', err_);
      throw RunStopped(platform::StopRequest());  // Ctrl-C at the question: nothing was done
    }
  }
  std::fprintf(err_, "  -> %s\n", AnswerName(answer));
  std::fflush(err_);
  return answer;
}

void TerminalPorts::Finish(bool printTimings) {
  if (progressShown_ && options_.liveLine) std::fputc('\n', err_);
  progressShown_ = false;
  if (!printTimings) return;
  const auto now = Clock::now();
  double total = 0;
  for (Stage& stage : stages_) {
    // Closes the stage still running at the end. The total is the sum of the stages, so it leaves
    // out time that fell between them.
    if (stage.length == Clock::duration{}) stage.length = now - stage.start;
    const double seconds = std::chrono::duration<double>(stage.length).count();
    total += seconds;
    std::fprintf(err_, "timing: %-32s %10.3f s\n", stage.name.c_str(), seconds);
  }
  std::fprintf(err_, "timing: %-32s %10.3f s\n", "total", total);
  std::fflush(err_);
}

}  // namespace pylorak
