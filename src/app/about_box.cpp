/*
 * Composes the about box's texts and puts them into the labels of a form that is already built.
 * LoadAboutBox gets the texts from MakeAboutTexts, finds each label by its name in the form's
 * layout and connects the OK button.
 */
#include "app/about_box.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "app/form_window.h"

namespace pylorak {

AboutTexts MakeAboutTexts() {
  AboutTexts t;
  t.name = "Convert the Bureau's QEL exported data sets (Pylorak)";
  t.version = "Version  --  Beta version 1.0.0  --  2008.07.25";
  std::string message = "This program converts the QEL registration data ";
  message += "in the Bureau's export format ";
  message += "into MS ACCESS database!.";
  t.description = message;
  message = "This program was written by:\n\n";
  message += "    The Pylorak developers / Software maintainers\n\n";
  message += "    The Pylorak project / Data conversion desk\n\n";
  message += "    No postal address / Contact through the project\n\n";
  message += "    No e-mail address published / No telephone hours";
  t.author = message;
  return t;
}

void LoadAboutBox(FormWindow& form) {
  const AboutTexts t = MakeAboutTexts();
  QLabel* name = form.Label("lblProgramName");
  name->setText(QString::fromStdString(t.name));
  // The name line is one line at 18 points; where the screen's font is wider than the label,
  // the font shrinks until the whole line shows.
  QFont font = name->font();
  // The size falls in half-point steps until the text fits or 8 points is reached, so at 18 points
  // the next try is 17.5. The lower limit ends the loop even when the text is still too wide.
  while (font.pointSizeF() > 8 && QFontMetrics(font).horizontalAdvance(name->text()) > name->width()) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
  }
  name->setFont(font);
  form.Label("lblProgramVersion")->setText(QString::fromStdString(t.version));
  form.repaint();
  form.Label("lblProgramDistription")->setText(QString::fromStdString(t.description));
  form.Label("lblProgramAuthor")->setText(QString::fromStdString(t.author));
  form.repaint();
  // The button hides the window without unloading it. Passing the form as context ends the
  // connection with the form, so the captured reference is not used after that.
  QObject::connect(form.Button("cmdOK"), &QPushButton::clicked, &form, [&form] { form.hide(); });
}

}  // namespace pylorak
