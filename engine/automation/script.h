#pragma once
// A scripted session: runs a list of steps (load, wait, press, click, call, set,
// dump …) on a headless runtime and reports what it saw. See README.md for the format.
#include <string>

namespace engine {

class Runtime;

struct ScriptResult {
  bool ran = false;        // the script was readable and ran to its end
  std::string fatal;       // why it could not run at all
  std::string resultJson;  // {"dumps": [...], "errors": [...]}
};

ScriptResult runScript(Runtime& runtime, const std::string& scriptText, double frameStep);

}  // namespace engine
