/*
 * Drives the options dialog and the main window with Qt test events: ticking password pairs, OK
 * validation, how each mode closes, what persists between showings and how memo lines come back,
 * then when the main window enables OK, browsing, and locking during a run. Widgets are found by
 * object name, message boxes are recorded instead of shown, and fake choosers and a fake converter
 * answer the main window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

#include "mainform.h"
#include "optionsform.h"
#include "testsupport.h"

namespace kvd::packer {
namespace {

template <typename Widget>
Widget* Child(QWidget& parent, const char* name) {
  // A missing name records a non-fatal failure naming the widget, and the caller gets whatever was
  // found, possibly null.
  auto* child = parent.findChild<Widget*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

class OptionsFormTest : public ::testing::Test {
 protected:
  // Each test starts in main-window mode: no Cancel button, and closing runs the pair tests.
  void SetUp() override { form_.SetSingleDocumentMode(false); }

  QCheckBox* Box(const char* name) { return Child<QCheckBox>(form_, name); }
  QLineEdit* Field(const char* name) { return Child<QLineEdit>(form_, name); }
  QPushButton* Button(const char* name) { return Child<QPushButton>(form_, name); }
  QTextEdit* Memo() { return Child<QTextEdit>(form_, "mmComment"); }

  void Tick(const char* box, const QString& first, const QString& second, const char* firstField,
            const char* secondField) {
    // A click toggles the tick rather than setting it, so calling Tick on a ticked box unticks it.
    QTest::mouseClick(Box(box), Qt::LeftButton);
    Field(firstField)->setText(first);
    Field(secondField)->setText(second);
  }
  void ShowAndWait() {
    form_.show();
    // Waiting for exposure makes the window really shown before clicks and keys are sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }

  testing::RecordedMessages messages_;
  OptionsForm form_{messages_};
};

TEST_F(OptionsFormTest, ATickEnablesItsPairAndUntickingKeepsTheText) {
  ShowAndWait();
  EXPECT_FALSE(Field("meCommPass1")->isEnabled());
  EXPECT_FALSE(Field("meDocPass2")->isEnabled());
  Tick("cbDocPass", "abc", "abc", "meDocPass1", "meDocPass2");
  EXPECT_TRUE(Field("meDocPass1")->isEnabled());
  EXPECT_TRUE(Field("meDocPass2")->isEnabled());
  EXPECT_FALSE(Field("meCommPass1")->isEnabled());
  // Unticking disables the pair but keeps its text, and Options then reports no document password
  // required.
  QTest::mouseClick(Box("cbDocPass"), Qt::LeftButton);
  EXPECT_FALSE(Field("meDocPass1")->isEnabled());
  EXPECT_EQ(Field("meDocPass1")->text(), "abc");
  EXPECT_FALSE(form_.Options().docPasswordRequired);
}

// The watermark pair is tested first, so with both pairs differing only its box appears.
// Comparison is case-sensitive, an unticked pair is skipped even when it differs, an empty
// required password passes, and 256 bytes exceeds the 255-byte limit.
TEST_F(OptionsFormTest, OkValidatesTheWatermarkPairFirstThenTheDocumentPair) {
  const struct {
    const char* name;
    QString comm1, comm2, doc1, doc2;
    bool tickComm, tickDoc;
    std::vector<std::string> boxes;
  } cases[] = {
      {"both differ", "a", "b", "c", "d", true, true, {"两次输入的水印保护密码不同"}},
      {"document pair differs in case",
       "a",
       "a",
       "Secret",
       "secret",
       true,
       true,
       {"两次输入的文档保护密码不同"}},
      {"unticked pair is not tested", "a", "b", "", "", false, true, {}},
      {"required empty password", "", "", "", "", false, true, {}},
      {"too long",
       QString(256, 'p'),
       QString(256, 'p'),
       "",
       "",
       true,
       false,
       {"水印保护密码过长，最多 255 字节"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same form is reused, so boxes are cleared and setChecked sets each tick directly instead
    // of toggling it.
    messages_.shown.clear();
    Box("cbCommPass")->setChecked(c.tickComm);
    Box("cbDocPass")->setChecked(c.tickDoc);
    Field("meCommPass1")->setText(c.comm1);
    Field("meCommPass2")->setText(c.comm2);
    Field("meDocPass1")->setText(c.doc1);
    Field("meDocPass2")->setText(c.doc2);
    ShowAndWait();
    QTest::mouseClick(Button("btnOk"), Qt::LeftButton);
    EXPECT_EQ(messages_.Texts(), c.boxes);
    // A box means the dialog stayed open unconfirmed; no box means OK closed it confirmed.
    EXPECT_EQ(form_.isVisible(), !c.boxes.empty());
    EXPECT_EQ(form_.Confirmed(), c.boxes.empty());
    // hide, unlike close, sends no close event, so the next case starts hidden without another
    // validation.
    form_.hide();
  }
}

TEST_F(OptionsFormTest, MainWindowModeClosesOnlyWithMatchingPairs) {
  // In main-window mode Cancel is hidden and OK sits at x 320; single-document mode moves OK to
  // 232, beside the visible Cancel.
  EXPECT_TRUE(Button("btnCancel")->isHidden());
  EXPECT_EQ(Button("btnOk")->x(), 320);
  ShowAndWait();
  Tick("cbCommPass", "x", "y", "meCommPass1", "meCommPass2");

  // Escape is ignored in this mode: no close and no box.
  QTest::keyClick(&form_, Qt::Key_Escape);
  EXPECT_TRUE(form_.isVisible());
  EXPECT_TRUE(messages_.shown.empty());

  form_.close();  // the title bar's close box
  // Closing with a differing pair shows the mismatch box and refuses to close.
  EXPECT_TRUE(form_.isVisible());
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"两次输入的水印保护密码不同"});
  EXPECT_FALSE(form_.Confirmed());

  // Once the pair matches, closing the window counts as confirming.
  Field("meCommPass2")->setText("x");
  form_.close();
  EXPECT_FALSE(form_.isVisible());
  EXPECT_TRUE(form_.Confirmed());
}

TEST_F(OptionsFormTest, SingleDocumentModeClosesWithoutTestsAndIsNotConfirmed) {
  // Each closer hides the dialog unconfirmed without testing pairs. Tick toggles cbDocPass, so the
  // box is ticked, unticked, then ticked again across the three closers, and the result must not
  // change.
  form_.SetSingleDocumentMode(true);
  EXPECT_EQ(Button("btnOk")->x(), 232);
  const std::function<void()> closers[] = {
      [&] { form_.close(); },
      [&] { QTest::keyClick(&form_, Qt::Key_Escape); },
      [&] { QTest::mouseClick(Button("btnCancel"), Qt::LeftButton); },
  };
  for (const auto& close : closers) {
    ShowAndWait();
    EXPECT_TRUE(Button("btnCancel")->isVisible());
    Tick("cbDocPass", "x", "y", "meDocPass1", "meDocPass2");
    close();
    EXPECT_FALSE(form_.isVisible());
    EXPECT_FALSE(form_.Confirmed());
    EXPECT_TRUE(messages_.shown.empty());
  }
}

TEST_F(OptionsFormTest, SettingsStayBetweenShowingsAndEachShowingClearsConfirmed) {
  ShowAndWait();
  Tick("cbDocPass", "pw", "pw", "meDocPass1", "meDocPass2");
  Memo()->setPlainText("机密");
  QTest::keyClick(Field("meDocPass2"), Qt::Key_Return);  // Enter presses OK
  EXPECT_FALSE(form_.isVisible());
  EXPECT_TRUE(form_.Confirmed());
  // A new showing clears Confirmed but keeps the ticks, the passwords and the memo, which Options
  // returns.
  ShowAndWait();
  EXPECT_FALSE(form_.Confirmed());
  const SecurityOptions options = form_.Options();
  EXPECT_TRUE(options.docPasswordRequired);
  EXPECT_EQ(options.docPassword, "pw");
  EXPECT_EQ(options.watermarkLines, std::vector<std::string>{"机密"});
}

TEST_F(OptionsFormTest, WatermarkLinesAreTheLinesTheMemoShows) {
  ShowAndWait();
  // An empty memo gives no lines, a trailing newline adds no line, a lone newline gives one empty
  // line, and blank lines inside the text are kept.
  const struct {
    QString text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"abc\n", {"abc"}},
      {"\nabc\n\nde", {"", "abc", "", "de"}},
  };
  for (const auto& c : cases) {
    Memo()->setPlainText(c.text);
    EXPECT_EQ(form_.Options().watermarkLines, c.lines) << c.text.toStdString();
  }

  // A line wider than the memo comes back in the pieces the memo wraps it into.
  const QString wide = QString("保密").repeated(40);
  Memo()->setPlainText(wide);
  const auto lines = form_.Options().watermarkLines;
  ASSERT_GE(lines.size(), 2u);
  // Two or more pieces joining back to the original show the wrap splits without dropping or
  // adding characters.
  std::string joined;
  for (const auto& line : lines) joined += line;
  EXPECT_EQ(joined, wide.toStdString());
}

// Answers the choosers from a list; cancels when it is empty.
class FakeChooser : public FileChooser {
 public:
  std::optional<std::string> ChooseSource(const std::string& filter) override {
    // Each chooser checks the exact filter text its dialog is given before answering.
    EXPECT_EQ(filter, "Office document file (*.doc, *.ppt, *.xls)|*.doc;*.ppt;*.xls");
    return Next();
  }
  std::optional<std::string> ChooseTarget(const std::string& filter) override {
    EXPECT_EQ(filter, "KVD document file (*.kvd)|*.kvd");
    return Next();
  }
  std::vector<std::string> answers;

 private:
  std::optional<std::string> Next() {
    // Answers are removed as used, so a test queues one answer for each dialog it expects.
    if (answers.empty()) return std::nullopt;
    std::string answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

// Word conversion only runs the test's during callback and writes nothing, so a run can be
// inspected mid-way and then fails for lack of an archive; the other two conversions do nothing.
class StalledConverter : public OfficeConverter {
 public:
  void ConvertWordToMht(const std::filesystem::path&, const std::filesystem::path&) override {
    during();
  }
  void ConvertExcelToMht(const std::filesystem::path&, const std::filesystem::path&) override {}
  void ConvertPowerPointToMht(const std::filesystem::path&, const std::filesystem::path&) override {
  }
  std::function<void()> during = [] {};
};

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Main-window mode means the close in CloseOptionsWhenShown goes through pair validation.
    options_.SetSingleDocumentMode(false);
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }

  // Closes the options dialog as soon as it is shown, counting its showings.
  void CloseOptionsWhenShown() {
    // The zero-delay timer fires at the next event-loop pass, so it is armed before the click that
    // shows the dialog; if the dialog is not visible then, it is closed without counting.
    QTimer::singleShot(0, &options_, [this] {
      if (options_.isVisible()) ++optionsShown_;
      options_.close();
    });
  }
  QPushButton* Button(const char* name) { return Child<QPushButton>(form_, name); }
  QLineEdit* Field(const char* name) { return Child<QLineEdit>(form_, name); }

  testing::RecordedMessages messages_;
  OptionsForm options_{messages_};
  StalledConverter converter_;
  FakeChooser chooser_;
  // Members are built in declaration order, and the form takes references to the dialog, the
  // recorder, the converter and the chooser, so those come first.
  MainForm form_{options_, messages_, converter_, chooser_};
  int optionsShown_ = 0;
};

TEST_F(MainFormTest, OkComesOnOnlyAfterTheOptionsDialog) {
  EXPECT_FALSE(Button("btnOk")->isEnabled());
  QTest::keyClicks(Field("leDocFile"), "/docs/plan.doc");
  QTest::keyClicks(Field("leTargetFile"), "/docs/plan.kvd");
  // Typing both names does not enable OK; only a showing of the options dialog does.
  EXPECT_FALSE(Button("btnOk")->isEnabled());
  CloseOptionsWhenShown();
  QTest::mouseClick(Button("btnOptions"), Qt::LeftButton);
  EXPECT_EQ(optionsShown_, 1);
  EXPECT_TRUE(Button("btnOk")->isEnabled());
}

TEST_F(MainFormTest, BrowsingForTheSourceDerivesTheTargetOrLeavesItAlone) {
  chooser_.answers = {"/docs/plan.pptx"};
  // A .pptx source gives no target, so the target field stays empty and OK stays disabled.
  QTest::mouseClick(Button("Button2"), Qt::LeftButton);
  EXPECT_EQ(Field("leDocFile")->text(), "/docs/plan.pptx");
  EXPECT_EQ(Field("leTargetFile")->text(), "");
  EXPECT_FALSE(Button("btnOk")->isEnabled());

  chooser_.answers = {"/docs/plan.PPT"};
  CloseOptionsWhenShown();
  // Upper-case .PPT still gives plan.kvd, since only the dot's position matters, and the options
  // dialog shows once.
  QTest::mouseClick(Button("Button2"), Qt::LeftButton);
  EXPECT_EQ(Field("leTargetFile")->text(), "/docs/plan.kvd");
  EXPECT_EQ(optionsShown_, 1);
  EXPECT_TRUE(Button("btnOk")->isEnabled());

  // With no answers left the chooser cancels and the source field keeps its text.
  QTest::mouseClick(Button("Button2"), Qt::LeftButton);  // cancelled
  EXPECT_EQ(Field("leDocFile")->text(), "/docs/plan.PPT");

  chooser_.answers = {"/out/other"};
  CloseOptionsWhenShown();
  // Button3 takes the target exactly as chosen, with no .kvd added, and shows the options dialog
  // again.
  QTest::mouseClick(Button("Button3"), Qt::LeftButton);
  EXPECT_EQ(Field("leTargetFile")->text(), "/out/other");
  EXPECT_EQ(optionsShown_, 2);
}

TEST_F(MainFormTest, WhileARunIsUnderWayNothingCanStartAnotherOrCloseTheWindow) {
  auto scratch = testing::Scratch();
  const std::string source = (scratch.path() / "a.doc").string();
  testing::WriteFile(source, "doc");
  Field("leDocFile")->setText(QString::fromStdString(source));
  Field("leTargetFile")->setText(QString::fromStdString((scratch.path() / "a.kvd").string()));
  CloseOptionsWhenShown();
  QTest::mouseClick(Button("btnOptions"), Qt::LeftButton);

  // Mid-conversion, all four buttons are disabled and closing the window is refused.
  converter_.during = [&] {
    for (const char* name : {"btnOk", "btnOptions", "Button2", "Button3"}) {
      EXPECT_FALSE(Button(name)->isEnabled()) << name;
    }
    form_.close();
    EXPECT_TRUE(form_.isVisible());
  };
  QTest::mouseClick(Button("btnOk"), Qt::LeftButton);  // no archive is made: a failure
  // The failure appears both in a box and in the status bar, and all four buttons are enabled
  // again.
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"转换文档格式失败"});
  for (const char* name : {"btnOk", "btnOptions", "Button2", "Button3"}) {
    EXPECT_TRUE(Button(name)->isEnabled()) << name;
  }
  EXPECT_EQ(Child<QStatusBar>(form_, "sbMain")->currentMessage(), "转换文档格式失败");
  EXPECT_TRUE(form_.isVisible());
}

}  // namespace
}  // namespace kvd::packer
