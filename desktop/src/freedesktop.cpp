/*
 * Writes the freedesktop files for the programs under DataHome and removes them again. Every write
 * goes through WriteTextFile, which creates missing directories, commits the text through
 * AtomicFile and turns its failures into false. Stored commands become Exec lines through
 * SplitArguments and QuoteExecArgument. External tools run through RunIfPresent, which treats a
 * missing tool as success.
 */
#include "desktop/freedesktop.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <system_error>

#include "kvd/error.h"
#include "kvd/fileio.h"

namespace kvd::desktop {
namespace fs = std::filesystem;

namespace {

// Only filesystem errors and kvd Error become false; any other exception passes to the caller.
bool WriteTextFile(const fs::path& path, const std::string& text) {
  try {
    fs::create_directories(path.parent_path());
    AtomicFile file(path, 0644);
    file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    file.Commit();
    return true;
  } catch (const fs::filesystem_error&) {
    return false;
  } catch (const Error&) {
    return false;
  }
}

bool RemoveFile(const fs::path& path) {
  std::error_code error;
  // The error_code overload reports no error for a missing file, so a file that never existed
  // counts as removed.
  fs::remove(path, error);
  return !error;
}

// Escapes the characters that matter in element text and in the double-quoted attributes used
// here.
std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Escapes a desktop entry string value (the file level, below the Exec quoting).
std::string ValueEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Every item is followed by ';', the last included: {"a", "b"} gives "a;b;".
std::string JoinedList(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += ValueEscaped(item) + ';';
  return out;
}

fs::path MimePackagePath(const std::string& package) {
  return DataHome() / "mime" / "packages" / (package + ".xml");
}

fs::path DesktopEntryPath(const std::string& fileId) {
  return DataHome() / "applications" / (fileId + ".desktop");
}

// Runs tool with its arguments (no shell) when it is installed. False when it fails; output, if
// given, receives what the tool wrote to its standard output.
bool RunIfPresent(const QString& tool, const QStringList& arguments,
                  std::string* output = nullptr) {
  const QString program = QStandardPaths::findExecutable(tool);
  // A tool that is not installed counts as success.
  if (program.isEmpty()) return true;
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Output is discarded unless the caller wants it; standard error is forwarded to this process's
  // own.
  if (!output) process.setStandardOutputFile(QProcess::nullDevice());
  process.start(program, arguments);
  constexpr int kToolTimeoutMs = 60000;
  // A tool still running after 60 seconds is killed and waited for, and the call fails.
  if (!process.waitForFinished(kToolTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return false;
  }
  // Trimming drops the trailing newline the tool prints.
  if (output) *output = process.readAllStandardOutput().trimmed().toStdString();
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Splits the arguments of a stored command at blanks; double quotes group and are dropped.
std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool inQuotes = false;
  bool pending = false;
  // Example: a "b c" "" gives "a", "b c" and "": pending keeps an empty quoted argument, while
  // repeated blanks add nothing.
  for (char c : text) {
    if (c == '"') {
      inQuotes = !inQuotes;
      pending = true;
    } else if (c == ' ' && !inQuotes) {
      if (pending) arguments.push_back(current);
      current.clear();
      pending = false;
    } else {
      current += c;
      pending = true;
    }
  }
  if (pending) arguments.push_back(current);
  return arguments;
}

}  // namespace

fs::path DataHome() {
  // XDG_DATA_HOME is used only when it is an absolute path; otherwise the fallback is HOME, or "/"
  // when HOME is unset.
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/') {
    return dataHome;
  }
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / ".local" / "share";
}

bool WriteMimePackage(const std::string& package, const std::vector<MimeTypeInfo>& types) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const auto& type : types) {
    xml += "  <mime-type type=\"" + XmlEscaped(type.type) + "\">\n";
    xml += "    <comment>" + XmlEscaped(type.comment) + "</comment>\n";
    // The icon element is written only when an icon name is given.
    if (!type.icon.empty()) xml += "    <icon name=\"" + XmlEscaped(type.icon) + "\"/>\n";
    for (const auto& glob : type.globs) {
      xml += "    <glob pattern=\"" + XmlEscaped(glob) + "\"/>\n";
    }
    xml += "  </mime-type>\n";
  }
  xml += "</mime-info>\n";
  return WriteTextFile(MimePackagePath(package), xml);
}

bool RemoveMimePackage(const std::string& package) {
  return RemoveFile(MimePackagePath(package));
}

