// What kvdtool needs from its process: standard streams and the terminal. Tests give it a fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kvd/bytes.h"

namespace kvdtool {

class Console {
 public:
  virtual ~Console() = default;
  // Standard output, as a byte sink; throws kvd::Error(kWriteFailed) when it cannot be written.
  virtual kvd::ByteSink& Out() = 0;
  // One line on standard error (the line feed is added).
  virtual void ErrorLine(const std::string& line) = 0;
  // Reads up to size bytes of standard input; 0 at its end. Throws kvd::Error(kUnreadable).
  virtual std::size_t ReadIn(std::uint8_t* data, std::size_t size) = 0;
  // Asks on the terminal without echo; nullopt when there is no terminal.
  virtual std::optional<std::string> AskSecret(const std::string& prompt) = 0;
};

// The real process: file descriptors 0, 1, 2 and /dev/tty.
class ProcessConsole : public Console {
 public:
  ProcessConsole();
  ~ProcessConsole() override;
  kvd::ByteSink& Out() override;
  void ErrorLine(const std::string& line) override;
  std::size_t ReadIn(std::uint8_t* data, std::size_t size) override;
  std::optional<std::string> AskSecret(const std::string& prompt) override;

 private:
  class StdoutSink;
  std::unique_ptr<StdoutSink> out_;
};

}  // namespace kvdtool
