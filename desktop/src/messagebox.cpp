/*
 * Shows a modal Qt message box with an OK button and blocks until it closes. Errors get the
 * critical icon and every other kind gets information.
 */
#include "desktop/messagebox.h"

#include <QMessageBox>
#include <QString>

namespace kvd::desktop {

void QtMessageBox::Show(const std::string& text, const std::string& caption, MessageIcon icon) {
  QMessageBox box(icon == MessageIcon::kError ? QMessageBox::Critical : QMessageBox::Information,
                  QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok);
  box.exec();
}

}  // namespace kvd::desktop
