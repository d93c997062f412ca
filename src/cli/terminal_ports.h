// The ports of the command line. Message boxes are printed to standard error and answered with
// their default button, or Yes for a Yes/No question when --yes was given, or by the user when a
// Yes/No question is asked on a terminal. The status windows become progress output on standard
// error: on a terminal one line updated in place (step, records, percent, rate, time left),
// otherwise plain lines. With timings on, the wall time of each stage is kept for the end.
//
// Owns nothing but its own state; the streams it writes to must outlive it.
#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ports/ports.h"

namespace pylorak {

struct TerminalOptions {
  bool assumeYes = false;    // --yes: Yes/No questions are answered Yes
  bool interactive = false;  // standard input and error are a terminal: ask the user
  bool liveLine = false;     // standard error is a terminal: one progress line updated in place
};

class TerminalPorts : public StatusWindow, public Prompt, public Pump {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TerminalPorts(TerminalOptions options, std::FILE* err = stderr, std::FILE* in = stdin);

  void Show(std::string_view form) override;
  void Hide(std::string_view form) override;
  void Unload(std::string_view form) override;
  bool IsVisible(std::string_view form) const override;
  void SetTitle(std::string_view form, std::string_view text) override;
  void SetCaption(std::string_view form, std::string_view control, std::string_view text) override;
  void SetFrameVisible(std::string_view form, std::string_view frame, bool visible) override;
  void SetProgress(std::string_view form, float percent) override;
  void Refresh(std::string_view form) override;
  Answer Ask(const MessageBoxSpec& box) override;
  void DoEvents() override {}

  // Ends the progress line; prints the stage times when asked to.
  void Finish(bool printTimings);

 private:
  void Line(const std::string& text);  // a line of its own, above the progress line
  void DrawProgress(bool force);
  void StartStage(std::string name);

  TerminalOptions options_;
  std::FILE* err_;
  std::FILE* in_;
  std::map<std::string, bool, std::less<>> visible_;
  std::string step_, stepTotal_;
  long long records_ = 0;
  float percent_ = 0;
  int lastDecile_ = -1;
  bool progressShown_ = false;
  Clock::time_point stepStart_ = Clock::now();
  Clock::time_point lastDraw_{};
  struct Stage {
    std::string name;
    Clock::time_point start;
    Clock::duration length{};
  };
  std::vector<Stage> stages_;
};

}  // namespace pylorak
