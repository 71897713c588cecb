// Starts the real KvdViewer under an X display on a packed document, waits for the page and checks
// the caption, the private archive and a screenshot of the window.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>
#include <filesystem>
#include <set>

#include "test_documents.h"

namespace {
namespace fs = std::filesystem;
using namespace kvd::viewer::testing;

// The viewer program's path, taken from the first command-line argument.
QString g_viewer;

// A directory that does not exist yields an empty list, so the no-archive checks also pass when it
// was never created.
std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  if (fs::exists(dir)) {
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
  }
  return files;
}

// The top-level window whose name is title, or 0.
WId FindWindow(const QString& title) {
  QProcess tree;
  // xwininfo lists each window as a hex id followed by its quoted name. If the tool is missing or
  // finds nothing, the result is 0.
  tree.start("xwininfo", {"-root", "-tree"});
  tree.waitForFinished();
  const QString listing = QString::fromUtf8(tree.readAllStandardOutput());
  // The title is escaped so that its characters match literally, and the match must start at the
  // beginning of a line.
  const QRegularExpression line("^\\s*(0x[0-9a-f]+) \"" + QRegularExpression::escape(title) + "\"",
                                QRegularExpression::MultilineOption);
  const auto match = line.match(listing);
  return match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
}

int PicturePixels(const QImage& shot) {
  int count = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      // Counts pixels that are nearly pure red.
      if (c.red() > 230 && c.green() < 30 && c.blue() < 30) ++count;
    }
  }
  return count;
}

int DistinctColours(const QImage& shot) {
  std::set<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 2) {
    // Samples every second column and row, a quarter of the pixels, and counts distinct RGB
    // values.
    for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
  }
  return static_cast<int>(colours.size());
}

}  // namespace

class ViewerEndToEnd : public QObject {
  Q_OBJECT

 private slots:
  void showsThePage_data() {
    QTest::addColumn<bool>("office");
    QTest::addColumn<int>("docKind");
    // One row for an Office web archive marked as Word and one for a plain web archive marked as
    // PowerPoint.
    QTest::newRow("Word document from an Office web archive") << true << int(kvd::kDocWord);
    QTest::newRow("PowerPoint document") << false << int(kvd::kDocPowerPoint);
  }

  void showsThePage() {
    QFETCH(bool, office);
    QFETCH(int, docKind);
    TempDir dir;
    const fs::path runtime = dir.path() / "run";
    fs::create_directory(runtime);
    // The runtime directory gets owner-only permissions, and the private archives appear below it
    // in "kvdat".
    fs::permissions(runtime, fs::perms::owner_all);
    // The space and the Chinese characters check that the path reaches the viewer intact.
    const fs::path document = dir.path() / "测试 文档.kvd";
    kvd::DocumentOptions options;
    options.docKind = docKind;
    PackDocument(office ? OfficeWebArchive() : PlainWebArchive(), document, options);

    QProcess viewer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    viewer.setProcessEnvironment(environment);
    viewer.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer.start(g_viewer, {"/o", QString::fromStdString(document.string())});
    QVERIFY(viewer.waitForStarted());

    WId window = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        (window = FindWindow(kPageTitle)) != 0 || viewer.state() == QProcess::NotRunning, 120000);
    QVERIFY2(window, "no window captioned with the page title");

    const fs::path archives = runtime / "kvdat";
    // For PowerPoint, one archive file must remain while the page is shown. For Word, the
    // directory must be empty within 10 s.
    if (docKind == kvd::kDocPowerPoint) {
      QCOMPARE(FilesIn(archives).size(), size_t(1));
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(FilesIn(archives).empty(), 10000);
    }

    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(
        PicturePixels(shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage()) >
            12000,
        30000);
    QVERIFY(DistinctColours(shot) > 3);
    shot.save(QString("kvd_viewer_e2e_%1.png").arg(docKind));

    // After QProcess::terminate the viewer must exit normally with code 0 and leave no archive
    // behind.
    viewer.terminate();
    QVERIFY(viewer.waitForFinished(30000));
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
    QVERIFY(FilesIn(archives).empty());
  }
};

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    // Exit code 2 reports a missing viewer path.
    std::fprintf(stderr, "usage: %s PATH-TO-KvdViewer [test options]\n", argv[0]);
    return 2;
  }
  g_viewer = QString::fromLocal8Bit(argv[1]);
  QStringList arguments = app.arguments();
  // Removes the viewer path so that QTest does not read it as a test option.
  arguments.removeAt(1);
  ViewerEndToEnd test;
  return QTest::qExec(&test, arguments);
}

#include "e2e_test.moc"
