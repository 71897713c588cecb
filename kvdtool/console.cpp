/*
 * Gives kvdtool its process streams: standard output as a sink that throws on failure, error
 * lines, input reads, and password prompts. WriteAllTo pushes every byte out; AskSecret opens the
 * terminal itself, so its prompt stays out of standard output, which may carry a command's data.
 */
#include "console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "kvd/error.h"
#include "kvd/fileio.h"

namespace kvdtool {
namespace {

// Write may take only part of the buffer: asking for 10 bytes and getting 4 moves data on by 4 and
// retries the other 6. An interrupted call is retried; zero or another error gives false.
bool WriteAllTo(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads one line from fd, without its line feed.
std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

}  // namespace

class ProcessConsole::StdoutSink : public kvd::ByteSink {
 public:
  void Write(kvd::ByteSpan bytes) override {
    if (!WriteAllTo(STDOUT_FILENO, bytes.data(), bytes.size())) {
      throw kvd::Error(kvd::ErrorCode::kWriteFailed,
                       "cannot write standard output: " + kvd::ErrnoText(errno));
    }
  }
};

ProcessConsole::ProcessConsole() : out_(std::make_unique<StdoutSink>()) {}
ProcessConsole::~ProcessConsole() = default;

kvd::ByteSink& ProcessConsole::Out() {
  return *out_;
}

void ProcessConsole::ErrorLine(const std::string& line) {
  const std::string text = line + "\n";
  WriteAllTo(STDERR_FILENO, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::size_t ProcessConsole::ReadIn(std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) {
      throw kvd::Error(kvd::ErrorCode::kUnreadable,
                       "cannot read standard input: " + kvd::ErrnoText(errno));
    }
  }
}

std::optional<std::string> ProcessConsole::AskSecret(const std::string& prompt) {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  termios saved{};
  const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
  if (isTerminal) {
    termios silent = saved;
    // Only echo is turned off, and TCSAFLUSH drops typed-ahead input so it is not taken as the
    // answer.
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(tty, TCSAFLUSH, &silent);
  }
  WriteAllTo(tty, reinterpret_cast<const std::uint8_t*>(prompt.data()), prompt.size());
  std::string answer = ReadLine(tty);
  if (isTerminal) ::tcsetattr(tty, TCSAFLUSH, &saved);
  // The user's Enter was not echoed, so this ends the prompt line.
  WriteAllTo(tty, reinterpret_cast<const std::uint8_t*>("\n"), 1);
  ::close(tty);
  return answer;
}

}  // namespace kvdtool
