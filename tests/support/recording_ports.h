// Ports for tests: every call is recorded in order as one line of text, message boxes are kept
// whole and answered from a script (or with their default button when the script is empty), and
// the visible state of each form is tracked so IsVisible answers as a window would.
//
// Lines: "Show frm", "Hide frm", "Unload frm", "Title frm=text", "Caption frm.ctl=text",
// "Frame frm.fra=1|0", "Progress frm=57.3", "Refresh frm", "Ask title", "DoEvents".
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ports/default_answer.h"
#include "ports/ports.h"

namespace pylorak {

class RecordingPorts : public StatusWindow, public Prompt, public Pump {
 public:
  // StatusWindow
  void Show(std::string_view form) override;
  void Hide(std::string_view form) override;
  void Unload(std::string_view form) override;
  bool IsVisible(std::string_view form) const override;
  void SetTitle(std::string_view form, std::string_view text) override;
  void SetCaption(std::string_view form, std::string_view control, std::string_view text) override;
  void SetFrameVisible(std::string_view form, std::string_view frame, bool visible) override;
  void SetProgress(std::string_view form, float percent) override;
  void Refresh(std::string_view form) override;
  // Prompt
  Answer Ask(const MessageBoxSpec& box) override;
  // Pump
  void DoEvents() override;

  // Answers for the next message boxes, in order.
  void Script(std::vector<Answer> answers) {
    answers_.insert(answers_.end(), answers.begin(), answers.end());
  }

  // The last caption set on form.control ("" if none).
  std::string Caption(const std::string& form, const std::string& control) const;

  std::vector<std::string> calls;
  std::vector<MessageBoxSpec> boxes;

 private:
  std::deque<Answer> answers_;
  std::set<std::string, std::less<>> visible_;
  std::map<std::string, std::string, std::less<>> captions_;
};

}  // namespace pylorak
