#pragma once
// Runs the game binary with arguments, as a player's shell would, and keeps what it said.
#include <filesystem>
#include <string>

namespace testing_support {

struct Outcome {
  int exitCode;
  std::string output;  // stdout and stderr
};

// `binary` and `args` are the test's own text, put on a shell command line as they are.
Outcome runBinary(const std::string& binary, const std::string& args);

// A headless scripted session in `dir`: steps.json in, out.json and log.txt out, saved
// progress in data/. `env` ("NAME=value ...") goes before the command, `args` after it.
// Returns the shell's status (0: the script ran to its end).
int runScript(const std::string& binary, const std::filesystem::path& dir, const std::string& env = "",
              const std::string& args = "");

}  // namespace testing_support
