/*
 * Carries the commands' window changes and questions from the worker thread to the UI thread.
 * Captions, titles, frame visibility and progress are queued under mutex_ and applied in batches
 * by a timer, so the worker does not wait for drawing. Showing, hiding, unloading, visibility
 * queries and message boxes instead block the worker until the UI thread has run them, after the
 * queued changes. Calls made on the UI thread itself flush the queue and act directly. The object
 * must live on the UI thread, because its thread() decides which path a call takes.
 */
#include "app/qt_ports.h"

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>
#include <cassert>
#include <cmath>

#include "app/window_layouts.h"
#include "ports/window_names.h"

namespace pylorak {
namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// How often the worker's queued changes reach the windows: ten times a second is smooth for a
// progress bar and leaves the cores to the work.
constexpr int kRepaintMs = 100;

// The work names windows and controls by the constants of ports/window_names.h, which a test
// checks against the layouts: a name that is in no layout is a programming error, stopped in a
// debug build. A release build leaves such a call without effect.
[[maybe_unused]] bool KnownForm(std::string_view form) { return FindWindowLayout(form) != nullptr; }

}  // namespace

Answer RunMessageBox(const MessageBoxSpec& box, QWidget* parent) {
  QMessageBox m(parent);
  m.setWindowTitle(Q(box.title));
  m.setText(Q(box.text).replace("\r\n", "\n"));
  switch (box.icon) {
    case Icon::None: m.setIcon(QMessageBox::NoIcon); break;
    case Icon::Critical: m.setIcon(QMessageBox::Critical); break;
    case Icon::Exclamation: m.setIcon(QMessageBox::Warning); break;
    case Icon::Information: m.setIcon(QMessageBox::Information); break;
  }
  // Kept in the order added, because defaultButton counts from 1 in this order and the last entry
  // serves as the escape answer.
  std::vector<std::pair<QAbstractButton*, Answer>> buttons;
  auto add = [&](QMessageBox::StandardButton b, Answer a) { buttons.emplace_back(m.addButton(b), a); };
  switch (box.buttons) {
    case Buttons::OK: add(QMessageBox::Ok, Answer::OK); break;
    case Buttons::YesNo:
      add(QMessageBox::Yes, Answer::Yes);
      add(QMessageBox::No, Answer::No);
      break;
    case Buttons::YesNoCancel:
      add(QMessageBox::Yes, Answer::Yes);
      add(QMessageBox::No, Answer::No);
      add(QMessageBox::Cancel, Answer::Cancel);
      break;
  }
  // With YesNoCancel and defaultButton 3 the index is 2, Cancel. Zero or a number past the last
  // button falls back to the first.
  const std::size_t index =
      box.defaultButton >= 1 && static_cast<std::size_t>(box.defaultButton) <= buttons.size()
          ? box.defaultButton - 1
          : 0;
  m.setDefaultButton(static_cast<QPushButton*>(buttons[index].first));
  // Escape or closing the box thus gives OK, No or Cancel, according to the set of buttons.
  m.setEscapeButton(buttons.back().first);
  m.exec();
  for (const auto& [button, answer] : buttons)
    if (m.clickedButton() == button) return answer;
  return buttons.back().second;
}

QtPorts::QtPorts(FormHost& host, QObject* parent) : QObject(parent), host_(host) {
  showBox = [](const MessageBoxSpec& box, QWidget* p) { return RunMessageBox(box, p); };
  timer_.setInterval(kRepaintMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Flush(); });
  timer_.start();
}

bool QtPorts::OnUiThread() const { return QThread::currentThread() == thread(); }

// Runs f on the UI thread and hands back its result. The lambdas may capture the caller's locals
// by reference because the worker waits until f has returned. That wait needs the UI thread to
// keep serving events: joining the worker without doing so would deadlock, hence the loop in
// Program::WaitForCommand. The caller must not hold mutex_, which Flush locks.
template <class F>
auto QtPorts::OnUi(F f) const {
  using R = decltype(f());
  auto* self = const_cast<QtPorts*>(this);
  // A blocking queued call to the thread's own object would deadlock, so the UI thread calls f
  // directly.
  if (OnUiThread()) {
    self->Flush();
    return f();
  }
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(
        self,
        [self, &f] {
          self->Flush();
          f();
        },
        Qt::BlockingQueuedConnection);
  } else {
    R result{};
    QMetaObject::invokeMethod(
        self,
        [self, &f, &result] {
          self->Flush();
          result = f();
        },
        Qt::BlockingQueuedConnection);
    return result;
  }
}

// Keeps one pending change per key, the newest: progress of 10, 11 and 12 between two flushes
// reaches the bar as 12 alone. The key must therefore differ for each property, as a frame's
// caption and its "#visible" do.
void QtPorts::Queue(Change change, const std::string& key) {
  if (OnUiThread()) {
    // Older worker changes go first, or a later flush would overwrite this newer one.
    Flush();
    Apply(change);
    return;
  }
  change.fromWorker = true;
  std::lock_guard lock(mutex_);
  if (const auto it = pendingIndex_.find(key); it != pendingIndex_.end()) {
    // The new value takes the old one's place in the queue, so changes with different keys may be
    // applied in another order than they were made.
    pending_[it->second] = std::move(change);
  } else {
    pendingIndex_[key] = pending_.size();
    pending_.push_back(std::move(change));
  }
}

