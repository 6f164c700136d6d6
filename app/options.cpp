/*
 * Turns the command line into an Options value or a one-line error. One static table of rows
 * drives both parsing and the help text, so a new option is a new row, and the handler in that row
 * checks and stores its value. parseOptions looks each argument up in the table, runs the handler,
 * and once all arguments are read refuses combinations that do not go together. The first fault
 * ends the parse, and the half-filled Options is dropped with it, so handlers may write to it
 * before they have finished checking.
 */
#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace app {

namespace {

// Only the last four characters count, in any case: "shot.PNG" passes and "shot.jpg" does not.
bool endsWithPng(const std::string& file) {
  // Without this, size() - 4 would wrap round for a shorter name and substr would throw.
  if (file.size() < 4) return false;
  std::string end = file.substr(file.size() - 4);
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the cast to unsigned char.
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
}

// What a handler is given: the option as typed, its value (empty for a flag) and where a
// fault goes. It returns false with `error` set.
struct Given {
  // These refer to strings held by parseOptions and its caller, so a Given is good only during the
  // handler's call; a handler that keeps the value must copy it.
  const std::string& option;
  const std::string& value;
  std::string& error;
  // Returns false so that a handler can set the error and refuse in a single return statement.
  bool fail(const std::string& why) const {
    error = why;
    return false;
  }
};

// Leaves `out` alone on a refusal. An empty value would read as 0, but parseOptions turns empty
// values away before a handler runs.
bool whole(const Given& g, int& out) {
  char* end = nullptr;
  const long n = std::strtol(g.value.c_str(), &end, 10);
  // A leftover character refuses "3x". strtol clamps a number too big for long to the type's
  // limit, which the range test then refuses, so errno is not needed and the cast to int cannot
  // lose anything.
  if (*end || n < -1000000 || n > 1000000) return g.fail(g.option + " takes a whole number, not '" + g.value + "'");
  out = static_cast<int>(n);
  return true;
}

// Unlike whole(), this writes `out` even when it refuses the value.
bool positive(const Given& g, double& out) {
  char* end = nullptr;
  out = std::strtod(g.value.c_str(), &end);
  // strtod accepts "inf" and "nan" and turns "1e999" into infinity; isfinite refuses all three.
  if (*end || !std::isfinite(out) || out <= 0) return g.fail(g.option + " takes a positive number, not '" + g.value + "'");
  return true;
}

// One row per option: its name, what follows it ("" for a flag), its help ("" keeps it out
// of --help; a line break goes on under the help's column) and what it does.
struct OptionRow {
  const char* name;
  const char* arg;
  const char* help;
  std::function<bool(Options& o, const Given& g)> apply;
};

// The two common handlers: a flag turns a member on, a text option stores its value.
std::function<bool(Options&, const Given&)> flag(bool Options::*member) {
  // The member pointer is captured by value, so the handler stays valid in the static table after
  // this function returns.
  return [member](Options& o, const Given&) {
    o.*member = true;
    return true;
  };
}
std::function<bool(Options&, const Given&)> text(std::string Options::*member) {
  return [member](Options& o, const Given& g) {
    o.*member = g.value;
    return true;
  };
}

const std::vector<OptionRow>& optionTable() {
  // Built on the first call and kept, so parsing and help share it. The order of the rows is the
  // order of the help.
  static const std::vector<OptionRow> rows = {
      {"--fullscreen", "", "fill the screen", flag(&Options::fullscreen)},
      {"--size", "WxH", "window size (default 1280x720); headless, the screen the interface is laid out for",
       [](Options& o, const Given& g) {
         // `rest` is there to catch trailing text: "1280x720" fills three fields, "1280x720p"
         // fills four and "1280x" two, and only three is accepted.
         char x = 0, rest = 0;
         int w = 0, h = 0;
         if (std::sscanf(g.value.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 160 ||
             h < 120 || w > 16384 || h > 16384)
           return g.fail("--size takes WIDTHxHEIGHT, at least 160x120 (e.g. 1280x720), not '" + g.value + "'");
         o.width = w;
         o.height = h;
         o.sizeGiven = true;
         return true;
       }},
      {"--gles", "", "draw on an OpenGL ES 3.0 context, as a phone does",
       [](Options& o, const Given&) {
         // Three states: unset leaves the window's own default, while true and false are both
         // explicit choices. When --gles and --desktop-gl are both given, the later one wins.
         o.gles = true;
         return true;
       }},
      {"--desktop-gl", "", "draw on a desktop OpenGL 3.3 core context (the default unless built with ROARSTRIKE_GLES)",
       [](Options& o, const Given&) {
         o.gles = false;
         return true;
       }},
      {"--gl-debug", "", "ask for a debug GL context and log its messages",
       flag(&Options::glDebug)},
      {"--touch", "", "on-screen touch controls, as on a phone (the mouse acts as a finger)",
       flag(&Options::touch)},
      {"--pad", "", "with --script: a virtual gamepad (SDL's own) plays the controls, \"pad\" steps press it",
       flag(&Options::pad)},
      {"--screenshot", "FILE", "save the picture at --after seconds of game time as a PNG, then exit",
       text(&Options::screenshot)},
      {"--after", "SECONDS", "when --screenshot takes its picture (default 1)",
       [](Options& o, const Given& g) { return positive(g, o.screenshotAfter); }},
      {"--help", "", "this text", flag(&Options::help)},
      {"-h", "", "", flag(&Options::help)},
      {"--headless", "", "run without window, GL or audio device", flag(&Options::headless)},
      {"--script", "STEPS.json", "run a scripted session, in the window or with --headless (see README.md)",
       text(&Options::script)},
      {"--out", "RESULT.json", "with --script: what the session saw; with --autoplay: the outcome (the folder must exist)",
       text(&Options::out)},
      {"--dt", "SECONDS", "frame step of a headless or scripted run (0.0001 to 0.333, default 0.0166667)",
       [](Options& o, const Given& g) {
         double d = 0;
         if (!positive(g, d)) return false;
         if (d > 1.0 / 3.0) return g.fail("--dt is at most 0.333 s");
         // Shorter steps stop adding up in game time: a wait would never end.
         if (d < 1e-4) return g.fail("--dt is at least 0.0001 s, not '" + g.value + "'");
         o.dt = d;
         return true;
       }},
      {"--seconds", "N", "stop a headless run after N seconds",
       [](Options& o, const Given& g) {
         double d = 0;
         if (!positive(g, d)) return false;
         o.seconds = d;
         return true;
       }},
      {"--seed", "N", "the run's random seed (default: fixed for scripted, headless and bot runs, fresh for play)",
       [](Options& o, const Given& g) {
         char* end = nullptr;
         // strtoull sets errno on overflow but never clears it, so an old ERANGE would refuse a
         // good seed.
         errno = 0;
         const unsigned long long n = std::strtoull(g.value.c_str(), &end, 10);
         // The digit test refuses "-1", which strtoull would wrap to 18446744073709551615. ERANGE
         // is what tells 18446744073709551616 from that largest valid seed, since both return the
         // same number.
         if (g.value.find_first_not_of("0123456789") != std::string::npos || *end || errno == ERANGE)
           return g.fail("--seed takes a whole number from 0 to 18446744073709551615, not '" + g.value + "'");
         o.seed = n;
         return true;
       }},
      {"--scene", "NAME", "start on this scene instead of the entry scene",
       text(&Options::scene)},
      {"--data-dir", "DIR", "keep saved progress in DIR (default: the user's data directory)",
       text(&Options::dataDir)},
      {"--config", "FILE", "the user's settings file (default: ~/.config/roarstrike/settings.json)",
       text(&Options::userConfig)},
      {"--content", "DIR", "the content folder (default: the installed one beside the binary, else the source tree's)",
       text(&Options::contentDir)},
      {"--log-file", "FILE", "also append the log to FILE",
       text(&Options::logFile)},
      {"--watch", "NAME",
       "log when the object NAME is shown or hidden and when its label, gauge\n"
       "or animator switches change (\"watch: NAME shown\"); NAME may also be a\n"
       "touch button's id or \"stick\" (pressed, released); may be given more than once",
       [](Options& o, const Given& g) {
         // Repeats add up here, whereas a repeated text option keeps its last value.
         o.watch.push_back(g.value);
         return true;
       }},
      {"--validate", "", "check every file the game reads, then exit (non-zero on a fault)",
       flag(&Options::validate)},
      {"--reset-progress", "", "delete the saved progress and start over (asks first; --yes does not)",
       flag(&Options::resetProgress)},
      {"--yes", "", "", flag(&Options::yes)},
      {"--autoplay", "LEVEL", "the bot plays that level, from 1 (in the window, or --headless); exit 0 on a win",
       [](Options& o, const Given& g) {
         // 0 stands for no bot run wherever autoplay is tested, so it must not be accepted as a
         // level.
         if (!whole(g, o.autoplay)) return false;
         // The last level is known once the content's records are read.
         if (o.autoplay < 1) return g.fail("--autoplay takes a level counted from 1, not '" + g.value + "'");
         return true;
       }},
      {"--hero", "N", "the hero the bot plays with, by roster position (default 1, the free one)",
       [](Options& o, const Given& g) {
         if (!whole(g, o.hero)) return false;
         // Positions count from 1 here; the bot's start-up is passed hero - 1.
         if (o.hero < 1) return g.fail("--hero takes a roster position from 1 on, not '" + g.value + "'");
         return true;
       }},
      {"--skill", "SKILL", "how well the bot plays: novice, average or expert (the default)",
       [](Options& o, const Given& g) {
         // Left empty by an unknown name, which is the test on the next line.
         o.skill = game::autoplay::parseSkill(g.value);
         return o.skill ? true : g.fail("--skill takes novice, average or expert, not '" + g.value + "'");
       }},
  };
  return rows;
}

std::string makeUsage() {
  constexpr std::size_t kHelpColumn = 25;
  std::string out =
      "Usage: roarstrike [options]   (./play [options] in the source tree)\n"
      "\n"
      "Starts Roarstrike in a window.\n"
      "\n";
  for (const OptionRow& row : optionTable()) {
    // Leaves out -h and --yes, whose help is empty.
    if (!*row.help) continue;
    std::string head = std::string("  ") + row.name + (*row.arg ? std::string(" ") + row.arg : "");
    // "  --fullscreen" is 14 characters and is padded to 25. A head of 25 or more would still get
    // one space before its help.
    head.resize(std::max(head.size() + 1, kHelpColumn), ' ');
    out += head;
    for (const char* c = row.help; *c; ++c) {
      out += *c;
      if (*c == '\n') out += std::string(kHelpColumn, ' ');
    }
    out += '\n';
  }
  out += "\n./play --bench [NAME] runs the benchmarks instead of the game (all, or those whose name contains NAME).\n";
  return out;
}

}  // namespace

const char* usage() {
  // Static, so the returned pointer stays valid after the call and the text is put together once.
  static const std::string text = makeUsage();
  return text.c_str();
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  const auto& table = optionTable();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The whole argument must match, so "--size=800x600" is an unknown option.
    auto row = std::find_if(table.begin(), table.end(), [&](const OptionRow& r) { return a == r.name; });
    if (row == table.end()) {
      error = "unknown option '" + a + "' (see --help)";
      return std::nullopt;
    }
    // Given holds a reference, so a flag needs a real empty string to point at.
    static const std::string kNone;
    const std::string* value = &kNone;
    if (*row->arg) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return std::nullopt;
      }
      // An empty value would quietly mean the default (for --content, the shipped content).
      if (args[i + 1].empty()) {
        error = a + " needs a value, not an empty text";
        return std::nullopt;
      }
      // Steps past the value so that it is not read as an option. Whatever follows is taken, even
      // another option's name: "--scene --pad" sets the scene to "--pad".
      value = &args[++i];
    }
    if (!row->apply(o, Given{a, *value, error})) return std::nullopt;
  }
  // These checks wait until the loop is done so that the order of the options does not matter.
  // `o.gles` tests whether a choice was made, so --desktop-gl is refused too, although it stores
  // false.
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
  if (o.skill && !o.autoplay) {
    error = "--skill sets how well the bot plays; it needs --autoplay";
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
    // A bare "result.json" has an empty parent, meaning the current folder, and passes. With `ec`
    // a failed lookup returns false instead of throwing, so it is reported as a folder that does
    // not exist.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      error = "--out " + o.out + ": the folder " + folder.string() + " does not exist";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace app
