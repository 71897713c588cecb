/*
 * Gives the programs' fixed-size forms a common font, frame and centred position.
 */
#include "desktop/formstyle.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace kvd::desktop {

QFont FormFont() {
  QFont font;
  font.setFamilies({"SimSun", "宋体", "Noto Serif CJK SC", "Noto Sans CJK SC"});
  font.setPixelSize(12);
  return font;
}

void MakeFixedWindow(QWidget& window, int clientWidth, int clientHeight) {
  window.setFont(FormFont());
  window.setFixedSize(clientWidth, clientHeight);
  // setWindowFlags replaces the whole flag set, window type included, so a dialog has to keep its
  // Dialog type here.
  const Qt::WindowFlags type = window.windowType() == Qt::Dialog ? Qt::Dialog : Qt::Window;
  window.setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
  CentreOnScreen(window);
}

void CentreOnScreen(QWidget& window) {
  // With no primary screen the window stays where it is.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
}

}  // namespace kvd::desktop
