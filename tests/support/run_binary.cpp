/*
 * Runs the game binary through the shell for the tests. One function captures its output and exit
 * code; the other plays steps.json from a folder and leaves out.json and log.txt there. Arguments
 * are not quoted, so paths must contain no spaces or shell characters.
 */
#include "tests/support/run_binary.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace testing_support {

Outcome runBinary(const std::string& binary, const std::string& args) {
  const std::string cmd = binary + " " + args + " 2>&1";
  Outcome r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  const int status = pclose(p);
  // Stays -1 when the process was ended by a signal.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

int runScript(const std::string& binary, const std::filesystem::path& dir, const std::string& env,
              const std::string& args) {
  const std::string cmd = (env.empty() ? "" : env + " ") + binary + " --headless " + (args.empty() ? "" : args + " ") +
                          "--script " + (dir / "steps.json").string() + " --out " + (dir / "out.json").string() +
                          " --data-dir " + (dir / "data").string() + " > " + (dir / "log.txt").string() + " 2>&1";
  // This is the raw wait status: 0 means success, but other values are not the exit code itself.
  return std::system(cmd.c_str());
}

}  // namespace testing_support
