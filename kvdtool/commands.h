// The kvdtool commands. Each returns an exit status and reports through the console; failures
// are thrown as kvd::Error or UsageError and turned into one line and a status by RunKvdTool.
#pragma once

#include "cli.h"

namespace kvdtool {

int Pack(const Invocation& invocation, Console& console);
int Info(const Invocation& invocation, Console& console);
int Verify(const Invocation& invocation, Console& console);
int Unpack(const Invocation& invocation, Console& console);
int Watermark(const Invocation& invocation, Console& console);
int Compress(const Invocation& invocation, Console& console);
int Expand(const Invocation& invocation, Console& console);

}  // namespace kvdtool
