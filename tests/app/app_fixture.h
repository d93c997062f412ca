// A window program for one Qt test: a Program at 96 dots per inch over a settings file in a
// temporary folder, whose message boxes are recorded and answered from a script (or with their
// default button), and whose end is recorded instead of quitting the test.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <deque>
#include <vector>

#include "app/program.h"
#include "ports/default_answer.h"
#include "support/temp_dir.h"

namespace pylorak {

struct AppFixture {
  TempDir dir{"pylorak-app"};
  Program program{96.0};
  std::vector<MessageBoxSpec> boxes;
  std::deque<Answer> answers;
  bool ended = false;

  AppFixture() {
    program.quit = [this] { ended = true; };
    program.Ports().showBox = [this](const MessageBoxSpec& box, QWidget*) {
      boxes.push_back(box);
      if (answers.empty()) return DefaultAnswer(box);
      const Answer a = answers.front();
      answers.pop_front();
      return a;
    };
  }
  std::string Ini() const { return (dir / "pylorak.ini").string(); }
  void Start(bool anotherInstance = false) { program.Start({anotherInstance, "pylorak", Ini()}); }
  FormWindow* Form(const char* name) { return program.Host().Loaded(name); }
  QString Text(const char* form, const char* control) {
    program.Ports().Flush();
    FormWindow* w = Form(form);
    return w == nullptr ? QString() : w->findChild<QLabel*>(control)->text();
  }
  // Lets a command on the worker thread run to its end.
  bool WaitIdle() {
    const bool idle = QTest::qWaitFor([this] { return !program.Busy(); }, 60000);
    program.Ports().Flush();
    return idle;
  }
};

}  // namespace pylorak
