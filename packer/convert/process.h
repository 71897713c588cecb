// Running a helper program (LibreOffice) while the user interface stays alive.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace kvd::packer {

struct ProcessOutcome {
  enum class Status { kFinished, kFailedToStart, kCrashed, kTimedOut };
  Status status = Status::kFinished;
  int exitCode = 0;
  std::string output;      // standard output and error together, the last 64 KiB
  std::string startError;  // why it could not be started
};

struct ProcessRequest {
  std::string program;  // a path, or a name looked up in PATH
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;  // added to the inherited one
  std::chrono::milliseconds timeLimit{0};
};

// Runs the program without a shell, in a process group of its own, and keeps the caller's event
// loop turning until it ends. When it outlives the time limit, the whole group is killed (the
// program may have started children of its own). Needs a Qt application object.
ProcessOutcome RunProcess(const ProcessRequest& request);

}  // namespace kvd::packer
