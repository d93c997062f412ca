// One window of the program built from its FormSpec: frames, labels, buttons and the progress bar
// at their designed places (twips converted at the screen's dots per inch), each control with its
// name as objectName. The window owns its controls (Qt parent-child).
#pragma once

#include <QMainWindow>
#include <QPushButton>
#include <functional>

#include "app/form_specs.h"

class QLabel;
class QProgressBar;
class QGroupBox;

namespace pylorak {

int TwipsToPixels(int twips, double dotsPerInch);

// A push button whose caption wraps onto several lines, as the designed buttons do; text() is
// the caption as designed.
class WrapButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class FormWindow : public QMainWindow {
 public:
  FormWindow(const FormSpec& spec, double dotsPerInch, QWidget* parent = nullptr);

  const FormSpec& Spec() const { return spec_; }
  double DotsPerInch() const { return dpi_; }

  QWidget* Control(std::string_view name) const;
  QLabel* Label(std::string_view name) const;
  QGroupBox* Frame(std::string_view name) const;
  QPushButton* Button(std::string_view name) const;
  QProgressBar* Bar(std::string_view name) const;

  // Places the window in the middle of its screen.
  void Centre();

  // Asked when the user closes the window from its title bar; returns whether it may close.
  std::function<bool()> onCloseRequest;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // In a window with a default button, Enter presses the focused button, else the default one;
  // Escape closes where the window allows it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const FormSpec& spec_;
  double dpi_;
};

}  // namespace pylorak
