#pragma once
// `--reset-progress`: the player's way to start over. Asks before it deletes anything,
// unless told yes; a run that cannot ask (no terminal) refuses instead of guessing.
#include <filesystem>
#include <iosfwd>

namespace game {

// Deletes every saved key in `dataDir` (empty: the user's data directory). The store's
// own save keeps the file it replaces as prefs.prev.json. Returns the process exit code:
// 0 reset or nothing to reset, 1 declined or the save failed, 2 refused (cannot ask).
int resetProgress(const std::filesystem::path& dataDir, bool assumeYes, bool canAsk, std::istream& in,
                  std::ostream& out);

}  // namespace game
