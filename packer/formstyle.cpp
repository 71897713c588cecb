/*
 * Gives both forms one font and a fixed window, centred on the primary screen, whose title bar
 * offers only a system menu, a minimise button and a close button.
 */
#include "formstyle.h"

#include <QGuiApplication>
#include <QScreen>

namespace kvd::packer {

QFont FormFont() {
  QFont font;
  font.setFamilies({"SimSun", "Noto Sans CJK SC", "Noto Sans CJK"});
  font.setPixelSize(12);
  return font;
}

void MakeFixedWindow(QWidget& window, int clientWidth, int clientHeight) {
  window.setFont(FormFont());
  window.setFixedSize(clientWidth, clientHeight);
  // setWindowFlags also sets the window type, so a dialog keeps its Dialog type and everything
  // else becomes a plain window.
  const Qt::WindowFlags type = window.windowType() == Qt::Dialog ? Qt::Dialog : Qt::Window;
  window.setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
}

}  // namespace kvd::packer
