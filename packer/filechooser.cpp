#include "filechooser.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace kvd::packer {
namespace {

// "Office document file (*.doc, *.ppt, *.xls)|*.doc;*.ppt;*.xls": Qt reads the patterns from
// the last parentheses, which the dialog then hides, so the description shows as written.
QString QtFilter(const std::string& filter) {
  const QString text = QString::fromStdString(filter);
  const qsizetype bar = text.indexOf('|');
  if (bar < 0) return text;
  return text.left(bar) + " (" + text.mid(bar + 1).split(';').join(' ') + ")";
}

std::optional<std::string> Run(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace

std::optional<std::string> QtFileChooser::ChooseSource(const std::string& filter) {
  QFileDialog dialog(nullptr, QString(), QString(), QtFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return Run(dialog);
}

std::optional<std::string> QtFileChooser::ChooseTarget(const std::string& filter) {
  QFileDialog dialog(nullptr, QString(), QString::fromStdString(lastTarget_), QtFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  auto chosen = Run(dialog);
  if (chosen) lastTarget_ = *chosen;
  return chosen;
}

}  // namespace kvd::packer
