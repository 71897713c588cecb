// The password dialog "密码验证".
#pragma once

#include <QDialog>

#include "openflow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kvd::viewer {

class InputPassForm : public QDialog, public PasswordPrompt {
 public:
  explicit InputPassForm(QWidget* parent = nullptr);

  // Shows the dialog modally; the text stays in the field afterwards.
  std::optional<std::string> AskPassword() override;

  QLineEdit* lePass = nullptr;
  QLabel* lePassLabel = nullptr;
  QPushButton* Button1 = nullptr;  // "确定"
  QPushButton* Button2 = nullptr;  // "取消"

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Button1Click();
  void Button2Click();

  bool confirmed_ = false;
};

}  // namespace kvd::viewer
