/*
 * Implements kvdtool's commands on top of the document reader and writer and the LZSS coders. Each
 * command takes an already validated Invocation, reads its inputs through ReadAllInput and writes
 * through an Output. Commit is called only after all work has finished, so any failure skips it.
 * Every reading command first opens the document and checks its seal and header, then asks for a
 * password only when the document needs one. The one exception is info, which reports a damaged
 * seal or header instead of failing.
 */
#include "commands.h"

#include <sstream>

#include "io.h"
#include "kvd/document.h"
#include "kvd/error.h"
#include "kvd/fileio.h"
#include "kvd/keypad.h"
#include "kvd/lzss.h"
#include "kvd/text.h"

namespace kvdtool {
namespace {

void Print(Console& console, const std::string& text) {
  console.Out().Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Accepts a name or its digit form (1 word, 2 powerpoint, 3 excel). Without --kind the document is
// a Word document.
std::int32_t ParseKind(const Invocation& invocation) {
  const auto found = invocation.values.find("--kind");
  if (found == invocation.values.end()) return kvd::kDocWord;
  const std::string& kind = found->second;
  if (kind == "word" || kind == "1") return kvd::kDocWord;
  if (kind == "powerpoint" || kind == "2") return kvd::kDocPowerPoint;
  if (kind == "excel" || kind == "3") return kvd::kDocExcel;
  throw UsageError("unknown document kind \"" + kind + "\" (word, excel or powerpoint)");
}

// Used by info to name the kind read from the header. Any other value, such as one from a damaged
// header, prints as unknown.
const char* KindName(std::int32_t kind) {
  switch (kind) {
    case kvd::kDocWord:
      return "Word";
    case kvd::kDocPowerPoint:
      return "PowerPoint";
    case kvd::kDocExcel:
      return "Excel";
    default:
      return "unknown";
  }
}

// The watermark file's lines (UTF-8) as the document stores them; says so when lines are left out.
std::string WatermarkFromFile(const Invocation& invocation, Console& console) {
  const auto found = invocation.values.find("--watermark-file");
  if (found == invocation.values.end()) return {};
  std::string text;
  ReadAllInput(found->second, console, [&](kvd::ByteSpan bytes) {
    // The limit is checked before appending, so reading stops as soon as the text would pass 1 MiB
    // (1,048,576 bytes).
    if (text.size() + bytes.size() > 1 << 20) throw UsageError("the watermark file is too large");
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  });
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Dropping a trailing '\r' lets files with CRLF line endings give the same lines as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(kvd::Utf8ToGbk(line));
  }
  std::size_t taken = 0;
  std::string watermark = kvd::AssembleWatermark(lines, &taken);
  // Dropped lines only cause a warning on the error stream, and packing continues with the lines
  // that fit.
  if (taken < lines.size()) {
    console.ErrorLine("kvdtool: warning: the watermark keeps only its first " +
                      std::to_string(taken) + " lines (at most 10239 bytes)");
  }
  return watermark;
}

// Opens a document and checks its seal and header, as every reading command does first.
kvd::DocumentReader OpenChecked(const std::string& path) {
  // The seal is checked before the header, and either one throws kvd::Error when it fails.
  kvd::DocumentReader reader(path, kvd::ReadKeyPadSetting());
  reader.VerifySeal();
  reader.ReadHeader();
  return reader;
}

// When the document needs no password, nothing is asked and nullopt is passed on to the reader.
std::optional<std::string> PasswordFor(bool required, const Invocation& invocation,
                                       const std::string& option, const std::string& prompt,
                                       Console& console) {
  if (!required) return std::nullopt;
  return RequirePassword(invocation, option, prompt, console);
}

// Runs a raw LZSS stream coder from the first operand to the second.
template <typename Coder>
int RunCoder(const Invocation& invocation, Console& console) {
  Output output(invocation.operands[1], console);
  Coder coder(output.sink());
  ReadAllInput(invocation.operands[0], console, [&](kvd::ByteSpan bytes) { coder.Update(bytes); });
  // Finish comes after the last Update and before Commit, and an exception from either one skips
  // Commit.
  coder.Finish();
  output.Commit();
  return kExitOk;
}

}  // namespace

// Every password and the watermark are gathered before the output is opened, so a usage error
// stops the command before the output file is touched.
int Pack(const Invocation& invocation, Console& console) {
  kvd::DocumentOptions options;
  options.docKind = ParseKind(invocation);
  options.docPassword =
      NewPassword(invocation, "--password-file", "--ask-password", "document password", console);
  options.watermarkPassword =
      NewPassword(invocation, "--watermark-password-file", "--ask-watermark-password",
                  "watermark password", console);
  options.watermark = WatermarkFromFile(invocation, console);

  const kvd::KeyPad pad = kvd::ReadKeyPadSetting();
  Output output(invocation.operands[1], console);
  kvd::DocumentWriter writer(output.sink(), options, pad);
  ReadAllInput(invocation.operands[0], console, [&](kvd::ByteSpan bytes) { writer.Update(bytes); });
  writer.Finish(kvd::GetTickCount());
  output.Commit();
  return kExitOk;
}

int Info(const Invocation& invocation, Console& console) {
  const std::string& path = invocation.operands[0];
  // Opens the file without OpenChecked, so a document with a damaged seal or header is still
  // described rather than rejected.
  kvd::DocumentReader reader(path, kvd::ReadKeyPadSetting());
  std::ostringstream out;
  out << "file: " << path << "\nsize: " << reader.size() << " bytes\n";
  int status = kExitOk;
  try {
    reader.VerifySeal();
    out << "integrity: intact\n";
  } catch (const kvd::Error& error) {
    // Only a damaged seal is reported here. Other errors, such as an unreadable file or one that
    // is not a document, go to RunKvdTool and end the command.
    if (error.code() != kvd::ErrorCode::kDamaged) throw;
    out << "integrity: damaged\n";
    status = kExitDamaged;
  }
  // The header is read even after the seal has failed, and either failure sets the exit status to
  // 1.
  try {
    const kvd::DocumentHeader& header = reader.ReadHeader();
    out << "body: " << header.BodyLength << " bytes\n"
        << "watermark: " << header.WatermarkLength << " bytes\n"
        << "kind: " << header.DocKind << " (" << KindName(header.DocKind) << ")\n"
        << "document password: " << (reader.DocPasswordRequired() ? "required" : "none") << "\n"
        << "watermark password: " << (reader.WatermarkPasswordRequired() ? "required" : "none")
        << "\n"
        << "presentation playback: " << (header.AllowPptPlay ? "allowed" : "not allowed") << "\n";
  } catch (const kvd::Error& error) {
    if (error.code() != kvd::ErrorCode::kDamaged) throw;
    out << "header: damaged (" << error.what() << ")\n";
    status = kExitDamaged;
  }
  Print(console, out.str());
  return status;
}

// Checks every operand, even after one fails, and reports each result on standard output. The
// status of the first failure is kept. For example, the files intact, unreadable and damaged give
// status 4.
int Verify(const Invocation& invocation, Console& console) {
  int status = kExitOk;
  for (const std::string& path : invocation.operands) {
    try {
      OpenChecked(path);
      Print(console, path + ": intact\n");
    } catch (const kvd::Error& error) {
      Print(console, path + ": " + error.what() + "\n");
      if (status == kExitOk) {
        status = error.code() == kvd::ErrorCode::kUnreadable ? kExitIoError : kExitDamaged;
      }
    }
  }
  return status;
}

int Unpack(const Invocation& invocation, Console& console) {
  // The password is asked for only after the seal and header check passes.
  const kvd::DocumentReader reader = OpenChecked(invocation.operands[0]);
  const auto password = PasswordFor(reader.DocPasswordRequired(), invocation, "--password-file",
                                    "Document password: ", console);
  Output output(invocation.operands[1], console);
  reader.ExpandBody(password, output.sink());
  output.Commit();
  return kExitOk;
}

int Watermark(const Invocation& invocation, Console& console) {
  const kvd::DocumentReader reader = OpenChecked(invocation.operands[0]);
  const auto password = PasswordFor(reader.WatermarkPasswordRequired(), invocation,
                                    "--watermark-password-file", "Watermark password: ", console);
  std::string text = reader.ReadWatermark(password);
  // Without --raw, the stored text is cut at its first NUL and converted from GBK to UTF-8. With
  // --raw, every stored byte is written unchanged.
  if (!invocation.Has("--raw")) text = kvd::GbkToUtf8(text.substr(0, text.find('\0')));
  // The output defaults to "-", which is standard output.
  Output output(invocation.operands.size() > 1 ? invocation.operands[1] : "-", console);
  output.sink().Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  output.Commit();
  return kExitOk;
}

// Compresses the first operand into a raw LZSS stream in the second.
int Compress(const Invocation& invocation, Console& console) {
  return RunCoder<kvd::LzssEncoder>(invocation, console);
}

// Expands a raw LZSS stream from the first operand into the second.
int Expand(const Invocation& invocation, Console& console) {
  return RunCoder<kvd::LzssDecoder>(invocation, console);
}

}  // namespace kvdtool
