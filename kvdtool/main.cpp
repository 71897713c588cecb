/*
 * Runs kvdtool with the real process console and every argument after the program path.
 */
#include <string>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
  kvdtool::ProcessConsole console;
  return kvdtool::RunKvdTool(std::vector<std::string>(argv + 1, argv + argc), console);
}
