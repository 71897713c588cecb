// KvdViewer: shows a KVD secure document in an embedded browser, or its watermark text.
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <exception>

#include "commandline.h"
#include "desktop/application.h"
#include "desktop/messagebox.h"
#include "inputpass.h"
#include "mainform.h"
#include "viewcomment.h"

namespace {

using namespace kvd::viewer;

// Answers the password prompt with the text of a file, for scripts that open protected documents.
class FilePassword : public PasswordPrompt {
 public:
  explicit FilePassword(std::string password) : password_(std::move(password)) {}
  std::optional<std::string> AskPassword() override { return password_; }

 private:
  std::string password_;
};

// The file's text (UTF-8) without its final line break.
std::optional<std::string> ReadPasswordFile(const std::string& path) {
  QFile file(QFile::decodeName(path.c_str()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  std::string text = file.readAll().toStdString();
  if (text.ends_with('\n')) text.pop_back();
  if (text.ends_with('\r')) text.pop_back();
  return text;
}

// Serves --help, --version and usage errors, which need no window. Nothing when the program goes
// on.
std::optional<int> ServeConsoleRequest(const StartRequest& request) {
  switch (request.action) {
    case StartAction::kHelp:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case StartAction::kGnuVersion:
      std::printf("%s\n", VersionLine().c_str());
      return 0;
    case StartAction::kUsageError:
      std::fprintf(stderr, "KvdViewer: %s\nTry 'KvdViewer --help'.\n", request.error.c_str());
      return 2;
    default:
      return std::nullopt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer clock;
  clock.start();
  const StartRequest request = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto status = ServeConsoleRequest(request)) return *status;
  std::optional<FilePassword> filePassword;
  if (request.passwordFile) {
    const auto password = ReadPasswordFile(*request.passwordFile);
    if (!password) {
      std::fprintf(stderr, "KvdViewer: cannot read %s\n", request.passwordFile->c_str());
      return 2;
    }
    filePassword.emplace(*password);
  }

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // as the browser engine asks
  kvd::desktop::Application app(argc, argv, "安全文档浏览器");
  app.setDesktopFileName("kvdviewer");
  app.QuitOnTerminationSignals();
  try {
    kvd::desktop::QtMessageBox messages;
    InputPassForm inputPassForm;
    ViewCommentForm viewCommentForm;
    PasswordPrompt& prompt =
        filePassword ? static_cast<PasswordPrompt&>(*filePassword) : inputPassForm;
    MainForm mainForm(request, prompt, viewCommentForm, messages, clock);
    mainForm.showMaximized();
    return app.exec();
  } catch (...) {
    app.ShowException(std::current_exception());
  }
  return 0;
}
