/*
 * Builds fixed-size windows from layout descriptions, and draws their labels and buttons so that
 * long texts still fit. The constructor creates the controls in layout order and gives each its
 * name as object name, which is how every later lookup finds it. Text colours are applied once all
 * controls exist and again whenever the palette changes, lightened on dark backgrounds. What a
 * label paints and what its tooltip says come from one calculation, so they always agree. Enter,
 * Escape and closing follow the layout and a callback that can refuse the close.
 */
#include "app/form_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextOption>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace pylorak {
namespace {

// Default yields an invalid colour; ApplyColours skips such controls before it gets here.
QColor ColourOf(ControlColour c) {
  switch (c) {
    case ControlColour::Blue: return QColor(0, 0, 255);
    case ControlColour::Red: return QColor(255, 0, 0);
    case ControlColour::Default: break;
  }
  return {};
}

// The length is passed along because a string_view need not end in a null character.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Relative luminance of a colour, as accessibility guidelines measure it.
double Luminance(const QColor& c) {
  // Turns an sRGB channel of 0 to 255 into linear light of 0 to 1. The weights below add up to 1,
  // so black gives 0 and white gives 1.
  const auto channel = [](int value) {
    const double v = value / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The smallest font a one-line value shrinks to, in points.
constexpr double kSmallestPoints = 6.0;

}  // namespace

// The order of the arguments does not matter. Equal colours give 1, black and white give 1.05 /
// 0.05 = 21.
double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Returns the designed colour unchanged on light backgrounds, whatever its contrast, and on dark
// ones if it can be read there. Otherwise it returns the first of 20 steps towards white that can
// be read.
QColor ReadableOn(const QColor& designed, const QColor& background) {
  constexpr double kReadable = 4.5;  // the contrast normal text needs
  if (background.lightnessF() >= 0.5 || ContrastRatio(designed, background) >= kReadable) return designed;
  // A dark palette: the same hue, mixed with white until it reads well.
  for (int step = 1; step <= 20; ++step) {
    // Step 10 is halfway: blue (0, 0, 255) becomes (128, 128, 255). Step 20 is pure white.
    const double t = step / 20.0;
    const auto mix = [t](int channel) {
      return static_cast<int>(std::lround(channel + (255 - channel) * t));
    };
    const QColor mixed(mix(designed.red()), mix(designed.green()), mix(designed.blue()));
    if (ContrastRatio(mixed, background) >= kReadable) return mixed;
  }
  // Reached when even white stays below the limit, as on a strong green whose lightness is just
  // under one half.
  return QColor(255, 255, 255);
}

FormLabel::FormLabel(const QString& text, bool showsPath, QWidget* parent)
    : QLabel(text, parent), showsPath_(showsPath) {}

// Works out which text and font to draw in the present space, without changing the label. Wrapped
// text is only checked, a path is cut at its start, and other text first shrinks and is then cut
// at its end if it has one line. "whole" says whether the full text is visible.
FormLabel::Fit FormLabel::Fitted() const {
  const QRect room = contentsRect();
  Fit fit{font(), text(), true};
  if (fit.text.isEmpty() || room.width() <= 0) return fit;
  if (wordWrap()) {
    // The height is practically unlimited, so the wrapped text shows its true size. A single word
    // wider than the label makes the rectangle wider than the room.
    const QRect needed = QFontMetrics(fit.font).boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                             int(alignment()) | Qt::TextWordWrap, fit.text);
    fit.whole = needed.width() <= room.width() && needed.height() <= room.height();
    return fit;
  }
  // A text of several lines (the about box's author block) is measured as a block.
  const bool lines = fit.text.contains('\n');
  // One line is judged by its width alone; the height counts only for a text of several lines.
  const auto fits = [&](const QFont& f) {
    const QRect needed =
        QFontMetrics(f).boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, fit.text);
    return needed.width() <= room.width() && (!lines || needed.height() <= room.height());
  };
  if (!showsPath_) {
    const double designed = fit.font.pointSizeF();
    // The font loses at most a quarter of its size and does not go below 6 points by shrinking: 12
    // points may go down to 9, but 7 points only to 6.
    const double smallest = std::max(kSmallestPoints, designed * 0.75);
    // Shrinks in quarter points until the text fits or the limit is reached. A font set in pixels
    // reports a size of -1, which the first test excludes.
    while (designed > 0 && !fits(fit.font) && fit.font.pointSizeF() - 0.25 >= smallest)
      fit.font.setPointSizeF(fit.font.pointSizeF() - 0.25);
  }
  // A block of several lines is not shortened; if it is still too large, only "whole" tells.
  if (lines) {
    fit.whole = fits(fit.font);
    return fit;
  }
  // Cutting a path on the left keeps its end, the file name, in view. Text that fits comes back
  // unchanged, which the comparison below relies on.
  fit.text =
      QFontMetrics(fit.font).elidedText(text(), showsPath_ ? Qt::ElideLeft : Qt::ElideRight, room.width());
  fit.whole = fit.text == text();
  return fit;
}

