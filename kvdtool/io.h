// Inputs, outputs and passwords of kvdtool commands. "-" names standard input or output.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli.h"
#include "kvd/bytes.h"
#include "kvd/fileio.h"

namespace kvdtool {

// Feeds the file (or standard input) to consume in pieces. Throws kvd::Error(kUnreadable).
void ReadAllInput(const std::string& path, Console& console,
                  const std::function<void(kvd::ByteSpan)>& consume);

// A file that appears only when Commit() is called, or standard output.
class Output {
 public:
  Output(const std::string& path, Console& console);
  kvd::ByteSink& sink();
  void Commit();

 private:
  Console& console_;
  std::unique_ptr<kvd::AtomicFile> file_;
};

// The password named by a file option ("-": standard input), as GBK bytes; the file's one
// trailing line break is not part of it. nullopt when the option is absent.
std::optional<std::string> PasswordFromFile(const Invocation& invocation, const std::string& option,
                                            Console& console);

// The password from the file option, else asked on the terminal. Throws
// kvd::Error(kWrongPassword) when there is neither.
std::string RequirePassword(const Invocation& invocation, const std::string& option,
                            const std::string& prompt, Console& console);

// A new password: from the file option, or asked twice on the terminal when askFlag is given.
// nullopt when neither is given (no password).
std::optional<std::string> NewPassword(const Invocation& invocation, const std::string& option,
                                       const std::string& askFlag, const std::string& what,
                                       Console& console);

}  // namespace kvdtool
