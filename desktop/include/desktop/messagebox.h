// Message boxes as the programs' decision logic sees them: a text, a caption and an icon, one OK
// button, no owner window. The logic talks to this interface so that tests can record the boxes.
#pragma once

#include <string>

namespace kvd::desktop {

enum class MessageIcon { kError, kInformation };

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Texts are UTF-8. Returns when the user has dismissed the box.
  virtual void Show(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
};

// The caption of every error box.
inline const std::string kErrorCaption = "错误";

// A QMessageBox without parent, modal, with one OK button.
class QtMessageBox : public MessageBox {
 public:
  void Show(const std::string& text, const std::string& caption, MessageIcon icon) override;
};

}  // namespace kvd::desktop
