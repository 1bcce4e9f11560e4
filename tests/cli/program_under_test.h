// The program the program tests run: the varnowel-compose built beside them, or its Windows
// build through Wine; and what it printed, read alike from both.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace varnowel::test {

// Whether the program under test is the Windows build, run through a launcher (Wine).
inline bool UnderLauncher() { return std::getenv("VARNOWEL_COMPOSE_LAUNCHER") != nullptr; }

// The program under test: the one built beside these tests, or the Windows build run through
// Wine when VARNOWEL_COMPOSE_LAUNCHER and VARNOWEL_COMPOSE_PROGRAM name them.
inline std::vector<std::string> ProgramCommand() {
  std::vector<std::string> command;
  if (const char* launcher = std::getenv("VARNOWEL_COMPOSE_LAUNCHER")) command.push_back(launcher);
  const char* program = std::getenv("VARNOWEL_COMPOSE_PROGRAM");
  command.push_back(program ? program : VARNOWEL_COMPOSE_PROGRAM);
  return command;
}

// What the program printed, with the line ends of a Windows console program's text-mode output
// read as plain new lines.
inline std::string Lines(std::string text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  return lines;
}

}  // namespace varnowel::test
