/*
 * Parses kvdtool's arguments against a fixed table of commands and prints general or per-command
 * help. It dispatches to the command functions and turns their exceptions into an error line and
 * an exit status. RunKvdTool finds the command by its first argument and hands off to RunCommand.
 * RunCommand parses the options into an Invocation, answers --help and checks the operand count
 * before it calls the command.
 */
#include "cli.h"

#include <algorithm>
#include <cstdint>

#include "commands.h"
#include "kvd/error.h"

namespace kvdtool {
namespace {

struct Option {
  const char* name;
  // When set, the next argument is taken as the option's value.
  bool takesValue;
};

struct Command {
  const char* name;
  const char* usage;
  const char* help;
  // The operand bounds are inclusive. They are checked before run is called, so a command may
  // index its operands up to minOperands - 1 without checking.
  std::size_t minOperands;
  std::size_t maxOperands;
  std::vector<Option> options;
  int (*run)(const Invocation&, Console&);
};

// Used as maxOperands to mean any number of operands.
constexpr std::size_t kAny = SIZE_MAX;

// The table is built once, on the first call. Its order is the order of the usage lines in the
// general help.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"pack",
       "pack ARCHIVE.mht OUT.kvd",
       "Packs an existing web archive into a KVD secure document.\n"
       "  --kind word|excel|powerpoint   kind of the source document (default: word)\n"
       "  --password-file FILE           document password from FILE ('-': standard input)\n"
       "  --ask-password                 ask for a document password on the terminal\n"
       "  --watermark-file FILE          watermark text, UTF-8 lines\n"
       "  --watermark-password-file FILE watermark password from FILE\n"
       "  --ask-watermark-password       ask for a watermark password on the terminal\n",
       2,
       2,
       {{"--kind", true},
        {"--password-file", true},
        {"--ask-password", false},
        {"--watermark-file", true},
        {"--watermark-password-file", true},
        {"--ask-watermark-password", false}},
       Pack},
      {"info",
       "info DOC.kvd",
       "Shows the header fields and the integrity verdict of a document (never a secret).\n",
       1,
       1,
       {},
       Info},
      {"verify",
       "verify DOC.kvd...",
       "Checks the seal and header of each document; the exit status is 0 only when all are\n"
       "intact, else the status of the first that is not.\n",
       1,
       kAny,
       {},
       Verify},
      {"unpack",
       "unpack DOC.kvd OUT.mht",
       "Writes the document's web archive, after its password if it has one.\n"
       "  --password-file FILE  document password from FILE ('-': standard input); without it\n"
       "                        the password is asked on the terminal\n",
       2,
       2,
       {{"--password-file", true}},
       Unpack},
      {"watermark",
       "watermark DOC.kvd [OUT]",
       "Writes the document's watermark text as UTF-8 (default: standard output), after the\n"
       "watermark password if it has one.\n"
       "  --watermark-password-file FILE  watermark password from FILE ('-': standard input)\n"
       "  --raw                           write the stored GBK bytes unchanged\n",
       1,
       2,
       {{"--watermark-password-file", true}, {"--raw", false}},
       Watermark},
      {"compress",
       "compress IN OUT",
       "Compresses a file into a raw LZSS stream.\n",
       2,
       2,
       {},
       Compress},
      {"expand", "expand IN OUT", "Expands a raw LZSS stream.\n", 2, 2, {}, Expand},
  };
  return commands;
}

const char* kGeneralHelp =
    "Usage: kvdtool COMMAND [OPTIONS] OPERANDS...\n"
    "Works with KVD secure documents. Options may stand before or after the operands; a file\n"
    "operand of '-' means standard input or output. Passwords never come from the command\n"
    "line: they are read from a file or asked on the terminal.\n\n"
    "Commands:\n";

const char* kExitHelp =
    "\nExit status: 0 ok, 1 damaged or not a document, 2 usage error, 3 wrong or missing\n"
    "password, 4 a file cannot be read or written.\n"
    "KeyPad setting: KVD_KEYPAD, or KeyPad= in $XDG_CONFIG_HOME/kvd/kvd.conf (default 3C96).\n";

