#include "app/options.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "game/autoplay/autoplay_session.h"

namespace app {

const char* usage() {
  return "Usage: roarstrike [options]   (./play [options] in the source tree)\n"
         "\n"
         "Starts Roarstrike in a window.\n"
         "\n"
         "  --fullscreen           fill the screen\n"
         "  --size WxH             window size (default 1280x720); headless, the screen the interface is laid out for\n"
         "  --gles                 draw on an OpenGL ES 3.0 context, as a phone does\n"
         "  --desktop-gl           draw on a desktop OpenGL 3.3 core context (the default unless built with ROARSTRIKE_GLES)\n"
         "  --gl-debug             ask for a debug GL context and log its messages\n"
         "  --touch                on-screen touch controls, as on a phone (the mouse acts as a finger)\n"
         "  --pad                  with --script: a virtual gamepad (SDL's own) plays the controls, \"pad\" steps press it\n"
         "  --screenshot FILE      save the picture at --after seconds of game time as a PNG, then exit\n"
         "  --after SECONDS        when --screenshot takes its picture (default 1)\n"
         "  --help                 this text\n"
         "  --headless             run without window, GL or audio device\n"
         "  --script STEPS.json    run a scripted session, in the window or with --headless (see README.md)\n"
         "  --out RESULT.json      with --script: what the session saw; with --autoplay: the outcome (the folder must exist)\n"
         "  --dt SECONDS           frame step of a headless or scripted run (0.0001 to 0.333, default 0.0166667)\n"
         "  --seconds N            stop a headless run after N seconds\n"
         "  --scene NAME           start on this scene instead of the entry scene\n"
         "  --data-dir DIR         keep saved progress in DIR (default: the user's data directory)\n"
         "  --config FILE          the user's settings file (default: ~/.config/roarstrike/settings.json)\n"
         "  --content DIR          the content folder (default: the installed one beside the binary, else the source tree's)\n"
         "  --log-file FILE        also append the log to FILE\n"
         "  --watch NAME           log when the object NAME is shown or hidden and when its label, gauge\n"
         "                         or animator switches change (\"watch: NAME shown\"); NAME may also be a\n"
         "                         touch button's id or \"stick\" (pressed, released); may be given more than once\n"
         "  --validate             check every file the game reads, then exit (non-zero on a fault)\n"
         "  --reset-progress       delete the saved progress and start over (asks first; --yes does not)\n"
         "  --autoplay LEVEL       the bot plays level 1 to 8 (in the window, or --headless); exit 0 on a win\n"
         "  --hero N               the hero the bot plays with, by roster position (default 1, the free one)\n"
         "\n"
         "./play --bench [NAME] runs the benchmarks instead of the game (all, or those whose name contains NAME).\n";
}

namespace {

bool endsWithPng(const std::string& file) {
  if (file.size() < 4) return false;
  std::string end = file.substr(file.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
}

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      // An empty value would quietly mean the default (for --content, the shipped content).
      if (args[i + 1].empty()) {
        error = a + " needs a value, not an empty text";
        return false;
      }
      out = args[++i];
      return true;
    };
    auto whole = [&](int& out) {
      std::string s;
      if (!value(s)) return false;
      char* end = nullptr;
      const long n = std::strtol(s.c_str(), &end, 10);
      if (s.empty() || *end || n < -1000000 || n > 1000000) {
        error = a + " takes a whole number, not '" + s + "'";
        return false;
      }
      out = static_cast<int>(n);
      return true;
    };
    auto number = [&](double& out) {
      std::string s;
      if (!value(s)) return false;
      char* end = nullptr;
      out = std::strtod(s.c_str(), &end);
      if (s.empty() || *end || !std::isfinite(out) || out <= 0) {
        error = a + " takes a positive number, not '" + s + "'";
        return false;
      }
      return true;
    };
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--validate") o.validate = true;
    else if (a == "--reset-progress") o.resetProgress = true;
    else if (a == "--yes") o.yes = true;
    else if (a == "--script") { if (!value(o.script)) return std::nullopt; }
    else if (a == "--out") { if (!value(o.out)) return std::nullopt; }
    else if (a == "--data-dir") { if (!value(o.dataDir)) return std::nullopt; }
    else if (a == "--content") { if (!value(o.contentDir)) return std::nullopt; }
    else if (a == "--config") { if (!value(o.userConfig)) return std::nullopt; }
    else if (a == "--log-file") { if (!value(o.logFile)) return std::nullopt; }
    else if (a == "--autoplay") {
      if (!whole(o.autoplay)) return std::nullopt;
      if (o.autoplay < 1 || o.autoplay > game::kAutoplayLevels) {
        error = "--autoplay takes a level from 1 to " + std::to_string(game::kAutoplayLevels) + ", not '" + args[i] + "'";
        return std::nullopt;
      }
    }
    else if (a == "--hero") {
      if (!whole(o.hero)) return std::nullopt;
      if (o.hero < 1) {
        error = "--hero takes a roster position from 1 on, not '" + args[i] + "'";
        return std::nullopt;
      }
    }
    else if (a == "--scene") { if (!value(o.scene)) return std::nullopt; }
    else if (a == "--watch") {
      std::string name;
      if (!value(name)) return std::nullopt;
      o.watch.push_back(name);
    }
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--touch") o.touch = true;
    else if (a == "--pad") o.pad = true;
    else if (a == "--gles") o.gles = true;
    else if (a == "--desktop-gl") o.gles = false;
    else if (a == "--gl-debug") o.glDebug = true;
    else if (a == "--screenshot") { if (!value(o.screenshot)) return std::nullopt; }
    else if (a == "--after") { if (!number(o.screenshotAfter)) return std::nullopt; }
    else if (a == "--size") {
      std::string s;
      if (!value(s)) return std::nullopt;
      char x = 0;
      int w = 0, h = 0;
      char rest = 0;
      if (std::sscanf(s.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 160 || h < 120 ||
          w > 16384 || h > 16384) {
        error = "--size takes WIDTHxHEIGHT, at least 160x120 (e.g. 1280x720), not '" + s + "'";
        return std::nullopt;
      }
      o.width = w;
      o.height = h;
      o.sizeGiven = true;
    }
    else if (a == "--dt") {
      double d;
      if (!number(d)) return std::nullopt;
      if (d > 1.0 / 3.0) {
        error = "--dt is at most 0.333 s";
        return std::nullopt;
      }
      // Shorter steps stop adding up in game time: a wait would never end.
      if (d < 1e-4) {
        error = "--dt is at least 0.0001 s, not '" + args[i] + "'";
        return std::nullopt;
      }
      o.dt = d;
    } else if (a == "--seconds") {
      double d;
      if (!number(d)) return std::nullopt;
      o.seconds = d;
    } else {
      error = "unknown option '" + a + "' (see --help)";
      return std::nullopt;
    }
  }
  if ((o.gles || o.glDebug) && o.headless) {
    error = "--gles, --desktop-gl and --gl-debug choose the window's GL context; --headless has none";
    return std::nullopt;
  }
  if (!o.screenshot.empty() && o.headless) {
    error = "--screenshot needs the window; leave out --headless (with no display, set SDL_VIDEODRIVER=offscreen)";
    return std::nullopt;
  }
  if (!o.screenshot.empty() && !o.script.empty()) {
    error = "--screenshot does not go with --script; a script takes pictures with {\"screenshot\": \"file.png\"} steps";
    return std::nullopt;
  }
  if (o.autoplay && !o.script.empty()) {
    error = "--autoplay does not go with --script; the bot is the only player";
    return std::nullopt;
  }
  if (o.autoplay && !o.scene.empty()) {
    error = "--autoplay does not go with --scene; the bot plays the level scene";
    return std::nullopt;
  }
  if (!o.out.empty() && o.script.empty() && !o.autoplay) {
    error = "--out needs --script or --autoplay";
    return std::nullopt;
  }
  if (!o.screenshot.empty() && !endsWithPng(o.screenshot)) {
    error = "--screenshot writes a PNG: name the file .png, not '" + o.screenshot + "'";
    return std::nullopt;
  }
  // Checked now rather than after the whole session or level was played.
  if (!o.out.empty()) {
    const std::filesystem::path folder = std::filesystem::path(o.out).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      error = "--out " + o.out + ": the folder " + folder.string() + " does not exist";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace app
