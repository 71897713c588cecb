/*
 * Turns the argument list into a StartRequest in two passes and carries out the window-bound
 * requests through a StartupHost. The first pass takes the "--" options out, and the second picks
 * the action from what remains. RunStartup then shows the version box, registers the file type or
 * opens a document, and it ends the program through host.Terminate whenever it does not call
 * OpenDocument.
 */
#include "commandline.h"

#include <algorithm>

namespace kvd::viewer {
namespace {

bool Has(const std::vector<std::string>& arguments, const std::string& word) {
  // Matches whole arguments case-sensitively, so "/v" and "/V" stay distinct.
  return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
}

// The argument that follows the first occurrence of word, if any.
std::optional<std::string> After(const std::vector<std::string>& arguments,
                                 const std::string& word) {
  const auto found = std::find(arguments.begin(), arguments.end(), word);
  if (found == arguments.end() || found + 1 == arguments.end()) return std::nullopt;
  return *(found + 1);
}

StartRequest UsageError(const std::string& error) {
  StartRequest request;
  request.action = StartAction::kUsageError;
  request.error = error;
  return request;
}

}  // namespace

StartRequest ParseCommandLine(const std::vector<std::string>& arguments) {
  StartRequest request;
  std::vector<std::string> switches;  // everything but the options and their values
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--password-file") {
      // The option's value is taken as it is, even when it looks like a switch, so it never
      // reaches switches.
      if (i + 1 == arguments.size()) return UsageError("--password-file needs a file name");
      request.passwordFile = arguments[++i];
    } else if (argument == "--timing") {
      request.timing = true;
    } else if (argument.starts_with("--") && argument != "--help" && argument != "--version") {
      return UsageError("unknown option " + argument);
    } else {
      switches.push_back(argument);
    }
  }
  if (Has(switches, "--help")) {
    request.action = StartAction::kHelp;
  } else if (Has(switches, "--version")) {
    request.action = StartAction::kGnuVersion;
  } else if (Has(switches, "/V")) {
    request.action = StartAction::kVersionBox;
  } else if (Has(switches, "/init")) {
    request.action = StartAction::kRegister;
  } else {
    // Example: "/o a.kvd /v" sets watermark, finds nothing after "/v" because it is last, and
    // takes "a.kvd" from "/o".
    request.watermark = Has(switches, "/v");
    request.path = After(switches, "/v");
    if (!request.path) request.path = After(switches, "/o");
  }
  return request;
}

std::string VersionText() {
  return "KVD安全文档浏览器 v" + kVersion + "\n\n发行：KVD安全文档项目";
}

std::string VersionLine() {
  return "KvdViewer " + kVersion;
}

std::string UsageText() {
  return "Usage: KvdViewer [OPTION]... [SWITCH]\n"
         "Shows a KVD secure document.\n"
         "\n"
         "  /o FILE               open the document FILE\n"
         "  /v [FILE]             show the watermark text of FILE (or of a chosen file)\n"
         "  /init                 register the .kvd file type for this user\n"
         "  /V                    show the version box\n"
         "  --password-file FILE  read the password from FILE instead of asking for it\n"
         "  --timing              print the time of each stage to standard error\n"
         "  --help                show this help and exit\n"
         "  --version             show the version and exit\n"
         "\n"
         "Without a switch the open dialog asks for a document.\n";
}

void RunStartup(const StartRequest& request, StartupHost& host, desktop::MessageBox& messages) {
  if (request.action == StartAction::kVersionBox) {
    messages.Show(VersionText(), "版本信息", desktop::MessageIcon::kInformation);
    host.Terminate();
    return;
  }
  if (request.action == StartAction::kRegister) {
    // The host has already shown its own messages; this adds the general one.
    if (host.RegisterFileType() <= 0) {
      messages.Show(kMsgInitFailed, desktop::kErrorCaption, desktop::MessageIcon::kError);
    }
    host.Terminate();
    return;
  }
  // Every action other than the two above takes the open path; main serves help, version and usage
  // errors on the console before this runs.
  std::optional<std::string> path = request.path;
  // An empty path is treated like a missing one.
  if (!path || path->empty()) path = host.ChooseDocument();
  if (!path) {
    host.Terminate();
    return;
  }
  host.OpenDocument(*path, request.watermark);
}

}  // namespace kvd::viewer
