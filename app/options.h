#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/autoplay/bot_skill.h"

namespace app {

struct Options {
  bool help = false;
  bool headless = false;
  bool validate = false;
  bool resetProgress = false, yes = false;  // start over; --yes skips the question
  std::string script, out;
  std::string dataDir, contentDir, logFile, userConfig;
  std::string scene;
  std::vector<std::string> watch;  // objects whose showing and label the log follows
  int autoplay = 0;  // a level (1-based) the bot plays; 0: none
  int hero = 1;      // the roster position (1-based) the bot plays with
  std::optional<game::autoplay::Skill> skill;  // how well the bot plays; unset: expert
  double dt = 1.0 / 60.0;
  std::optional<std::uint64_t> seed;  // unset: fixed for scripted, headless and bot runs, fresh for play
  std::optional<double> seconds;
  // The window.
  bool fullscreen = false;
  bool touch = false;
  bool pad = false;  // with --script: a virtual gamepad plays the steps' and a bot's controls
  std::optional<bool> gles;  // --gles / --desktop-gl; unset: the build's default
  bool glDebug = false;
  int width = 1280, height = 720;
  bool sizeGiven = false;  // headless runs lay the interface out for it (else 1920x1080)
  std::string screenshot;
  double screenshotAfter = 1.0;
  bool windowed() const { return !headless && !validate; }
};

// Parses argv; on a fault returns nullopt and sets `error` to a message naming the option.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
const char* usage();

}  // namespace app
