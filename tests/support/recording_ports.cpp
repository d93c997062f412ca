/*
 * Calls that act on a form, a box or the pump append their line to the log before they touch any
 * state, so the log keeps the order even where nothing changes. Show, Hide and Unload also
 * maintain the set that IsVisible reads, SetCaption feeds Caption, and Ask draws on the queue that
 * Script fills.
 */
#include "support/recording_ports.h"

#include <cstdio>

namespace pylorak {

void RecordingPorts::Show(std::string_view form) {
  calls.push_back("Show " + std::string(form));
  // Showing a form twice keeps one entry, so a single Hide or Unload is enough to make it
  // invisible.
  visible_.emplace(form);
}

void RecordingPorts::Hide(std::string_view form) {
  calls.push_back("Hide " + std::string(form));
  if (auto it = visible_.find(form); it != visible_.end()) visible_.erase(it);
}

void RecordingPorts::Unload(std::string_view form) {
  calls.push_back("Unload " + std::string(form));
  if (auto it = visible_.find(form); it != visible_.end()) visible_.erase(it);
}

bool RecordingPorts::IsVisible(std::string_view form) const { return visible_.count(form) != 0; }

void RecordingPorts::SetTitle(std::string_view form, std::string_view text) {
  calls.push_back("Title " + std::string(form) + "=" + std::string(text));
}

void RecordingPorts::SetCaption(std::string_view form, std::string_view control, std::string_view text) {
  const std::string name = std::string(form) + "." + std::string(control);
  calls.push_back("Caption " + name + "=" + std::string(text));
  // The log keeps both of two captions set on one control; the map keeps the later one.
  captions_[name] = std::string(text);
}

void RecordingPorts::SetFrameVisible(std::string_view form, std::string_view frame, bool visible) {
  calls.push_back("Frame " + std::string(form) + "." + std::string(frame) + (visible ? "=1" : "=0"));
}

void RecordingPorts::SetProgress(std::string_view form, float percent) {
  char text[32];
  // One decimal keeps the lines comparable: 57.34 is logged as 57.3.
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(percent));
  calls.push_back("Progress " + std::string(form) + "=" + text);
}

void RecordingPorts::Refresh(std::string_view form) { calls.push_back("Refresh " + std::string(form)); }

Answer RecordingPorts::Ask(const MessageBoxSpec& box) {
  calls.push_back("Ask " + box.title);
  boxes.push_back(box);
  // With one scripted answer, the first box takes it and the second gets its default.
  if (answers_.empty()) return DefaultAnswer(box);
  const Answer a = answers_.front();
  answers_.pop_front();
  return a;
}

void RecordingPorts::DoEvents() { calls.push_back("DoEvents"); }

std::string RecordingPorts::Caption(const std::string& form, const std::string& control) const {
  const auto it = captions_.find(form + "." + control);
  return it == captions_.end() ? std::string() : it->second;
}

}  // namespace pylorak
