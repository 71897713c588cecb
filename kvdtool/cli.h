// kvdtool's command line: parsing, help, dispatch and exit statuses. main() only builds a
// ProcessConsole and calls RunKvdTool.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "console.h"

namespace kvdtool {

// Exit statuses, documented in --help.
enum ExitStatus {
  kExitOk = 0,
  kExitDamaged = 1,        // damaged, or not a document
  kExitUsage = 2,          // bad command line or unusable text
  kExitWrongPassword = 3,  // wrong or missing password
  kExitIoError = 4,        // a file cannot be read or written
};

// A command line or option value that cannot be used; exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A parsed command line: options may stand before or after the operands; "--" ends options.
struct Invocation {
  std::string command;
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;  // options that take a value
  std::set<std::string> flags;                // options without one

  bool Has(const std::string& option) const {
    return values.count(option) != 0 || flags.count(option) != 0;
  }
};

// args excludes the program name. Returns the exit status.
int RunKvdTool(const std::vector<std::string>& args, Console& console);

}  // namespace kvdtool
