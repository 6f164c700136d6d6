/*
 * Resolves the save directory, stops early when it holds neither save file, and gets a
 * confirmation unless one was given in advance. Only then does it open the store, empty it and
 * write it back, so a run that declines or cannot ask leaves the files as they were.
 */
#include "game/flow/reset_progress.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace game {

int resetProgress(const std::filesystem::path& dataDir, bool assumeYes, bool canAsk, std::istream& in,
                  std::ostream& out) {
  const std::filesystem::path dir = dataDir.empty() ? engine::Prefs::defaultDirectory() : dataDir;
  std::error_code ec;
  // Either file counts as saved progress. With the error_code overload, a path that cannot be
  // examined reads as absent instead of throwing.
  if (!std::filesystem::exists(dir / "prefs.json", ec) && !std::filesystem::exists(dir / "prefs.prev.json", ec)) {
    out << "No saved progress in " << dir.string() << "; nothing to reset.\n";
    return 0;
  }
  if (!assumeYes) {
    if (!canAsk) {
      out << "error: --reset-progress asks before it deletes saved progress, and there is no terminal to ask on; "
             "add --yes to reset without asking.\n";
      return 2;
    }
    out << "This deletes the saved progress in " << dir.string()
        << " (levels, coins, heroes, the consent answer).\nType yes to start over: " << std::flush;
    std::string answer;
    std::getline(in, answer);
    // Whitespace goes from anywhere in the answer, so " Y es " ends up as "yes". End of input
    // leaves it empty, which declines.
    answer.erase(std::remove_if(answer.begin(), answer.end(), [](unsigned char c) { return std::isspace(c); }),
                 answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return std::tolower(c); });
    if (answer != "yes" && answer != "y") {
      out << "Nothing was changed.\n";
      return 1;
    }
  }
  engine::Log log;
  // With echo off, the store's messages wait in the log for the failure branch to print.
  log.setEcho(false);
  engine::Prefs prefs(log, dir);
  prefs.deleteAll();
  if (!prefs.save()) {
    for (const auto& line : log.lines()) out << line << "\n";
    out << "error: the saved progress could not be reset.\n";
    return 1;
  }
  out << "Saved progress reset; the file it replaced is kept as " << (dir / "prefs.prev.json").string() << ".\n";
  return 0;
}

}  // namespace game
