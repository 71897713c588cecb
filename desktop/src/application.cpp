/*
 * Runs the programs' Qt application with a last-resort handler: notify catches whatever an event
 * handler throws and shows it in a modal box captioned with the title. Termination signals reach
 * the event loop through a socket pair: the handler writes one byte, and a socket notifier reads
 * it and quits the loop.
 */
#include "desktop/application.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QMessageBox>
#include <QSocketNotifier>
#include <csignal>
#include <exception>

namespace kvd::desktop {
namespace {

// -1 means QuitOnTerminationSignals has not set the pair up.
int signalPipe[2] = {-1, -1};

void WriteSignalByte(int) {
  const char byte = 1;
  // The handler does nothing but write, which is allowed in signal context.
  [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

}  // namespace

Application::Application(int& argc, char** argv, const QString& title)
    : QApplication(argc, argv), title_(title) {
  setApplicationName(title);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(std::current_exception());
    // false reports the event as unhandled; the event loop keeps running.
    return false;
  }
}

void Application::ShowException(const std::exception_ptr& error) const {
  QString text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
    // Anything else is shown with an empty message, as an unknown error would be.
  }
  QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok);
  box.exec();
}

}  // namespace kvd::desktop

namespace kvd::desktop {

void Application::QuitOnTerminationSignals() {
  // A second call, or a failed socketpair, returns without installing anything.
  if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
    return;
  }
  auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [] {
    char byte = 0;
    [[maybe_unused]] const auto got = ::read(signalPipe[1], &byte, 1);
    QCoreApplication::quit();
  });
  struct sigaction action = {};
  action.sa_handler = WriteSignalByte;
  sigemptyset(&action.sa_mask);
  // SA_RESTART restarts system calls the signal interrupts instead of failing them.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace kvd::desktop
