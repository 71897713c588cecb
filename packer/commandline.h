// What KvdMaker was asked to do, from its arguments. Switches are whole arguments: on Linux every
// path starts with '/', so a search inside the text would find "/V" or "/init" in paths.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kvd::packer {

// Packing without a window, for scripts: the passwords and the watermark come from files, never
// from the command line, which other users can read.
struct BatchRequest {
  std::string source;
  std::string target;  // empty: derived from the source
  std::optional<std::string> passwordFile;
  std::optional<std::string> watermarkPasswordFile;
  std::optional<std::string> watermarkFile;
};

struct Command {
  enum class Mode {
    kVersionBox,  // "/V"
    kRegister,    // "/init"
    kUnregister,  // "/uninit"
    kOpen,     // the main window, with source (may be empty) from "/o PATH" or the first argument
    kHelp,     // --help
    kVersion,  // --version
    kBatch,    // --batch
    kUsageError,  // error says why
  };
  Mode mode = Mode::kOpen;
  std::string source;
  BatchRequest batch;
  std::string error;
};

// arguments are the program's arguments without its own path. In order, the first that applies:
// --help, --version, --batch, "/V", "/init", "/uninit", "/o" (the next argument is the source),
// the first argument as the source.
Command ParseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints.
std::string UsageText();
// The line --version prints.
std::string VersionText();

}  // namespace kvd::packer
