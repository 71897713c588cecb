/*
 * Qt Test cases for the password dialog, the watermark dialog and the main window: their layouts,
 * every way to confirm or cancel, how watermark text becomes memo lines, and that the main window
 * runs its startup action once. Modal dialogs are driven by WhenShown, which must be queued before
 * the blocking call that shows the dialog.
 */
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "inputpass.h"
#include "mainform.h"
#include "viewcomment.h"

using kvd::viewer::InputPassForm;
using kvd::viewer::ViewCommentForm;

using DialogAction = std::function<void(QDialog*)>;
// Registered so that QFETCH can carry these types in data columns.
Q_DECLARE_METATYPE(DialogAction)
Q_DECLARE_METATYPE(std::optional<std::string>)

class FormsTest : public QObject {
  Q_OBJECT

 private:
  // Runs action on the modal dialog once it is shown and active; a dialog the action left open
  // (a failed check) is closed so that the test goes on.
  static void WhenShown(const DialogAction& action) {
    // The zero-delay timer fires only once the event loop runs, which happens inside the dialog's
    // exec, so the active modal widget is by then the dialog. QFAIL here leaves only the lambda.
    QTimer::singleShot(0, [action] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) QFAIL("no modal dialog");
      if (QTest::qWaitForWindowActive(dialog)) action(dialog);
      // Rejecting ends exec, so the blocking call returns even when a check failed.
      if (dialog->isVisible()) dialog->done(QDialog::Rejected);
    });
  }

 private slots:
  void passwordDialogLayout() {
    InputPassForm form;
    QCOMPARE(form.windowTitle(), QString("密码验证"));
    QCOMPARE(form.size(), QSize(226, 120));
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.font().pixelSize(), 12);
    QCOMPARE(form.lePass->geometry(), QRect(32, 32, 161, 20));
    QCOMPARE(form.lePass->echoMode(), QLineEdit::Password);
    // 32767 is QLineEdit's default maximum length.
    QCOMPARE(form.lePass->maxLength(), 32767);
    QCOMPARE(form.lePassLabel->text(), QString("此处输入密码："));
    // bottom() is top plus height minus one, so plus one gives the first row below the label,
    // three pixels above the field at 32.
    QCOMPARE(form.lePassLabel->geometry().bottom() + 1 + 3, 32);
    QCOMPARE(form.Button1->text(), QString("确定"));
    QCOMPARE(form.Button1->geometry(), QRect(32, 72, 75, 25));
    QVERIFY(form.Button1->isDefault());
    QCOMPARE(form.Button2->text(), QString("取消"));
    QCOMPARE(form.Button2->geometry(), QRect(120, 72, 75, 25));
  }

  void askPassword_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<DialogAction>("action");
    QTest::addColumn<std::optional<std::string>>("expected");
    const auto key = [](Qt::Key k) {
      // Keys go to whichever widget has focus.
      return DialogAction([k](QDialog* d) { QTest::keyClick(d->focusWidget(), k); });
    };
    const auto click = [](const char* name) {
      return DialogAction([name](QDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(name), Qt::LeftButton);
      });
    };
    QTest::newRow("Enter confirms")
        << "Pass 1" << key(Qt::Key_Return) << std::optional<std::string>("Pass 1");
    QTest::newRow("确定 confirms")
        << "密码" << click("Button1") << std::optional<std::string>("密码");
    // Confirming an empty field gives an empty string, not a cancel.
    QTest::newRow("确定 on an empty field")
        << "" << click("Button1") << std::optional<std::string>("");
    QTest::newRow("Esc cancels") << "Pass 1" << key(Qt::Key_Escape) << std::optional<std::string>();
    QTest::newRow("取消 cancels") << "Pass 1" << click("Button2") << std::optional<std::string>();
    QTest::newRow("close box cancels")
        << "Pass 1" << DialogAction([](QDialog* d) { d->close(); }) << std::optional<std::string>();
  }

  void askPassword() {
    QFETCH(QString, typed);
    QFETCH(DialogAction, action);
    QFETCH(std::optional<std::string>, expected);
    InputPassForm form;
    WhenShown([&](QDialog* dialog) {
      QCOMPARE(dialog, &form);
      // Focus starts in the field. Tab and Backtab check the order and bring focus back, so a
      // Return reaches the field and triggers the default button.
      QCOMPARE(QApplication::focusWidget(), form.lePass);
      QTest::keyClick(form.lePass, Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), form.Button1);
      QTest::keyClick(form.Button1, Qt::Key_Backtab);
      form.lePass->insert(typed);  // keyClicks types ASCII only
      action(dialog);
    });
    // AskPassword blocks until the queued action closes the dialog.
    QCOMPARE(form.AskPassword(), expected);
    QVERIFY(!form.isVisible());
  }

  void watermarkDialogLayout() {
    ViewCommentForm form;
    QCOMPARE(form.windowTitle(), QString("水印信息"));
    QCOMPARE(form.size(), QSize(395, 225));
    QCOMPARE(form.Button1->text(), QString("关闭"));
    QCOMPARE(form.Button1->geometry(), QRect(288, 184, 75, 25));
    QVERIFY(form.Button1->isDefault());
    QCOMPARE(form.meComm->geometry(), QRect(16, 16, 361, 153));
    QVERIFY(form.meComm->isReadOnly());
    QCOMPARE(form.meComm->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(form.meComm->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  }

  void watermarkLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("a LF b") << "a\nb" << QStringList{"a", "b"};
    // A final line feed adds no empty last line.
    QTest::newRow("final LF adds nothing") << "a\n" << QStringList{"a"};
    QTest::newRow("LF LF gives an empty line") << "a\n\nb" << QStringList{"a", "", "b"};
    QTest::newRow("leading LF") << "\na" << QStringList{"", "a"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("Chinese") << "机密\n内部资料" << QStringList{"机密", "内部资料"};
  }

  void watermarkLines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    ViewCommentForm form;
    // The first fill shows that the second one replaces the old lines.
    form.FillMemo("old text\nto be replaced");
    form.FillMemo(text.toStdString());
    const QString memo = form.meComm->toPlainText();
    // QString::split on an empty string gives one empty item, so an empty memo is mapped to no
    // lines.
    const QStringList shown = memo.isEmpty() ? QStringList{} : memo.split('\n');
    QCOMPARE(shown, lines);
  }

  void watermarkDialogCloses_data() {
    QTest::addColumn<DialogAction>("action");
    QTest::newRow("Enter") << DialogAction(
        [](QDialog* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); });
    QTest::newRow("Esc") << DialogAction(
        [](QDialog* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Escape); });
    QTest::newRow("关闭") << DialogAction([](QDialog* d) {
      QTest::mouseClick(d->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
  }

  void watermarkDialogCloses() {
    QFETCH(DialogAction, action);
    ViewCommentForm form;
    WhenShown([&](QDialog* dialog) {
      // ShowWatermark gives the button focus before exec.
      QCOMPARE(QApplication::focusWidget(), form.Button1);
      QCOMPARE(form.meComm->toPlainText(), QString("第一行\n第二行"));
      action(dialog);
    });
    form.ShowWatermark("第一行\n第二行");
    QVERIFY(!form.isVisible());
  }

  void mainWindowStartsUpOnce() {
    struct Boxes : kvd::desktop::MessageBox {
      void Show(const std::string& text, const std::string&, kvd::desktop::MessageIcon) override {
        shown.push_back(text);
      }
      std::vector<std::string> shown;
    } boxes;
    InputPassForm prompt;
    ViewCommentForm watermark;
    QElapsedTimer clock;
    clock.start();
    // "/V" asks only for a version box, so no browser engine is created.
    kvd::viewer::MainForm form(kvd::viewer::ParseCommandLine({"/V"}), prompt, watermark, boxes,
                               clock);
    QCOMPARE(form.windowTitle(), kvd::viewer::InitialCaption());
    QCOMPARE(form.statusBar()->height(), 19);
    QCOMPARE(form.OpenDialog1->windowTitle(), QString("打开KVD安全文档"));
    QCOMPARE(form.OpenDialog1->nameFilters(), QStringList{"KVD Document (*.kvd)"});
    QVERIFY(!form.cwbMain);  // no browser engine for a version box
    form.show();
    // The box comes after show(), so the test waits for it. Showing the window a second time must
    // not show it again.
    QTRY_COMPARE(boxes.shown.size(), size_t(1));
    form.hide();
    form.show();
    QTest::qWait(50);
    QCOMPARE(boxes.shown.size(), size_t(1));
  }
};

// QTEST_MAIN builds the application object before the tests run.
QTEST_MAIN(FormsTest)
#include "forms_test.moc"
