/*
 * Runs a helper program through QProcess and waits in a local event loop, so the caller's events
 * keep being handled until the program finishes or the time limit's timer kills it. The child
 * calls setsid before it runs the program, so its process ID is also its group ID, which KillGroup
 * negates. Output from both channels is collected as it arrives and trimmed to its last 64 KiB.
 */
#include "convert/process.h"

#include <signal.h>
#include <unistd.h>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace kvd::packer {
namespace {

constexpr qsizetype kKeptOutput = 64 * 1024;

QStringList ToQStringList(const std::vector<std::string>& items) {
  QStringList list;
  for (const auto& item : items) list << QString::fromStdString(item);
  return list;
}

// A negative PID signals the whole group. A leader of 0 or less is skipped, because kill with 0 or
// -1 would reach the caller's own group or every process.
void KillGroup(qint64 leader) {
  if (leader > 0) ::kill(static_cast<pid_t>(-leader), SIGKILL);
}

}  // namespace

ProcessOutcome RunProcess(const ProcessRequest& request) {
  QProcess process;
  process.setProgram(QString::fromStdString(request.program));
  process.setArguments(ToQStringList(request.arguments));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : request.environment) {
    environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setChildProcessModifier([] { ::setsid(); });

  QByteArray output;
  QObject::connect(&process, &QProcess::readyRead, [&] {
    output += process.readAll();
    // Trimming on every read keeps memory near 64 KiB however much the program writes.
    if (output.size() > kKeptOutput) output = output.right(kKeptOutput);
  });

  ProcessOutcome outcome;
  process.start();
  if (!process.waitForStarted()) {
    outcome.status = ProcessOutcome::Status::kFailedToStart;
    outcome.startError = process.errorString().toStdString();
    return outcome;
  }
  const qint64 leader = process.processId();

  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer limit;
  limit.setSingleShot(true);
  bool timedOut = false;
  QObject::connect(&limit, &QTimer::timeout, [&] {
    timedOut = true;
    KillGroup(leader);
  });
  limit.start(request.timeLimit);
  // The loop quits on finished, which also follows the timer's kill. It is entered only while the
  // program still runs.
  if (process.state() != QProcess::NotRunning) loop.exec();
  // Children that outlive their parent would keep working on the caller's files.
  KillGroup(leader);

  // Picks up whatever arrived after the last readyRead, before the trimmed copy is taken.
  output += process.readAll();
  outcome.output = output.right(kKeptOutput).toStdString();
  outcome.exitCode = process.exitCode();
  // The timeout is checked first because the timer's SIGKILL also ends the process as a crash. A
  // non-zero exit code on its own still leaves kFinished.
  if (timedOut) {
    outcome.status = ProcessOutcome::Status::kTimedOut;
  } else if (process.exitStatus() == QProcess::CrashExit) {
    outcome.status = ProcessOutcome::Status::kCrashed;
  }
  return outcome;
}

}  // namespace kvd::packer