QString FormLabel::ShownText() const { return Fitted().text; }
QFont FormLabel::ShownFont() const { return Fitted().font; }

// A path always has its full text as tip. Other labels have one only when cut; a text that merely
// shrank is still whole and has none.
QString FormLabel::TipText() const {
  if (text().isEmpty()) return {};
  return showsPath_ || !Fitted().whole ? text() : QString();
}

bool FormLabel::event(QEvent* event) {
  // A tooltip set on the label itself takes precedence and is left to QLabel.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    const QString tip = TipText();
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    return true;
  }
  return QLabel::event(event);
}

void FormLabel::paintEvent(QPaintEvent* event) {
  const Fit fit = Fitted();
  // The usual case is left to QLabel; only a shrunk, cut or overflowing text is painted below.
  if (fit.whole && fit.font == font()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setFont(fit.font);
  // Read from the palette, so that the colours set by ApplyColours hold here too.
  painter.setPen(palette().color(foregroundRole()));
  if (wordWrap()) {
    // A word too long for a line (a path in a message) breaks where it must.
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(contentsRect()), fit.text, option);
  } else {
    painter.drawText(contentsRect(), int(alignment()), fit.text);
  }
}

// There are 1440 twips to an inch: at 96 dots per inch 15 twips make one pixel, and 100 twips
// (6.67) round to 7.
int TwipsToPixels(int twips, double dotsPerInch) {
  return static_cast<int>(std::lround(twips * dotsPerInch / 1440.0));
}

// A push button does not wrap its caption, so the style draws the button with an empty text and
// the caption is drawn over it, wrapped and centred.
void WrapButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  const QRect area =
      style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
  // Chosen by hand, because the style no longer draws the text and so cannot grey it on a disabled
  // button.
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
}

FormWindow::FormWindow(const WindowLayout& layout, double dotsPerInch, QWidget* parent)
    : QMainWindow(parent), layout_(layout), dpi_(dotsPerInch) {
  // Object names are the keys for Control, Label, Button and the other lookups.
  setObjectName(Q(layout.name));
  setWindowTitle(Q(layout.caption));
  QFont font = this->font();
  font.setPointSizeF(layout.fontPoints);
  font.setBold(layout.boldFont);
  setFont(font);

  auto* client = new QWidget(this);
  client->setObjectName(Q(layout.name) + "_client");
  setCentralWidget(client);
  const auto px = [&](int twips) { return TwipsToPixels(twips, dpi_); };

  for (const ControlLayout& c : layout.controls) {
    // The parent is searched among the controls made so far, so a frame must precede its contents
    // in the layout. An unknown parent falls back to the client area.
    QWidget* parentWidget = c.parent.empty() ? client : Control(c.parent);
    if (parentWidget == nullptr) parentWidget = client;
    QWidget* w = nullptr;
    switch (c.kind) {
      case ControlKind::Frame: {
        auto* frame = new QGroupBox(Q(c.caption), parentWidget);
        if (c.greyBackground) {
          // Besides painting the grey, this flag makes ApplyColours measure the contrast of the
          // frame's labels against this grey and not against the window.
          frame->setAutoFillBackground(true);
          QPalette p = frame->palette();
          p.setColor(QPalette::Window, QColor(192, 192, 192));
          frame->setPalette(p);
        }
        w = frame;
        break;
      }
      case ControlKind::Label: {
        auto* label = new FormLabel(Q(c.caption), c.showsPath, parentWidget);
        // Keeps a text that looks like markup from being interpreted as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(c.wordWrap);
        label->setAlignment((c.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        w = label;
        break;
      }
      case ControlKind::Button: w = new WrapButton(Q(c.caption), parentWidget); break;
      case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parentWidget);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        w = bar;
        break;
      }
    }
    w->setObjectName(Q(c.name));
    w->setGeometry(px(c.left), px(c.top), px(c.width), px(c.height));
    // Starts from the window's font without its bold; a layout size of 0 keeps the window's size.
    QFont controlFont = font;
    controlFont.setBold(false);
    if (c.fontPoints > 0) controlFont.setPointSizeF(c.fontPoints);
    w->setFont(controlFont);
    // A fixed caption ("Step:", "of") is never cut: where the screen's font is wider than the
    // designed label, the label grows to the right.
    if (auto* label = qobject_cast<QLabel*>(w);
        label != nullptr && !c.wordWrap && !c.caption.empty() && c.caption != c.name) {
      // Must follow setFont, since the size hint depends on the font. The label only ever grows
      // here, and a caption equal to the control's name does not count as fixed.
      label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    }
  }
  // Needs all controls in place, as it finds them by name and walks up through their parents.
  ApplyColours();

  // The designed size is the area inside the window's frame: every designed control lies in it.
  client->setFixedSize(px(layout.width), px(layout.height));
  setFixedSize(client->size());

  if (QPushButton* button = layout.defaultButton.empty() ? nullptr : Button(layout.defaultButton)) {
    button->setDefault(true);
    button->setFocus();  // it takes the focus when the window is first activated
  }
}