bool WriteDesktopEntry(const DesktopEntry& entry) {
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + ValueEscaped(entry.name) + '\n';
  if (!entry.comment.empty()) text += "Comment=" + ValueEscaped(entry.comment) + '\n';
  // Exec is escaped again at the file level, so a \" from QuoteExecArgument is written as \\" in
  // the file.
  text += "Exec=" + ValueEscaped(entry.exec) + '\n';
  if (!entry.icon.empty()) text += "Icon=" + ValueEscaped(entry.icon) + '\n';
  text += "Terminal=false\n";
  if (entry.noDisplay) text += "NoDisplay=true\n";
  if (!entry.mimeTypes.empty()) text += "MimeType=" + JoinedList(entry.mimeTypes) + '\n';
  if (!entry.actions.empty()) {
    std::vector<std::string> ids;
    for (const auto& action : entry.actions) ids.push_back(action.id);
    text += "Actions=" + JoinedList(ids) + '\n';
  }
  for (const auto& action : entry.actions) {
    // The action id goes into the group header unescaped.
    text += "\n[Desktop Action " + action.id + "]\n";
    text += "Name=" + ValueEscaped(action.name) + '\n';
    text += "Exec=" + ValueEscaped(action.exec) + '\n';
  }
  return WriteTextFile(DesktopEntryPath(entry.fileId), text);
}

bool RemoveDesktopEntry(const std::string& fileId) {
  return RemoveFile(DesktopEntryPath(fileId));
}

bool InstallIcon(const std::string& name, std::string_view svg) {
  return WriteTextFile(DataHome() / "icons" / "hicolor" / "scalable" / "apps" / (name + ".svg"),
                       std::string(svg));
}

bool RefreshDesktopCaches() {
  const fs::path home = DataHome();
  bool ok = true;
  if (fs::exists(home / "mime" / "packages")) {
    // The tool call sits left of && so the second tool still runs when the first fails; each runs
    // only when its directory exists.
    ok = RunIfPresent("update-mime-database", {QString::fromStdString((home / "mime").string())}) &&
         ok;
  }
  if (fs::exists(home / "applications")) {
    ok = RunIfPresent("update-desktop-database",
                      {QString::fromStdString((home / "applications").string())}) &&
         ok;
  }
  return ok;
}

std::string DefaultApplication(const std::string& mimeType) {
  std::string desktopFile;
  if (!RunIfPresent("xdg-mime", {"query", "default", QString::fromStdString(mimeType)},
                    &desktopFile)) {
    // A missing xdg-mime succeeds with no output, so the result is then empty as well.
    return {};
  }
  return desktopFile;
}

bool SetDefaultApplication(const std::string& mimeType, const std::string& desktopFile) {
  return RunIfPresent("xdg-mime", {"default", QString::fromStdString(desktopFile),
                                   QString::fromStdString(mimeType)});
}

std::optional<std::string> ExecFromCommand(std::string_view command, std::string_view program) {
  // The command must continue past the program with a blank, so a command that is the program
  // alone gives nothing.
  if (program.empty() || command.size() <= program.size() ||
      command.substr(0, program.size()) != program || command[program.size()] != ' ') {
    return std::nullopt;
  }
  std::string exec = QuoteExecArgument(program);
  for (const auto& argument : SplitArguments(command.substr(program.size() + 1))) {
    exec += ' ';
    // Only an argument that is exactly %1 after quote removal becomes %f: /opt/kvd bin/KvdMaker /o
    // "%1" with that program gives "/opt/kvd bin/KvdMaker" /o %f.
    exec += argument == "%1" ? std::string("%f") : QuoteExecArgument(argument);
  }
  return exec;
}

std::string QuoteExecArgument(std::string_view argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string escaped;
  for (char c : argument) {
    // A percent sign is doubled everywhere: 100% gives 100%%.
    if (c == '%') {
      escaped += "%%";
      continue;
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') escaped += '\\';
    escaped += c;
  }
  // The four backslash-escaped characters all belong to kReserved, so any escaped argument is also
  // quoted; a b gives "a b", while an empty argument gives "".
  const bool needsQuotes =
      argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  return needsQuotes ? '"' + escaped + '"' : escaped;
}

std::string WithoutAccessKey(std::string_view verb) {
  std::string name(verb);
  if (const auto open = name.rfind("(&");
      open != std::string::npos && name.size() == open + 4 && name.back() == ')') {
    name.erase(open);
  }
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // An ampersand is dropped and the next character kept, so && gives &; a lone trailing & stays.
    if (name[i] == '&' && i + 1 < name.size()) ++i;  // "&&" stands for one '&'
    out += name[i];
  }
  return out;
}

std::string MimeTypeForExtension(std::string_view extension) {
  const QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(
      QStringLiteral("file") +
          QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size())),
      QMimeDatabase::MatchExtension);
  // The database's default type counts as unknown.
  if (!type.isValid() || type.isDefault()) return {};
  return type.name().toStdString();
}

}  // namespace kvd::desktop
