#include "desktop/application.h"

#include <QMessageBox>
#include <exception>

namespace kvd::desktop {

Application::Application(int& argc, char** argv, const QString& title)
    : QApplication(argc, argv), title_(title) {
  setApplicationName(title);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(std::current_exception());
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
