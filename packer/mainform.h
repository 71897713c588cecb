// The main window "KVD文档转换器": the Office file, the document to make, the options button
// and OK, which starts the packing run; the status line shows the run's progress.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QWidget>

#include "convert/converter.h"
#include "desktop/messagebox.h"
#include "filechooser.h"
#include "optionsform.h"
#include "packingrun.h"

namespace kvd::packer {

class MainForm : public QWidget, private PackingWindow {
  Q_OBJECT

 public:
  MainForm(OptionsForm& options, desktop::MessageBox& messages, OfficeConverter& converter,
           FileChooser& chooser);

  void SetSourceText(const std::string& text);
  void SetTargetText(const std::string& text) override;
  // Shows the options dialog; afterwards, however it was closed, OK is on and has the focus.
  void btnOptionsClick();
  // The packing run over the window's names and the options dialog's settings.
  void btnOkClick();

 signals:
  // Once, when the window is first shown; the command line is served from here.
  void FirstShown();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Button2Click();
  void Button3Click();

  std::string SourceText() const override;
  std::string TargetText() const override;
  void FocusSource() override;
  void FocusTarget() override;
  void SetOkEnabled(bool enabled) override;
  void SetRunning(bool running) override;
  void ShowStatus(const std::string& text) override;
  void CloseWindow() override;

  OptionsForm& options_;
  FileChooser& chooser_;
  PackingRun run_;
  bool shown_ = false;
  bool closeAfterRun_ = false;

  QLineEdit* leDocFile;
  QPushButton* Button2;
  QLineEdit* leTargetFile;
  QPushButton* Button3;
  QPushButton* btnOptions;
  QPushButton* btnOk;
  QStatusBar* sbMain;
  QProgressBar* busy_;
};

}  // namespace kvd::packer
