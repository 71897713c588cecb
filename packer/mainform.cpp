/*
 * Builds the fixed-size main window by hand: two labelled name fields, each with a browse button,
 * the options and OK buttons, and a status bar with a busy bar. The form implements PackingWindow,
 * so its PackingRun member reads the names and drives the controls through it, while OK hands that
 * run the options dialog's settings. Choosing a source derives a target name and opens the options
 * dialog, which turns OK on. A successful run only sets a flag through CloseWindow; btnOkClick
 * closes the window after Run returns, and closeEvent refuses to close while a run is under way.
 */
#include "mainform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>

#include "desktop/formstyle.h"
#include "taborder.h"
#include "targetname.h"

namespace kvd::packer {
namespace {

// Handed unchanged to FileChooser::ChooseSource; kTargetFilter likewise goes to ChooseTarget.
const std::string kSourceFilter = "Office document file (*.doc, *.ppt, *.xls)|*.doc;*.ppt;*.xls";
const std::string kTargetFilter = "KVD document file (*.kvd)|*.kvd";

// The caption sits 16 pixels above the edit, with the same left edge and width; setBuddy ties the
// caption to the edit for keyboard focus.
QLineEdit* AddLabelledEdit(QWidget* parent, const char* name, const QString& label, int top) {
  auto* caption = new QLabel(label, parent);
  caption->setGeometry(24, top - 16, 305, 13);
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(24, top, 305, 20);
  caption->setBuddy(edit);
  return edit;
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& text, int left, int top,
                       int width) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(left, top, width, 25);
  button->setAutoDefault(true);  // Enter presses the button that has the focus
  return button;
}

}  // namespace

// PackingRun's constructor only stores the references, so passing *this before the widgets exist
// is harmless; the run must not be started before this body has finished.
MainForm::MainForm(OptionsForm& options, desktop::MessageBox& messages, OfficeConverter& converter,
                   FileChooser& chooser)
    : options_(options), chooser_(chooser), run_(*this, messages, converter) {
  setObjectName("MainForm");
  setWindowTitle("KVD文档转换器");
  desktop::MakeFixedWindow(*this, 386, 179);

  leDocFile = AddLabelledEdit(this, "leDocFile", "MS Office 文档：", 32);
  Button2 = AddButton(this, "Button2", "...", 336, 30, 25);
  leTargetFile = AddLabelledEdit(this, "leTargetFile", "KVD 安全文档：", 80);
  Button3 = AddButton(this, "Button3", "...", 336, 78, 25);
  btnOptions = AddButton(this, "btnOptions", "安全选项", 200, 120, 75);
  btnOk = AddButton(this, "btnOk", "确定", 288, 120, 75);
  btnOk->setDefault(true);
  // OK starts off and is turned on by btnOptionsClick or by the run's SetOkEnabled, so the options
  // dialog is passed through before the first run.
  btnOk->setEnabled(false);

  sbMain = new QStatusBar(this);
  sbMain->setObjectName("sbMain");
  sbMain->setSizeGripEnabled(false);
  // The bar's top is 179 - 19 = 160, which places it at the bottom of the fixed 179-pixel window.
  sbMain->setGeometry(0, 179 - 19, 386, 19);
  busy_ = new QProgressBar(sbMain);
  busy_->setRange(0, 0);  // moves while LibreOffice works, without claiming a share done
  busy_->setMaximumWidth(80);
  busy_->setTextVisible(false);
  sbMain->addPermanentWidget(busy_);
  // Stays hidden until SetRunning(true).
  busy_->hide();

  // Tab goes through both fields first, then the two browse buttons, then OK before Options, which
  // is not the order they have on screen.
  ChainTabOrder({leDocFile, leTargetFile, Button2, Button3, btnOk, btnOptions});

  connect(Button2, &QPushButton::clicked, this, &MainForm::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &MainForm::Button3Click);
  connect(btnOptions, &QPushButton::clicked, this, &MainForm::btnOptionsClick);
  connect(btnOk, &QPushButton::clicked, this, &MainForm::btnOkClick);
}

void MainForm::SetSourceText(const std::string& text) {
  leDocFile->setText(QString::fromStdString(text));
}

void MainForm::SetTargetText(const std::string& text) {
  leTargetFile->setText(QString::fromStdString(text));
}

void MainForm::btnOptionsClick() {
  // Modal: runs the dialog's own event loop until it closes, and its result is not looked at.
  options_.exec();
  btnOk->setEnabled(true);
  btnOk->setFocus();
}

void MainForm::btnOkClick() {
  // Cleared first so that only a CloseWindow call made during this run closes the window; close()
  // runs after Run has returned and running() is false again, so closeEvent lets it through.
  closeAfterRun_ = false;
  run_.Run(options_.Options());
  if (closeAfterRun_) close();
}

void MainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // showEvent comes again on later showings; shown_ makes FirstShown go out only once.
  if (shown_) return;
  shown_ = true;
  emit FirstShown();
}

void MainForm::keyPressEvent(QKeyEvent* event) {
  // Return and keypad Enter both count; with OK off, the key goes on to the default handling.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && btnOk->isEnabled()) {
    btnOk->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainForm::closeEvent(QCloseEvent* event) {
  // The run owns the files it is working on; it ends on its own, soon or at its time limit.
  if (run_.running()) {
    // Ignoring the event keeps the window open, so it must be closed again once the run has ended.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void MainForm::Button2Click() {
  const auto source = chooser_.ChooseSource(kSourceFilter);
  if (!source) return;
  SetSourceText(*source);
  // When no target name can be derived, the target field keeps its text and the options dialog
  // does not open.
  if (const auto target = DeriveTargetName(*source)) {
    SetTargetText(*target);
    btnOptionsClick();
  }
}

void MainForm::Button3Click() {
  const auto target = chooser_.ChooseTarget(kTargetFilter);
  if (!target) return;
  SetTargetText(*target);
  btnOptionsClick();
}

std::string MainForm::SourceText() const {
  return leDocFile->text().toStdString();
}

std::string MainForm::TargetText() const {
  return leTargetFile->text().toStdString();
}

void MainForm::FocusSource() {
  leDocFile->setFocus();
}

void MainForm::FocusTarget() {
  leTargetFile->setFocus();
}

void MainForm::SetOkEnabled(bool enabled) {
  btnOk->setEnabled(enabled);
}

void MainForm::SetRunning(bool running) {
  // OK is left out here because the run turns it off and on separately through SetOkEnabled.
  for (QPushButton* button : {Button2, Button3, btnOptions}) button->setEnabled(!running);
  // Read-only keeps the names fixed while the run works, since Run and Pack each read SourceText
  // and TargetText.
  leDocFile->setReadOnly(running);
  leTargetFile->setReadOnly(running);
  busy_->setVisible(running);
}

void MainForm::ShowStatus(const std::string& text) {
  sbMain->showMessage(QString::fromStdString(text));
  // Lets the new text repaint before the run's next blocking step; any input delivered here meets
  // controls that SetRunning has already turned off.
  QCoreApplication::processEvents();
}

void MainForm::CloseWindow() {
  // Only a flag: btnOkClick does the closing after Run returns.
  closeAfterRun_ = true;
}

}  // namespace kvd::packer
