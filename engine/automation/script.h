#pragma once
// A scripted session: runs a list of steps (load, wait, press, click, call, set,
// dump, screenshot …) on a runtime and reports what it saw. See README.md for the format.
// Headless by default; a windowed host runs the same steps through its own frame (events,
// the frame, drawing) and saves screenshots.
#include <filesystem>
#include <functional>
#include <string>

namespace engine {

class Runtime;

// The shortest frame step a session accepts: below it, game time stops advancing in
// doubles long before a wait could end.
inline constexpr double kMinScriptFrameStep = 1e-4;
inline constexpr double kMaxScriptFrameStep = 1.0 / 3.0;

struct ScriptHost {
  double frameStep = 1.0 / 60.0;
  // Asked before every frame and step: a non-empty answer (why) ends the session in
  // order, with what was recorded so far.
  std::function<std::string()> stopRequested;
  // One frame of `dt`; empty: Runtime::frame.
  std::function<void(double dt)> frame;
  // Saves the picture of the last frame drawn as a PNG at `file` (already checked to be
  // a plain file that may be created); returns why not, or "". Empty: the session has no
  // window and a screenshot step is an error.
  std::function<std::string(const std::filesystem::path& file)> screenshot;
  // Sets a control of the session's gamepad ("a", "dpdown", "leftx" …) to a value; returns
  // why not, or "". Its events reach the game from the next frame. Empty: the session has
  // no gamepad and a "pad" step is an error.
  std::function<std::string(const std::string& control, float value)> pad;
};

struct ScriptResult {
  bool ran = false;        // the script was readable and ran to its end
  bool stopped = false;    // readable, but stopped before its end (resultJson holds what it saw)
  std::string fatal;       // why it could not run at all, or why it stopped
  std::string resultJson;  // {"dumps": [...], "errors": [...]}
};

ScriptResult runScript(Runtime& runtime, const std::string& scriptText, const ScriptHost& host);
ScriptResult runScript(Runtime& runtime, const std::string& scriptText, double frameStep);

}  // namespace engine
