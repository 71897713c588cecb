/*
 * Builds the fixed-size security options dialog: two password groups, each a check box that
 * enables a pair of masked fields, a hidden PPT-play box, a watermark memo, OK, and a Cancel
 * button shown only in single-document mode. Options copies the controls straight into
 * SecurityOptions, with the watermark taken as the memo's wrapped lines. OK and every other way of
 * closing go through Validate, which sets confirmed_ only when both typed pairs match and
 * CheckSecurityOptions accepts the settings; showEvent clears confirmed_ for each showing. While
 * Cancel is hidden, reject will not close the dialog until validation passes.
 */
#include "optionsform.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "desktop/formstyle.h"
#include "taborder.h"

namespace kvd::packer {
namespace {

// In single-document mode OK stands at 232, beside Cancel at 320; when Cancel is hidden, OK moves
// to 320, Cancel's own place.
constexpr int kOkLeftSingle = 232;
constexpr int kOkLeftMain = 320;
constexpr int kButtonTop = 272;

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(left, top);
  // adjustSize fits the label to its text, so only the position has to be given.
  label->adjustSize();
  return label;
}

QLineEdit* AddPasswordField(QWidget* parent, const char* name, int top) {
  auto* field = Place(new QLineEdit(parent), name, 24, top, 121, 20);
  field->setEchoMode(QLineEdit::Password);
  field->setStyleSheet("lineedit-password-character: 42;");  // '*'
  // The fields are turned on only when their check box is clicked; Qt does not emit clicked for a
  // programmatic setChecked, so after one the fields would stay off.
  field->setEnabled(false);
  return field;
}

std::string Utf8(const QString& text) {
  return text.toStdString();
}

}  // namespace

OptionsForm::OptionsForm(desktop::MessageBox& messages) : messages_(messages) {
  setObjectName("OptionsForm");
  setWindowTitle("高级选项");
  desktop::MakeFixedWindow(*this, 420, 320);

  GroupBox1 = Place(new QGroupBox("密码保护", this), "GroupBox1", 24, 16, 169, 281);
  cbCommPass = Place(new QCheckBox("查看水印需要密码", GroupBox1), "cbCommPass", 24, 24, 129, 17);
  AddLabel(GroupBox1, "Label1", "水印保护密码：", 24, 48);
  meCommPass1 = AddPasswordField(GroupBox1, "meCommPass1", 64);
  AddLabel(GroupBox1, "Label2", "确认水印保护密码：", 24, 96);
  meCommPass2 = AddPasswordField(GroupBox1, "meCommPass2", 112);
  cbDocPass = Place(new QCheckBox("阅读文档需要密码", GroupBox1), "cbDocPass", 24, 152, 137, 17);
  AddLabel(GroupBox1, "Label3", "文档保护密码：", 24, 176);
  meDocPass1 = AddPasswordField(GroupBox1, "meDocPass1", 192);
  AddLabel(GroupBox1, "Label4", "确认文档保护密码：", 24, 224);
  meDocPass2 = AddPasswordField(GroupBox1, "meDocPass2", 240);

  cbAllowPptPlay = Place(new QCheckBox("允许PPT播放", this), "cbAllowPptPlay", 216, 152, 177, 17);
  // Although hidden, its state still goes into Options as allowPptPlay.
  cbAllowPptPlay->setVisible(false);
  Place(new QLabel("文档水印：", this), "Label5", 216, 182, 60, 12);
  mmComment = Place(new QTextEdit(this), "mmComment", 216, 200, 177, 57);
  mmComment->setAcceptRichText(false);
  // WatermarkLines splits the text at these visual wraps, so the memo's width decides how the
  // watermark is cut into lines.
  mmComment->setLineWrapMode(QTextEdit::WidgetWidth);
  // A scroll bar that is always present keeps the text width constant, so the wrap points do not
  // move when the text grows long enough to need scrolling.
  mmComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  btnOk = Place(new QPushButton("确定", this), "btnOk", kOkLeftSingle, kButtonTop, 75, 25);
  btnOk->setDefault(true);
  btnCancel = Place(new QPushButton("取消", this), "btnCancel", 320, kButtonTop, 75, 25);
  btnCancel->setVisible(false);

  ChainTabOrder({meCommPass1, meCommPass2, meDocPass1, meDocPass2, cbCommPass, cbDocPass, mmComment,
                 btnOk, cbAllowPptPlay, btnCancel});

  connect(cbCommPass, &QCheckBox::clicked, this, &OptionsForm::cbCommPassClick);
  connect(cbDocPass, &QCheckBox::clicked, this, &OptionsForm::cbDocPassClick);
  connect(btnOk, &QPushButton::clicked, this, &OptionsForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &OptionsForm::btnCancelClick);
}

