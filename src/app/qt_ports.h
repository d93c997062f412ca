// The ports in the window program. The work runs on a worker thread; these calls may come from
// it or from the UI thread. Captions, titles, frames and the bar set from the worker are queued,
// the latest value of each control kept, and applied on the UI thread by a timer that repaints
// (so long loops cost no round trip per record). Showing, hiding, unloading, the visibility test
// and message boxes run on the UI thread while the worker waits, after every queued change, so
// the order the work gave is the order the user sees. DoEvents does nothing: the UI thread is
// never blocked by the work.
//
// Owned by the program; the FormHost must outlive it.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/form_host.h"
#include "ports/ports.h"

namespace pylorak {

class QtPorts : public QObject, public StatusWindow, public Prompt, public Pump {
 public:
  explicit QtPorts(FormHost& host, QObject* parent = nullptr);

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

  // Applies every queued change now (UI thread).
  void Flush();

  // Shows a message box on the UI thread; replaceable so tests can answer boxes.
  std::function<Answer(const MessageBoxSpec&, QWidget* parent)> showBox;

  FormHost& Host() { return host_; }

 private:
  struct Change {
    enum Kind { Title, Caption, Frame, Progress } kind;
    std::string form, control, text;
    bool visible = false;
    float percent = 0;
    bool fromWorker = false;
  };
  bool OnUiThread() const;
  void Queue(Change change, const std::string& key);
  void Apply(const Change& change);
  template <class F>
  auto OnUi(F f) const;

  FormHost& host_;
  QTimer timer_;
  mutable std::mutex mutex_;
  std::vector<Change> pending_;
  std::map<std::string, std::size_t> pendingIndex_;  // key -> position in pending_
  std::vector<std::string> dirtyForms_;
};

// Converts a box to a QMessageBox and runs it: icon, buttons, default button; Escape or closing
// the box gives No for Yes/No and Cancel for Yes/No/Cancel.
Answer RunMessageBox(const MessageBoxSpec& box, QWidget* parent);

}  // namespace pylorak
