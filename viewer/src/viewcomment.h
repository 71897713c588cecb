// The watermark dialog "水印信息": the text, one memo line per line of the text.
#pragma once

#include <QDialog>

#include "openflow.h"

class QPlainTextEdit;
class QPushButton;

namespace kvd::viewer {

class ViewCommentForm : public QDialog, public WatermarkView {
 public:
  explicit ViewCommentForm(QWidget* parent = nullptr);

  // Fills the memo and shows the dialog modally.
  void ShowWatermark(const std::string& utf8Text) override;
  // Replaces the memo's lines with those of the text, cut at line feeds.
  void FillMemo(const std::string& utf8Text);

  QPushButton* Button1 = nullptr;  // "关闭"
  QPlainTextEdit* meComm = nullptr;
};

}  // namespace kvd::viewer
