// What the packer does when it starts, by its command line: the version box, adding or removing
// the file manager's command, packing one document after one showing of the options dialog, or
// waiting in the main window.
#pragma once

#include <string>

#include "commandline.h"
#include "desktop/messagebox.h"

namespace kvd::packer {

class StartupHost {
 public:
  virtual ~StartupHost() = default;
  virtual desktop::MessageBox& Messages() = 0;
  virtual int RegisterConvertVerb() = 0;
  virtual void UnregisterConvertVerb() = 0;
  virtual void SetSourceText(const std::string& text) = 0;
  virtual void SetTargetText(const std::string& text) = 0;
  // Single-document mode gives the options dialog its Cancel button; it holds from then on.
  virtual void SetSingleDocumentMode(bool single) = 0;
  // Shows the options dialog (the main window's options button); gives whether it was confirmed.
  virtual bool ShowOptions() = 0;
  // The packing run (the main window's OK button).
  virtual void RunPacking() = 0;
};

// Serves the modes /V, /init, /uninit and kOpen. True when the program should end now; false
// when the main window stays open for the user. An error from the packing run leaves through
// here, and the window then stays open.
bool FormShow(const Command& command, StartupHost& host);

}  // namespace kvd::packer
