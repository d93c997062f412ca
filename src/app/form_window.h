// One window of the program built from its WindowLayout: frames, labels, buttons and the progress bar
// at their designed places (twips converted at the screen's dots per inch), each control with its
// name as objectName. The window owns its controls (Qt parent-child).
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <functional>

#include "app/window_layouts.h"

class QProgressBar;
class QGroupBox;

namespace pylorak {

int TwipsToPixels(int twips, double dotsPerInch);

// The contrast ratio of two colours, 1 (the same) to 21 (black on white), by their relative
// luminance.
double ContrastRatio(const QColor& a, const QColor& b);

// A designed text colour as drawn on `background`: the colour itself, unless a dark palette makes
// it hard to read; then the same hue lightened until it reads well.
QColor ReadableOn(const QColor& designed, const QColor& background);

// A push button whose caption wraps onto several lines, as the designed buttons do; text() is
// the caption as designed.
class WrapButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A label of a designed window. Its text never hides without a trace where the font is wider than
// the designed label: a one-line value shrinks its font a little, then ends in "…"; a path shows
// its end ("…" first); a wrapped text also breaks inside a word too long for a line. Where any of
// the text cannot show, and always for a path, the whole text is the label's tool tip.
// text() is always the whole text.
class FormLabel : public QLabel {
 public:
  FormLabel(const QString& text, bool showsPath, QWidget* parent);

  // The text and font as drawn.
  QString ShownText() const;
  QFont ShownFont() const;
  // The tool tip it shows: the whole text where it is cut or a path, else empty.
  QString TipText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Fit {
    QFont font;
    QString text;
    bool whole = true;  // all of the text shows
  };
  Fit Fitted() const;

  bool showsPath_;
};

class FormWindow : public QMainWindow {
 public:
  FormWindow(const WindowLayout& layout, double dotsPerInch, QWidget* parent = nullptr);

  // The layout it was built from (not QWidget::layout(), which this window does not use).
  const WindowLayout& Layout() const { return layout_; }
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
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // In a window with a default button, Enter presses the focused button, else the default one;
  // Escape closes where the window allows it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The designed colours, made readable on the palette in use; again when the palette changes.
  void ApplyColours();

  const WindowLayout& layout_;
  double dpi_;
  bool applyingColours_ = false;
};

}  // namespace pylorak
