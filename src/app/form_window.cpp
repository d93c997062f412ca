#include "app/form_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

namespace pylorak {
namespace {

QColor ColourOf(ControlColour c) {
  switch (c) {
    case ControlColour::Blue: return QColor(0, 0, 255);
    case ControlColour::Red: return QColor(255, 0, 0);
    case ControlColour::Default: break;
  }
  return {};
}

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

int TwipsToPixels(int twips, double dotsPerInch) {
  return static_cast<int>(std::lround(twips * dotsPerInch / 1440.0));
}

void WrapButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
}

FormWindow::FormWindow(const FormSpec& spec, double dotsPerInch, QWidget* parent)
    : QMainWindow(parent), spec_(spec), dpi_(dotsPerInch) {
  setObjectName(Q(spec.name));
  setWindowTitle(Q(spec.caption));
  QFont font = this->font();
  font.setPointSizeF(spec.fontPoints);
  font.setBold(spec.boldFont);
  setFont(font);

  auto* client = new QWidget(this);
  client->setObjectName(Q(spec.name) + "_client");
  setCentralWidget(client);
  const auto px = [&](int twips) { return TwipsToPixels(twips, dpi_); };

  for (const ControlSpec& c : spec.controls) {
    QWidget* parentWidget = c.parent.empty() ? client : Control(c.parent);
    if (parentWidget == nullptr) parentWidget = client;
    QWidget* w = nullptr;
    switch (c.kind) {
      case ControlKind::Frame: {
        auto* frame = new QGroupBox(Q(c.caption), parentWidget);
        if (c.greyBackground) {
          frame->setAutoFillBackground(true);
          QPalette p = frame->palette();
          p.setColor(QPalette::Window, QColor(192, 192, 192));
          frame->setPalette(p);
        }
        w = frame;
        break;
      }
      case ControlKind::Label: {
        auto* label = new QLabel(Q(c.caption), parentWidget);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(c.wordWrap);
        label->setAlignment((c.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        w = label;
        break;
      }
      case ControlKind::Button:
        w = new WrapButton(Q(c.caption), parentWidget);
        break;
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
    QFont controlFont = font;
    controlFont.setBold(false);
    if (c.fontPoints > 0) controlFont.setPointSizeF(c.fontPoints);
    w->setFont(controlFont);
    // A fixed caption ("Step:", "of") is never cut: where the screen's font is wider than the
    // designed label, the label grows to the right.
    if (auto* label = qobject_cast<QLabel*>(w);
        label != nullptr && !c.wordWrap && !c.caption.empty() && c.caption != c.name) {
      label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    }
    if (c.colour != ControlColour::Default) {
      QPalette p = w->palette();
      p.setColor(QPalette::WindowText, ColourOf(c.colour));
      w->setPalette(p);
    }
  }

  // The designed size is the area inside the window's frame: every designed control lies in it.
  client->setFixedSize(px(spec.width), px(spec.height));
  setFixedSize(client->size());

  if (QPushButton* button = spec.defaultButton.empty() ? nullptr : Button(spec.defaultButton)) {
    button->setDefault(true);
    button->setFocus();  // it takes the focus when the window is first activated
  }
}

QWidget* FormWindow::Control(std::string_view name) const { return findChild<QWidget*>(Q(name)); }
QLabel* FormWindow::Label(std::string_view name) const { return findChild<QLabel*>(Q(name)); }
QGroupBox* FormWindow::Frame(std::string_view name) const { return findChild<QGroupBox*>(Q(name)); }
QPushButton* FormWindow::Button(std::string_view name) const { return findChild<QPushButton*>(Q(name)); }
QProgressBar* FormWindow::Bar(std::string_view name) const { return findChild<QProgressBar*>(Q(name)); }

void FormWindow::Centre() {
  const QScreen* s = screen();
  if (s == nullptr) return;
  const QRect area = s->geometry();
  move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !spec_.defaultButton.empty()) {
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    QPushButton* target = focused != nullptr && focused->isEnabled() ? focused : Button(spec_.defaultButton);
    if (target != nullptr && target->isEnabled() && target->isVisible()) {
      target->click();
      return;
    }
  } else if (key == Qt::Key_Escape && spec_.escapeCloses && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (onCloseRequest && !onCloseRequest()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace pylorak