// Must run on the UI thread, as it touches widgets. The timer calls it, and so do the direct calls
// and the end of a command.
void QtPorts::Flush() {
  std::vector<Change> changes;
  std::vector<std::string> dirty;
  {
    // The list and its index are emptied together, since the index holds positions in the list.
    // Applying happens after the lock is released: loading a window can run a load hook that calls
    // these ports and locks mutex_ again.
    std::lock_guard lock(mutex_);
    changes.swap(pending_);
    pendingIndex_.clear();
    dirty.swap(dirtyForms_);
  }
  for (const Change& c : changes) {
    Apply(c);
    dirty.push_back(c.form);
  }
  for (const std::string& form : dirty)
    if (FormWindow* w = host_.Loaded(form)) w->update();
}

void QtPorts::Apply(const Change& c) {
  FormWindow* w = host_.Loaded(c.form);
  if (w == nullptr) {
    // Referring to a control loads its window. The file-location dialog is loaded only by the
    // UI thread: its load event reads the settings, which a run must not see change under it.
    if (c.form == file_locations_window::kForm && c.fromWorker) return;
    w = host_.Load(c.form);
    assert(w != nullptr && "no window of this name");
    if (w == nullptr) return;
  }
  switch (c.kind) {
    case Change::Title: w->setWindowTitle(Q(c.text)); break;
    case Change::Caption:
      // A name is looked up as a label, then a button, then a frame, and the first match takes the
      // text.
      if (QLabel* label = w->Label(c.control))
        label->setText(Q(c.text));
      else if (QAbstractButton* button = w->Button(c.control))
        button->setText(Q(c.text));
      else if (QGroupBox* frame = w->Frame(c.control))
        frame->setTitle(Q(c.text));
      else
        assert(false && "no control of this name on the window");
      break;
    case Change::Frame:
      if (QGroupBox* frame = w->Frame(c.control))
        frame->setVisible(c.visible);
      else
        assert(false && "no frame of this name on the window");
      break;
    case Change::Progress:
      if (QProgressBar* bar = w->Bar(c.control))
        bar->setValue(static_cast<int>(std::lround(std::clamp(c.percent, 0.0f, 100.0f))));
      else
        assert(false && "the window has no progress bar");
      break;
  }
}

void QtPorts::Show(std::string_view form) {
  assert(KnownForm(form));
  const std::string name(form);
  OnUi([&] {
    if (FormWindow* w = host_.Load(name)) {
      w->show();
      if (QGuiApplication::platformName() != "offscreen") w->raise();
    }
  });
}

void QtPorts::Hide(std::string_view form) {
  assert(KnownForm(form));
  const std::string name(form);
  OnUi([&] {
    if (FormWindow* w = host_.Loaded(name)) w->hide();
  });
}

void QtPorts::Unload(std::string_view form) {
  assert(KnownForm(form));
  const std::string name(form);
  OnUi([&] { host_.Unload(name); });
}

// A window that is not loaded counts as hidden; asking does not load it.
bool QtPorts::IsVisible(std::string_view form) const {
  assert(KnownForm(form));
  const std::string name(form);
  return OnUi([&] {
    FormWindow* w = host_.Loaded(name);
    return w != nullptr && w->isVisible();
  });
}

void QtPorts::SetTitle(std::string_view form, std::string_view text) {
  assert(KnownForm(form));
  Change c{Change::Title, std::string(form), "", std::string(text)};
  Queue(std::move(c), std::string(form) + "#title");
}

void QtPorts::SetCaption(std::string_view form, std::string_view control, std::string_view text) {
  assert(KnownForm(form));
  Change c{Change::Caption, std::string(form), std::string(control), std::string(text)};
  Queue(std::move(c), std::string(form) + "." + std::string(control));
}

void QtPorts::SetFrameVisible(std::string_view form, std::string_view frame, bool visible) {
  assert(KnownForm(form));
  Change c{Change::Frame, std::string(form), std::string(frame), ""};
  c.visible = visible;
  Queue(std::move(c), std::string(form) + "." + std::string(frame) + "#visible");
}

void QtPorts::SetProgress(std::string_view form, float percent) {
  assert(KnownForm(form));
  Change c{Change::Progress, std::string(form), std::string(status_window::kProgressBar), ""};
  c.percent = percent;
  Queue(std::move(c), std::string(form) + "#bar");
}

// On the UI thread the window is painted before the call returns. From the worker it is merely
// marked, and the next flush requests the repaint.
void QtPorts::Refresh(std::string_view form) {
  assert(KnownForm(form));
  if (OnUiThread()) {
    Flush();
    if (FormWindow* w = host_.Loaded(form)) w->repaint();
    return;
  }
  std::lock_guard lock(mutex_);
  dirtyForms_.emplace_back(form);
}

// A worker stays blocked here until the box is answered. showBox is looked up at each call, so a
// replacement such as the one for --run answers instead of a real box.
Answer QtPorts::Ask(const MessageBoxSpec& box) {
  return OnUi([&] {
    QWidget* parent = host_.Loaded(kMainForm);
    return showBox(box, parent);
  });
}

}  // namespace pylorak