// These lookups search all levels below the window and return nullptr if no child has both the
// name and the type.
QWidget* FormWindow::Control(std::string_view name) const { return findChild<QWidget*>(Q(name)); }
QLabel* FormWindow::Label(std::string_view name) const { return findChild<QLabel*>(Q(name)); }
QGroupBox* FormWindow::Frame(std::string_view name) const { return findChild<QGroupBox*>(Q(name)); }
QPushButton* FormWindow::Button(std::string_view name) const { return findChild<QPushButton*>(Q(name)); }
QProgressBar* FormWindow::Bar(std::string_view name) const { return findChild<QProgressBar*>(Q(name)); }

void FormWindow::Centre() {
  const QScreen* s = screen();
  if (s == nullptr) return;
  const QRect area = s->geometry();
  // The screen's own origin is added for setups with several screens. On a 1920 pixel wide screen
  // a 400 pixel wide window starts 760 pixels from the left edge.
  move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void FormWindow::ApplyColours() {
  // While this is set, changeEvent does not call back into this method for palette changes made
  // here.
  applyingColours_ = true;
  for (const ControlLayout& c : layout_.controls) {
    QWidget* w = c.colour == ControlColour::Default ? nullptr : Control(c.name);
    if (w == nullptr) continue;
    // What the text is drawn on: the nearest control that paints its own background, else the window.
    QWidget* ground = w;
    while (!ground->isWindow() && !ground->autoFillBackground()) ground = ground->parentWidget();
    // The colour is worked out from the layout each time and not from the present palette, so
    // repeated theme changes do not make it lighter and lighter, and a return to a light theme
    // restores the designed colour.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText,
               ReadableOn(ColourOf(c.colour), ground->palette().color(QPalette::Window)));
    w->setPalette(p);
  }
  applyingColours_ = false;
}

void FormWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange && !applyingColours_) ApplyColours();
  QMainWindow::changeEvent(event);
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !layout_.defaultButton.empty()) {
    // An enabled button with the focus wins over the default button.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    QPushButton* target =
        focused != nullptr && focused->isEnabled() ? focused : Button(layout_.defaultButton);
    // If the target is disabled or hidden, nothing is clicked and the key goes on to the base
    // class.
    if (target != nullptr && target->isEnabled() && target->isVisible()) {
      target->click();
      return;
    }
  } else if (key == Qt::Key_Escape && layout_.escapeCloses && event->modifiers() == Qt::NoModifier) {
    // Goes through closeEvent, so onCloseRequest can refuse this as well.
    close();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // Without a callback the window closes; a callback that returns false keeps it open.
  if (onCloseRequest && !onCloseRequest()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace pylorak
