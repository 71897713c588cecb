/*
 * Builds the fixed-size watermark dialog with a read-only, wrapping memo and a close button, fills
 * the memo with the text's lines and shows the dialog modally until the button, Enter or Esc
 * closes it.
 */
#include "viewcomment.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include "desktop/formstyle.h"
#include "kvd/document.h"

namespace kvd::viewer {

ViewCommentForm::ViewCommentForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ViewCommentForm");
  setWindowTitle("水印信息");
  desktop::MakeFixedWindow(*this, 395, 225);

  Button1 = new QPushButton("关闭", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(288, 184, 75, 25);
  Button1->setDefault(true);  // Esc closes a dialog anyway, so it is the cancel button too
  // Accept ends exec, so ShowWatermark returns.
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  meComm = new QPlainTextEdit(this);
  meComm->setObjectName("meComm");
  meComm->setGeometry(16, 16, 361, 153);
  meComm->setReadOnly(true);
  meComm->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  meComm->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  meComm->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  // The button comes first in the tab order, which matches the focus ShowWatermark gives it.
  setTabOrder(Button1, meComm);
}

void ViewCommentForm::FillMemo(const std::string& utf8Text) {
  QStringList lines;
  for (const auto& line : SplitWatermark(utf8Text)) lines << QString::fromStdString(line);
  // setPlainText replaces whatever an earlier call put in the memo.
  meComm->setPlainText(lines.join('\n'));
}

void ViewCommentForm::ShowWatermark(const std::string& utf8Text) {
  FillMemo(utf8Text);
  // With the default button focused, Enter closes the dialog.
  Button1->setFocus();
  exec();
}

}  // namespace kvd::viewer