void OptionsForm::SetSingleDocumentMode(bool single) {
  btnCancel->setVisible(single);
  // For example, single = true shows Cancel at 320 and puts OK at 232; false hides Cancel and puts
  // OK at 320.
  btnOk->move(single ? kOkLeftSingle : kOkLeftMain, kButtonTop);
}

SecurityOptions OptionsForm::Options() const {
  SecurityOptions options;
  options.watermarkPasswordRequired = cbCommPass->isChecked();
  // Only the first field of each pair is read; the second is used only for the comparison in
  // Validate.
  options.watermarkPassword = Utf8(meCommPass1->text());
  options.docPasswordRequired = cbDocPass->isChecked();
  options.docPassword = Utf8(meDocPass1->text());
  options.allowPptPlay = cbAllowPptPlay->isChecked();
  options.watermarkLines = WatermarkLines();
  return options;
}

void OptionsForm::showEvent(QShowEvent* event) {
  // Each showing starts unconfirmed, so Confirmed reports only how the latest showing ended.
  confirmed_ = false;
  QDialog::showEvent(event);
}

void OptionsForm::keyPressEvent(QKeyEvent* event) {
  // Esc presses Cancel, and does nothing while Cancel is hidden.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (btnCancel->isVisible()) btnCancel->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void OptionsForm::reject() {
  // In single-document mode this always closes; in main-window mode the close is refused, after an
  // error box, until the settings pass.
  if (FormCloseQuery()) QDialog::reject();
}

void OptionsForm::cbCommPassClick() {
  meCommPass1->setEnabled(cbCommPass->isChecked());
  meCommPass2->setEnabled(cbCommPass->isChecked());
}

void OptionsForm::cbDocPassClick() {
  meDocPass1->setEnabled(cbDocPass->isChecked());
  meDocPass2->setEnabled(cbDocPass->isChecked());
}

void OptionsForm::btnOkClick() {
  Validate();
  // Validate shows its own error; in main-window mode FormCloseQuery validates again over the same
  // controls, so it passes whenever Validate just passed.
  if (confirmed_ && FormCloseQuery()) QDialog::accept();
}

void OptionsForm::btnCancelClick() {
  // Cleared before reject so that Cancel never leaves the dialog confirmed.
  confirmed_ = false;
  reject();
}

bool OptionsForm::FormCloseQuery() {
  // A visible Cancel means single-document mode, where closing needs no test.
  if (btnCancel->isVisible()) return true;
  Validate();
  return confirmed_;
}

void OptionsForm::Validate() {
  // Reset first so that each early refusal below leaves the dialog unconfirmed.
  confirmed_ = false;
  auto refuse = [this](const std::string& message) {
    messages_.Show(message, desktop::kErrorCaption, desktop::MessageIcon::kError);
  };
  // The pair is compared only when its box is ticked; an unticked pair may differ freely.
  if (cbCommPass->isChecked() && meCommPass1->text() != meCommPass2->text()) {
    return refuse("两次输入的水印保护密码不同");
  }
  if (cbDocPass->isChecked() && meDocPass1->text() != meDocPass2->text()) {
    return refuse("两次输入的文档保护密码不同");
  }
  // Options includes the watermark lines, so the memo's text is checked here too.
  if (const auto problem = CheckSecurityOptions(Options())) return refuse(*problem);
  confirmed_ = true;
}

std::vector<std::string> OptionsForm::WatermarkLines() const {
  QTextDocument* document = mmComment->document();
  // Forcing the document size lays out every block, so each block's QTextLayout holds its lines
  // before lineCount is read.
  document->documentLayout()->documentSize();  // lays out every line
  std::vector<std::string> lines;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    const QTextLayout* layout = block.layout();
    // A block with no laid-out lines goes in whole, as one line.
    if (layout == nullptr || layout->lineCount() == 0) {
      lines.push_back(Utf8(text));
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      // textStart and textLength index into the block's text; for example, "abcdef" wrapped after
      // "abcd" gives "abcd" and then "ef".
      lines.push_back(Utf8(text.mid(line.textStart(), line.textLength())));
    }
  }
  // The empty line after a final line break is not shown as a line of text.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace kvd::packer
