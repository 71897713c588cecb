/*
 * Turns KvdMaker's arguments into a Command without throwing. ParseCommandLine looks for
 * whole-argument switches in a fixed priority, and on --batch hands the whole list to ParseBatch,
 * which walks it left to right, sorting options from operands. Bad usage comes back as a
 * kUsageError command with its message, including option errors thrown during the batch walk.
 */
#include "commandline.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kvd::packer {
namespace {

bool Has(const std::vector<std::string>& arguments, const std::string& word) {
  return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
}

// Leaves every other field of the command at its default.
Command UsageError(std::string error) {
  Command command;
  command.mode = Command::Mode::kUsageError;
  command.error = std::move(error);
  return command;
}

// The option's value: after '=' in the same argument, else the next argument.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& i,
                                       const std::string& option) {
  const std::string& argument = arguments[i];
  // Accepts both "--password-file=a.pw" and "--password-file a.pw". The = form gives the text
  // after the =, which may be empty.
  if (argument.size() > option.size() && argument.starts_with(option + "=")) {
    return argument.substr(option.size() + 1);
  }
  if (argument != option) return std::nullopt;
  // A missing value throws; ParseBatch catches it and returns a usage error.
  if (i + 1 >= arguments.size()) throw std::invalid_argument(option + " needs a file name");
  // Advancing the caller's index makes its loop skip the value. The next argument is taken as it
  // is, even when it starts with "--".
  return arguments[++i];
}

std::optional<std::string>* BatchOption(BatchRequest& request, const std::string& argument,
                                        std::string& option) {
  // Each option maps to the request field it fills. option receives the bare name, so OptionValue
  // can split off an = value.
  const std::pair<const char*, std::optional<std::string>*> options[] = {
      {"--password-file", &request.passwordFile},
      {"--watermark-password-file", &request.watermarkPasswordFile},
      {"--watermark-file", &request.watermarkFile},
  };
  for (const auto& [name, slot] : options) {
    // Only the whole name or name= matches, so "--password-file-old" matches nothing and becomes
    // an unknown option.
    if (argument == name || argument.starts_with(std::string(name) + "=")) {
      option = name;
      return slot;
    }
  }
  return nullptr;
}

Command ParseBatch(const std::vector<std::string>& arguments) {
  Command command;
  command.mode = Command::Mode::kBatch;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  try {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const std::string& argument = arguments[i];
      std::string option;
      // After "--" every argument is an operand. Before it, anything not starting with "--" is
      // one, including "-" and "/o".
      if (optionsEnded || !argument.starts_with("--")) {
        operands.push_back(argument);
      } else if (argument == "--") {
        optionsEnded = true;
      } else if (argument == "--batch") {
        // --batch itself is skipped wherever it stands before "--"; after "--" it would be an
        // operand.
        continue;
      } else if (auto* slot = BatchOption(command.batch, argument, option)) {
        *slot = OptionValue(arguments, i, option);
      } else {
        return UsageError("unknown option " + argument);
      }
    }
  } catch (const std::invalid_argument& error) {
    return UsageError(error.what());
  }
  // Exactly one or two operands are allowed: the source and an optional target.
  if (operands.empty()) return UsageError("--batch needs the Office document to pack");
  if (operands.size() > 2) return UsageError("too many file names after --batch");
  command.batch.source = operands[0];
  if (operands.size() == 2) command.batch.target = operands[1];
  return command;
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& arguments) {
  Command command;
  // Switches may stand anywhere, so "--help" wins even next to "--batch" or "/init".
  if (Has(arguments, "--help")) {
    command.mode = Command::Mode::kHelp;
  } else if (Has(arguments, "--version")) {
    command.mode = Command::Mode::kVersion;
  } else if (Has(arguments, "--batch")) {
    return ParseBatch(arguments);
  } else if (Has(arguments, "/V")) {
    command.mode = Command::Mode::kVersionBox;
  } else if (Has(arguments, "/init")) {
    command.mode = Command::Mode::kRegister;
  } else if (Has(arguments, "/uninit")) {
    command.mode = Command::Mode::kUnregister;
  } else if (const auto open = std::find(arguments.begin(), arguments.end(), "/o");
             open != arguments.end()) {
    // A trailing "/o" leaves source empty, which opens the main window with no file.
    if (open + 1 != arguments.end()) command.source = *(open + 1);
  } else if (!arguments.empty()) {
    // Only the first argument is checked and taken as the source; later ones are ignored.
    if (arguments[0].starts_with("--")) return UsageError("unknown option " + arguments[0]);
    command.source = arguments[0];
  }
  return command;
}

std::string UsageText() {
  return "Usage: KvdMaker [FILE]\n"
         "       KvdMaker /o FILE\n"
         "       KvdMaker /init | /uninit | /V\n"
         "       KvdMaker --batch [OPTIONS] FILE [TARGET]\n"
         "\n"
         "Turns a Word (.doc), Excel (.xls) or PowerPoint (.ppt) file into a KVD secure document.\n"
         "\n"
         "  FILE, /o FILE   ask for the security options, pack FILE into FILE's name with .kvd,\n"
         "                  and end; without FILE the main window opens\n"
         "  /init           offer \"转换为KVD安全文档\" for Office files in the file manager\n"
         "  /uninit         take that command away again\n"
         "  /V              show the version box\n"
         "  --batch         pack FILE into TARGET (default: FILE's name with .kvd) without a\n"
         "                  window; messages go to standard error\n"
         "    --password-file F            the document password, from file F\n"
         "    --watermark-password-file F  the watermark password, from file F\n"
         "    --watermark-file F           the watermark text (UTF-8 lines), from file F\n"
         "                  A password file's one trailing line break is not part of the "
         "password.\n"
         "  --help          show this text\n"
         "  --version       show the version\n"
         "\n"
         "Exit status: 0 done, 1 the document was not made, 2 wrong usage.\n";
}

std::string VersionText() {
  // KVD_VERSION is not defined here; the build must supply it as a string.
  return std::string("KvdMaker ") + KVD_VERSION + "\n";
}

}  // namespace kvd::packer
