// The security options dialog "高级选项": two optional passwords, each typed twice, and the
// watermark text. It lives as long as the program, so its settings stay from one showing to the
// next; the packing run reads them when it starts.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <string>
#include <vector>

#include "desktop/messagebox.h"
#include "securityoptions.h"

namespace kvd::packer {

class OptionsForm : public QDialog {
  Q_OBJECT

 public:
  explicit OptionsForm(desktop::MessageBox& messages);

  // True only when the dialog was last closed by a passed OK validation.
  bool Confirmed() const { return confirmed_; }
  // Single-document mode shows Cancel and lets the dialog close without any test; main-window
  // mode hides Cancel, puts OK in its place, and closes only when the validation passes.
  void SetSingleDocumentMode(bool single);
  // The controls' current state; the watermark lines as the memo shows them, wrapped at its width.
  SecurityOptions Options() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 public slots:
  // Every way of closing without OK (the close box, the window manager, Cancel) ends here.
  void reject() override;

 private:
  void cbCommPassClick();
  void cbDocPassClick();
  void btnOkClick();
  void btnCancelClick();
  bool FormCloseQuery();
  void Validate();
  std::vector<std::string> WatermarkLines() const;

  desktop::MessageBox& messages_;
  bool confirmed_ = false;

  QGroupBox* GroupBox1;
  QCheckBox* cbCommPass;
  QLineEdit* meCommPass1;
  QLineEdit* meCommPass2;
  QCheckBox* cbDocPass;
  QLineEdit* meDocPass1;
  QLineEdit* meDocPass2;
  QCheckBox* cbAllowPptPlay;
  QTextEdit* mmComment;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};

}  // namespace kvd::packer
