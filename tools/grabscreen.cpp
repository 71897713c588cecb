// Saves a picture of the whole X screen to a PNG file: the demo uses it to show what the viewer
// displayed on a machine without a monitor.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvd_grabscreen OUT.png\n");
    return 2;
  }
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "kvd_grabscreen: cannot save %s\n", argv[1]);
    return 1;
  }
  return 0;
}
