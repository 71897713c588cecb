// The application object of both programs. An exception that escapes an event handler is shown in
// an error box captioned with the application's title, and the program goes on.
#pragma once

#include <QApplication>
#include <exception>

namespace kvd::desktop {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv, const QString& title);
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the error the way an escaped exception is shown. For the program entry's own catch.
  void ShowException(const std::exception_ptr& error) const;

  // Ends the event loop normally on SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl+C), so that
  // windows are destroyed and clean up the files they own.
  void QuitOnTerminationSignals();

 private:
  QString title_;
};

}  // namespace kvd::desktop
