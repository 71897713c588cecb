/*
 * A fixed-size modal dialog that asks for a password and reports it only when the OK button ended
 * the dialog. showEvent clears the confirmation each time the dialog opens, Button1Click sets it,
 * and AskPassword reads it after exec returns.
 */
#include "inputpass.h"

#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

#include "desktop/formstyle.h"

namespace kvd::viewer {
namespace {

// Typed characters show as '*' whatever the style's own choice.
class StarPasswordStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // Only this hint changes; every other hint goes to the base style.
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

InputPassForm::InputPassForm(QWidget* parent) : QDialog(parent) {
  setObjectName("InputPassForm");
  setWindowTitle("密码验证");
  desktop::MakeFixedWindow(*this, 226, 120);
  setWindowFlag(Qt::WindowStaysOnTopHint);

  lePass = new QLineEdit(this);
  lePass->setObjectName("lePass");
  lePass->setGeometry(32, 32, 161, 20);
  auto* style = new StarPasswordStyle;
  // QWidget::setStyle takes no ownership, so parenting the style to the field deletes it together
  // with the field.
  style->setParent(lePass);
  lePass->setStyle(style);
  lePass->setEchoMode(QLineEdit::Password);

  lePassLabel = new QLabel("此处输入密码：", this);
  lePassLabel->adjustSize();
  // Places the label's bottom 3 pixels above the field: with a label height of 16 the label goes
  // to y 13.
  lePassLabel->move(32, 32 - 3 - lePassLabel->height());
  lePassLabel->setBuddy(lePass);

  Button1 = new QPushButton("确定", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(32, 72, 75, 25);
  // As the default button it answers Enter in the field.
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &InputPassForm::Button1Click);

  Button2 = new QPushButton("取消", this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(120, 72, 75, 25);
  connect(Button2, &QPushButton::clicked, this, &InputPassForm::Button2Click);

  setTabOrder(lePass, Button1);
  setTabOrder(Button1, Button2);
}

std::optional<std::string> InputPassForm::AskPassword() {
  exec();
  if (!confirmed_) return std::nullopt;
  // The field is not cleared, so the next call shows the previous text.
  return lePass->text().toStdString();
}

void InputPassForm::showEvent(QShowEvent* event) {
  confirmed_ = false;
  QDialog::showEvent(event);
  lePass->setFocus();
}

void InputPassForm::Button1Click() {
  confirmed_ = true;
  accept();
}

// Esc and the close box end the dialog through reject() as well, leaving confirmed_ false.
void InputPassForm::Button2Click() {
  confirmed_ = false;
  reject();
}

}  // namespace kvd::viewer
