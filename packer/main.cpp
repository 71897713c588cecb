// KvdMaker's entry: the command line decides between a plain answer on the terminal, a batch
// run without windows, and the windowed program.
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <exception>
#include <iostream>

#include "batch.h"
#include "commandline.h"
#include "convert/libreoffice.h"
#include "convertverb.h"
#include "desktop/application.h"
#include "desktop/freedesktop.h"
#include "desktop/messagebox.h"
#include "filechooser.h"
#include "mainform.h"
#include "optionsform.h"
#include "startup.h"

namespace {

using namespace kvd::packer;

// Reads the icon from the program's Qt resources; when the file cannot be opened, readAll gives an
// empty string.
std::string IconSvg() {
  QFile icon(":/kvdmaker.svg");
  icon.open(QIODevice::ReadOnly);
  return icon.readAll().toStdString();
}

// The start-up's view of the program's objects.
class Host : public StartupHost {
 public:
  Host(MainForm& mainForm, OptionsForm& options, kvd::desktop::MessageBox& messages)
      : mainForm_(mainForm), options_(options), messages_(messages) {}

  kvd::desktop::MessageBox& Messages() override { return messages_; }
  int RegisterConvertVerb() override { return kvd::packer::RegisterConvertVerb(Context()); }
  void UnregisterConvertVerb() override { kvd::packer::UnregisterConvertVerb(Context()); }
  void SetSourceText(const std::string& text) override { mainForm_.SetSourceText(text); }
  void SetTargetText(const std::string& text) override { mainForm_.SetTargetText(text); }
  void SetSingleDocumentMode(bool single) override { options_.SetSingleDocumentMode(single); }
  // Goes through the main form's own button handler, so start-up takes the same path as a click.
  // The answer is read from the options form after that handler returns.
  bool ShowOptions() override {
    mainForm_.btnOptionsClick();
    return options_.Confirmed();
  }
  void RunPacking() override { mainForm_.btnOkClick(); }

 private:
  // Built anew on each call, so the program path and the icon are read again for every
  // registration.
  ConvertVerbContext Context() {
    return {messages_, kvd::desktop::MimeTypeForExtension,
            QCoreApplication::applicationFilePath().toStdString(), IconSvg()};
  }

  MainForm& mainForm_;
  OptionsForm& options_;
  kvd::desktop::MessageBox& messages_;
};

// The modes that only show a box or change the registrations.
bool IsMaintenance(const Command& command) {
  return command.mode == Command::Mode::kVersionBox || command.mode == Command::Mode::kRegister ||
         command.mode == Command::Mode::kUnregister;
}

int RunWindows(int argc, char** argv, const Command& command) {
  kvd::desktop::Application app(argc, argv, "KvdMaker");
  app.QuitOnTerminationSignals();
  // The objects are made inside try, so a failure in any constructor reaches ShowException while
  // app still exists.
  try {
    kvd::desktop::QtMessageBox messages;
    LibreOfficeConverter converter;
    QtFileChooser chooser;
    OptionsForm optionsForm(messages);
    MainForm mainForm(optionsForm, messages, converter, chooser);
    Host host(mainForm, optionsForm, messages);
    // Maintenance runs end after their boxes, without showing the main window.
    if (IsMaintenance(command)) {
      FormShow(command, host);
      return 0;
    }
    // Queued, so FormShow runs from the event loop after the window's first showing has finished
    // rather than inside it.
    QObject::connect(
        &mainForm, &MainForm::FirstShown, &mainForm,
        [&] {
          // When FormShow returns true, the quit is posted and runs on the next turn of the loop.
          if (FormShow(command, host)) QTimer::singleShot(0, &app, &QCoreApplication::quit);
        },
        Qt::QueuedConnection);
    mainForm.show();
    app.exec();
  } catch (...) {
    app.ShowException(std::current_exception());
  }
  // Returns 0 even after an exception, which has been reported through ShowException.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Parses the arguments after the program's own name.
  const Command command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (command.mode) {
    case Command::Mode::kHelp:
      std::cout << UsageText();
      return 0;
    case Command::Mode::kVersion:
      std::cout << VersionText();
      return 0;
    case Command::Mode::kUsageError:
      std::cerr << "KvdMaker: " << command.error << "\nTry 'KvdMaker --help'.\n";
      return 2;
    // Needs only a QCoreApplication, so no display is required; the exit code is the one RunBatch
    // returns.
    case Command::Mode::kBatch: {
      QCoreApplication app(argc, argv);
      LibreOfficeConverter converter;
      return RunBatch(command.batch, converter, std::cerr);
    }
    // Every other mode, maintenance included, goes to the windowed program.
    default:
      return RunWindows(argc, argv, command);
  }
}
