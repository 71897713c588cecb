/*
 * Gives kvdtool commands their input bytes, output sink and passwords, with "-" meaning the
 * console's standard input or output. ReadAllInput streams input in chunks, and Output writes
 * either to standard output or to a file that appears only on Commit. A password comes from a
 * small file first, else from the terminal, and is turned from UTF-8 to GBK either way, so a typed
 * password and a stored one compare equal.
 */
#include "io.h"

#include <vector>

#include "kvd/error.h"
#include "kvd/text.h"

namespace kvdtool {
namespace {

constexpr std::size_t kChunkSize = 1 << 18;
// More than any password can be; a bigger file is not a password file.
constexpr std::size_t kMaxPasswordFileBytes = 4096;

std::string ReadSmallInput(const std::string& path, Console& console) {
  std::string text;
  ReadAllInput(path, console, [&](kvd::ByteSpan bytes) {
    // Checks the running total before appending, so 4096 bytes in all pass and one more throws.
    // For example, 4000 bytes followed by a 200-byte chunk gives 4200 and fails.
    if (text.size() + bytes.size() > kMaxPasswordFileBytes) {
      throw UsageError("the password file \"" + path + "\" is too large");
    }
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  });
  return text;
}

std::string WithoutLineBreak(std::string text) {
  // Removes one line feed, then one carriage return: "pw\r\n" and "pw\n" give "pw", while "pw\n\n"
  // keeps one line feed.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

std::string AskOnTerminal(const std::string& prompt, Console& console) {
  auto answer = console.AskSecret(prompt);
  // Having no terminal is reported as a password failure, not as a usage error.
  if (!answer) {
    throw kvd::Error(kvd::ErrorCode::kWrongPassword,
                     "a password is required and there is no terminal to ask for it");
  }
  return kvd::Utf8ToGbk(*answer);
}

}  // namespace

void ReadAllInput(const std::string& path, Console& console,
                  const std::function<void(kvd::ByteSpan)>& consume) {
  // One 256 KiB buffer is reused for every piece, so consume must not keep the span after it
  // returns.
  std::vector<std::uint8_t> chunk(kChunkSize);
  if (path == "-") {
    while (const std::size_t n = console.ReadIn(chunk.data(), chunk.size()))
      consume({chunk.data(), n});
    return;
  }
  kvd::InputFile file(path);
  while (const std::size_t n = file.Read(chunk.data(), chunk.size())) consume({chunk.data(), n});
}

Output::Output(const std::string& path, Console& console) : console_(console) {
  if (path != "-") file_ = std::make_unique<kvd::AtomicFile>(path);
}

kvd::ByteSink& Output::sink() {
  return file_ ? *file_ : console_.Out();
}

void Output::Commit() {
  if (file_) file_->Commit();
}

std::optional<std::string> PasswordFromFile(const Invocation& invocation, const std::string& option,
                                            Console& console) {
  const auto found = invocation.values.find(option);
  if (found == invocation.values.end()) return std::nullopt;
  return kvd::Utf8ToGbk(WithoutLineBreak(ReadSmallInput(found->second, console)));
}

std::string RequirePassword(const Invocation& invocation, const std::string& option,
                            const std::string& prompt, Console& console) {
  if (auto password = PasswordFromFile(invocation, option, console)) return *password;
  return AskOnTerminal(prompt, console);
}

std::optional<std::string> NewPassword(const Invocation& invocation, const std::string& option,
                                       const std::string& askFlag, const std::string& what,
                                       Console& console) {
  if (auto password = PasswordFromFile(invocation, option, console)) return password;
  if (!invocation.Has(askFlag)) return std::nullopt;
  // The answers are compared after their GBK conversion. Without a terminal, the first
  // AskOnTerminal throws before any comparison.
  const std::string first = AskOnTerminal("New " + what + ": ", console);
  if (AskOnTerminal("Repeat the " + what + ": ", console) != first) {
    throw UsageError("the two " + what + "s differ");
  }
  return first;
}

}  // namespace kvdtool
