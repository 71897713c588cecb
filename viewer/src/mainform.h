// The main window: the browser that shows the private archive, the status bar and the open dialog.
// It owns the archive from the moment the browser is asked to show it and removes it after the
// page has loaded (Word and Excel documents) or when the window goes (every kind).
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <filesystem>

#include "commandline.h"
#include "openflow.h"

class QFileDialog;
class QStatusBar;
class QWebEngineView;

namespace kvd::viewer {

class MainForm : public QMainWindow, public DocumentView, public StartupHost {
 public:
  // clock runs from the program's start; with timing set the stages are reported on stderr.
  MainForm(StartRequest request, PasswordPrompt& prompt, WatermarkView& watermark,
           desktop::MessageBox& messages, const QElapsedTimer& clock);
  ~MainForm() override;

  void Navigate(const std::filesystem::path& archive, std::int32_t docKind) override;
  std::optional<std::string> ChooseDocument() override;
  void OpenDocument(const std::string& path, bool watermark) override;
  int RegisterFileType() override;
  void Terminate() override;

  QWebEngineView* cwbMain = nullptr;  // made when a document is shown
  QStatusBar* sbMain = nullptr;
  QFileDialog* OpenDialog1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void CreateBrowser();
  void cwbMainBeforeNavigate2();
  void cwbMainNavigateComplete2();
  void cwbMainTitleChange(const QString& title);
  void cwbMainDocumentComplete();
  void cwbMainNavigateError();
  void ApplyCaption();
  void ReportTiming(const char* stage, qint64 milliseconds) const;

  StartRequest request_;
  PasswordPrompt& prompt_;
  WatermarkView& watermark_;
  desktop::MessageBox& messages_;
  const QElapsedTimer& clock_;

  std::filesystem::path mhtPath;
  bool docOpened = false;
  std::int32_t docKind = 0;
  QString pageTitle;
  bool startupRun_ = false;
  bool documentComplete_ = false;
  qint64 openStarted_ = 0;  // on clock_
};

// The window caption before a document has loaded.
QString InitialCaption();

}  // namespace kvd::viewer
