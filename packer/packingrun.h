// The packing run behind the main window's OK button: copy the Office file into a private
// folder, convert the copy to a web archive, pack the archive into the KVD secure document, and
// report each step and every failure in the status line and in message boxes.
#pragma once

#include <string>

#include "convert/converter.h"
#include "desktop/messagebox.h"
#include "securityoptions.h"

namespace kvd::packer {

// What the run needs from the main window.
class PackingWindow {
 public:
  virtual ~PackingWindow() = default;
  virtual std::string SourceText() const = 0;  // leDocFile, UTF-8
  virtual std::string TargetText() const = 0;  // leTargetFile, UTF-8
  virtual void SetTargetText(const std::string& text) = 0;
  virtual void FocusSource() = 0;
  virtual void FocusTarget() = 0;
  virtual void SetOkEnabled(bool enabled) = 0;
  // On while a run is under way: every control that could start another run is off.
  virtual void SetRunning(bool running) = 0;
  // Shows the text and lets the window repaint before the run goes on.
  virtual void ShowStatus(const std::string& text) = 0;
  virtual void CloseWindow() = 0;
};

// The longest path and the longest password the document's buffers were made for, in GBK bytes.
constexpr std::size_t kMaxPathBytes = 259;

class PackingRun {
 public:
  PackingRun(PackingWindow& window, desktop::MessageBox& messages, OfficeConverter& converter)
      : window_(window), messages_(messages), converter_(converter) {}

  // One run over the window's names and the given options. True when the document was made
  // (the window is then closed). A converter's error is not caught here: it leaves the run after
  // the intermediate files are gone and OK stays off, for the application's error display.
  // A call while a run is under way does nothing and gives false.
  bool Run(const SecurityOptions& options);

  bool running() const { return running_; }

 private:
  bool Pack(const SecurityOptions& options);
  bool Fail(const std::string& message);
  void Refuse(const std::string& message);

  PackingWindow& window_;
  desktop::MessageBox& messages_;
  OfficeConverter& converter_;
  bool running_ = false;
};

}  // namespace kvd::packer
