/*
 * The main window serves as the StartupHost for RunStartup and as the DocumentView handed to
 * OpenSecureDocument. showEvent schedules the start-up once. OpenDocument reads the key pad and
 * starts the open flow. Navigate records an archive and its kind, creates the browser on first use
 * and loads the archive. The browser's load signals then update the status bar and caption and
 * remove the archive. mhtPath is shared by Navigate, the load handler and the destructor.
 */
#include "mainform.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QStatusBar>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>

#include "archive.h"
#include "association.h"
#include "caption.h"
#include "desktop/formstyle.h"
#include "kvd/document.h"
#include "kvd/error.h"
#include "kvd/keypad.h"
#include "kvd/registry.h"

namespace kvd::viewer {

QString InitialCaption() {
  return "安全文档浏览器（https://kvd.example.org）";
}

// The references are kept, so prompt, watermark, messages and clock must outlive the window; main
// declares them before it.
MainForm::MainForm(StartRequest request, PasswordPrompt& prompt, WatermarkView& watermark,
                   desktop::MessageBox& messages, const QElapsedTimer& clock)
    : request_(std::move(request)),
      prompt_(prompt),
      watermark_(watermark),
      messages_(messages),
      clock_(clock) {
  setObjectName("MainForm");
  setWindowTitle(InitialCaption());
  setFont(desktop::FormFont());
  // This small centred size is the restore size; main shows the window maximized.
  resize(400, 300);
  desktop::CentreOnScreen(*this);

  sbMain = new QStatusBar(this);
  sbMain->setObjectName("sbMain");
  sbMain->setFixedHeight(19);
  sbMain->setSizeGripEnabled(false);
  setStatusBar(sbMain);

  OpenDialog1 = new QFileDialog(this, "打开KVD安全文档", QString(), "KVD Document (*.kvd)");
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  setCentralWidget(new QWidget(this));
}

MainForm::~MainForm() {
  // mhtPath is empty when no document was shown, which RemoveArchive accepts; after a
  // non-PowerPoint page it names a file already removed, which is accepted as well.
  RemoveArchive(mhtPath);
}

void MainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The start-up runs once, after the window is on screen; its dialogs are modal.
  if (!docOpened && !startupRun_) {
    startupRun_ = true;
    // The zero delay runs FormShow from the event loop after showEvent has returned.
    QTimer::singleShot(0, this, &MainForm::FormShow);
  }
}

void MainForm::FormShow() {
  RunStartup(request_, *this, messages_);
}

std::optional<std::string> MainForm::ChooseDocument() {
  if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  // encodeName gives the local file-name bytes, which Navigate turns back with decodeName.
  return QFile::encodeName(OpenDialog1->selectedFiles().constFirst()).toStdString();
}

void MainForm::OpenDocument(const std::string& path, bool watermark) {
  OpenFlowPorts ports{messages_, prompt_, watermark_, *this,
                      [](bool failed) { QCoreApplication::exit(failed ? 1 : 0); }};
  KeyPad pad;
  try {
    // Without a key pad there is nothing to open: the error is shown and the program exits with 1
    // before the open flow starts.
    pad = ReadKeyPadSetting();
  } catch (const Error& error) {
    messages_.Show(error.what(), desktop::kErrorCaption, desktop::MessageIcon::kError);
    ports.terminate(true);
    return;
  }
  openStarted_ = clock_.elapsed();
  OpenSecureDocument(path, watermark, pad, ports);
}

int MainForm::RegisterFileType() {
  return RegisterKvdFileType(messages_, ViewerProgramPath(), RegWriteString);
}

void MainForm::Terminate() {
  QCoreApplication::exit(0);
}

// The browser engine starts only for a document: maintenance runs and watermark views do without.
void MainForm::CreateBrowser() {
  cwbMain = new QWebEngineView(this);
  cwbMain->setObjectName("cwbMain");
  setCentralWidget(cwbMain);
  connect(cwbMain, &QWebEngineView::loadStarted, this, &MainForm::cwbMainBeforeNavigate2);
  connect(cwbMain, &QWebEngineView::urlChanged, this, &MainForm::cwbMainNavigateComplete2);
  connect(cwbMain, &QWebEngineView::titleChanged, this, &MainForm::cwbMainTitleChange);
  connect(cwbMain, &QWebEngineView::loadFinished, this,
          [this](bool ok) { ok ? cwbMainDocumentComplete() : cwbMainNavigateError(); });
}

void MainForm::Navigate(const std::filesystem::path& archive, std::int32_t kind) {
  ReportTiming("open flow (seal, unscramble, expand, write)", clock_.elapsed() - openStarted_);
  if (!cwbMain) CreateBrowser();
  // Stored before loading, so that the load handler and the destructor can find the archive to
  // remove.
  mhtPath = archive;
  docKind = kind;
  cwbMain->load(QUrl::fromLocalFile(QFile::decodeName(archive.c_str())));
  // Marks the start-up as done, so a later show does not run it again.
  docOpened = true;
}

void MainForm::cwbMainBeforeNavigate2() {
  sbMain->showMessage("正在打开文档 ...");
}

void MainForm::cwbMainNavigateComplete2() {
  sbMain->showMessage("完成");
}

void MainForm::cwbMainTitleChange(const QString& title) {
  pageTitle = title;
  // The browser may report the page's own title only after the load has finished.
  if (documentComplete_) ApplyCaption();
}

void MainForm::cwbMainDocumentComplete() {
  sbMain->showMessage("完成");
  ApplyCaption();
  // Only the first completed load is reported.
  if (!documentComplete_) ReportTiming("page displayed, since start", clock_.elapsed());
  documentComplete_ = true;
  // A PowerPoint archive stays until the window goes; the others are no longer needed.
  if (docKind != kDocPowerPoint) RemoveArchive(mhtPath);
}

void MainForm::cwbMainNavigateError() {
  sbMain->showMessage("打开文档失败");
}

void MainForm::ApplyCaption() {
  // When CaptionFromTitle returns nothing, the caption keeps its previous text, which is the
  // initial caption until some page title passes.
  if (const auto caption = CaptionFromTitle(pageTitle.toStdString(), mhtPath)) {
    setWindowTitle(QString::fromStdString(*caption));
  }
}

void MainForm::ReportTiming(const char* stage, qint64 milliseconds) const {
  if (request_.timing) std::fprintf(stderr, "KvdViewer: %s: %lld ms\n", stage, milliseconds);
}

}  // namespace kvd::viewer
