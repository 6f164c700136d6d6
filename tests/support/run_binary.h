#pragma once
// Runs the game binary with arguments, as a player's shell would, and keeps what it said.
#include <string>

namespace testing_support {

struct Outcome {
  int exitCode;
  std::string output;  // stdout and stderr
};

// `binary` and `args` are the test's own text, put on a shell command line as they are.
Outcome runBinary(const std::string& binary, const std::string& args);

}  // namespace testing_support