// Writes the bytes to the console's output unchanged and adds no newline.
void Print(Console& console, const std::string& text) {
  console.Out().Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string CommandHelp(const Command& command) {
  return std::string("Usage: kvdtool ") + command.usage + "\n" + command.help + kExitHelp;
}

std::string GeneralHelp() {
  std::string text = kGeneralHelp;
  for (const Command& command : Commands())
    text += std::string("  kvdtool ") + command.usage + "\n";
  return text + "\nkvdtool COMMAND --help shows a command's options.\n" + kExitHelp;
}

// Exact, case-sensitive match; returns nullptr for a name that is not in the table.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : Commands()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// Starts at index 1 because args[0] is the command name. A bare "-" and anything not starting with
// '-' are operands, and after "--" every argument is. For example, "unpack a.kvd --password-file
// pw -- -b.mht" gives the operands a.kvd and -b.mht, with pw as the value of --password-file. A
// value is taken unchecked, even if it starts with '-'. A repeated value option keeps its last
// value.
Invocation Parse(const Command& command, const std::vector<std::string>& args) {
  Invocation invocation;
  invocation.command = command.name;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || arg.rfind("-", 0) != 0) {
      invocation.operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      invocation.flags.insert(arg);
    } else {
      const auto option = std::find_if(command.options.begin(), command.options.end(),
                                       [&](const Option& o) { return arg == o.name; });
      if (option == command.options.end()) throw UsageError("unknown option " + arg);
      if (!option->takesValue) {
        invocation.flags.insert(arg);
      } else if (i + 1 == args.size()) {
        throw UsageError("option " + arg + " needs a value");
      } else {
        invocation.values[arg] = args[++i];
      }
    }
  }
  return invocation;
}

// Maps each library error code to one of the documented exit statuses. A code outside the listed
// ones falls back to the damaged status.
int StatusOf(const kvd::Error& error) {
  switch (error.code()) {
    case kvd::ErrorCode::kUnreadable:
    case kvd::ErrorCode::kWriteFailed:
      return kExitIoError;
    case kvd::ErrorCode::kNotDocument:
    case kvd::ErrorCode::kDamaged:
    case kvd::ErrorCode::kEmptyBody:
      return kExitDamaged;
    case kvd::ErrorCode::kWrongPassword:
      return kExitWrongPassword;
    case kvd::ErrorCode::kTooLong:
    case kvd::ErrorCode::kEncoding:
    case kvd::ErrorCode::kBadSetting:
      return kExitUsage;
  }
  return kExitDamaged;
}

int RunCommand(const Command& command, const std::vector<std::string>& args, Console& console) {
  const Invocation invocation = Parse(command, args);
  // Help is answered before the operand count is checked, so "kvdtool pack --help" works with no
  // operands. An unknown option still fails first, inside Parse.
  if (invocation.Has("--help")) {
    Print(console, CommandHelp(command));
    return kExitOk;
  }
  const std::size_t count = invocation.operands.size();
  if (count < command.minOperands || count > command.maxOperands) {
    throw UsageError(std::string("usage: kvdtool ") + command.usage);
  }
  return command.run(invocation, console);
}

}  // namespace

// "help NAME" and "--help NAME" show that command's help. An unknown or missing NAME shows the
// general help. Only exceptions thrown by RunCommand are caught here, and those of any other type
// propagate to the caller.
int RunKvdTool(const std::vector<std::string>& args, Console& console) {
  if (args.empty()) {
    console.ErrorLine("kvdtool: no command given; see kvdtool --help");
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "help") {
    const Command* command = args.size() > 1 ? FindCommand(args[1]) : nullptr;
    Print(console, command ? CommandHelp(*command) : GeneralHelp());
    return kExitOk;
  }
  const Command* command = FindCommand(args[0]);
  if (!command) {
    console.ErrorLine("kvdtool: unknown command \"" + args[0] + "\"; see kvdtool --help");
    return kExitUsage;
  }
  try {
    return RunCommand(*command, args, console);
  } catch (const UsageError& error) {
    console.ErrorLine(std::string("kvdtool: ") + error.what());
    return kExitUsage;
  } catch (const kvd::Error& error) {
    console.ErrorLine(std::string("kvdtool: ") + error.what());
    return StatusOf(error);
  } catch (const std::bad_alloc&) {
    console.ErrorLine("kvdtool: out of memory");
    return kExitIoError;
  }
}

}  // namespace kvdtool
