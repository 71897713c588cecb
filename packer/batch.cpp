/*
 * Runs the packing run without a window, for scripts. BatchWindow holds the source and target
 * names and ignores every other window call, and StreamMessages turns message boxes into lines on
 * a stream. The security options are read from the files the request names. A false result from
 * the run, or a std::exception, gives status 1.
 */
#include "batch.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "desktop/messagebox.h"
#include "packingrun.h"
#include "targetname.h"

namespace kvd::packer {
namespace {

class StreamMessages : public desktop::MessageBox {
 public:
  explicit StreamMessages(std::ostream& out) : out_(out) {}
  void Show(const std::string& text, const std::string&, desktop::MessageIcon) override {
    // Title and icon are dropped; each message becomes one prefixed line.
    out_ << "KvdMaker: " << text << '\n';
  }

 private:
  std::ostream& out_;
};

// The run's window without a window: the names are fixed, status texts are not shown.
class BatchWindow : public PackingWindow {
 public:
  BatchWindow(std::string source, std::string target)
      : source_(std::move(source)), target_(std::move(target)) {}
  std::string SourceText() const override { return source_; }
  std::string TargetText() const override { return target_; }
  // Kept so that a later TargetText call sees any name the run sets.
  void SetTargetText(const std::string& text) override { target_ = text; }
  void FocusSource() override {}
  void FocusTarget() override {}
  void SetOkEnabled(bool) override {}
  void SetRunning(bool) override {}
  void ShowStatus(const std::string&) override {}
  void CloseWindow() override {}

 private:
  std::string source_;
  std::string target_;
};

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WithoutLineBreak(std::string text) {
  // Removes one line feed, then one carriage return, so a password file ending in a Windows line
  // break gives the same password.
  if (text.ends_with('\n')) text.pop_back();
  if (text.ends_with('\r')) text.pop_back();
  return text;
}

// The lines of a text file; a final line break ends the last line and starts no new one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline splits at line feeds and stops at the end, so "a\r\n\nb\n" gives three lines: a, an
  // empty line and b. Empty text gives none.
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

SecurityOptions OptionsFromFiles(const BatchRequest& request) {
  SecurityOptions options;
  if (request.watermarkPasswordFile) {
    // Naming a password file makes the password required, even when the file is empty.
    options.watermarkPasswordRequired = true;
    options.watermarkPassword = WithoutLineBreak(ReadTextFile(*request.watermarkPasswordFile));
  }
  if (request.passwordFile) {
    options.docPasswordRequired = true;
    options.docPassword = WithoutLineBreak(ReadTextFile(*request.passwordFile));
  }
  if (request.watermarkFile) options.watermarkLines = Lines(ReadTextFile(*request.watermarkFile));
  return options;
}

}  // namespace

int RunBatch(const BatchRequest& request, OfficeConverter& converter, std::ostream& err) {
  std::string target = request.target;
  // When no name can be derived, the source path itself is used.
  if (target.empty()) target = DeriveTargetName(request.source).value_or(request.source);
  StreamMessages messages(err);
  BatchWindow window(request.source, target);
  PackingRun run(window, messages, converter);
  try {
    // Options are read inside the try, so an unreadable option file is reported with the same
    // prefix and gives status 1.
    return run.Run(OptionsFromFiles(request)) ? 0 : 1;
  } catch (const std::exception& error) {
    err << "KvdMaker: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace kvd::packer
