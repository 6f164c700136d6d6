#pragma once
// The one reader for every JSON file the game reads: content (scenes, templates, clips,
// controllers, models, project, settings, input, navigation), the player's own files
// (prefs, config, rebinding) and scripts. It never throws, and it refuses nesting deeper
// than kMaxJsonDepth before anything walks the tree recursively. Pulls in nlohmann/json:
// include it from .cpp files only.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Lists and objects inside each other; real files stay far below it.
inline constexpr int kMaxJsonDepth = 128;

// The most a file of each kind may hold, checked before it is read: the largest shipped
// content file is a few hundred KiB, a player's own file (prefs, config, rebinding) a few KiB.
inline constexpr std::size_t kMaxContentFileBytes = 64u << 20;
inline constexpr std::size_t kMaxPlayerFileBytes = 1u << 20;

enum class FileRead { Ok, Missing, Unreadable };

// Reads a whole regular file of at most `maxBytes`. On failure `reason` says why: "missing
// file", "cannot be read: Too many levels of symbolic links", "is not a regular file (a
// device)", "is 73400320 bytes, more than the 64 MiB a file of this kind may hold". A pipe
// or device is refused before it is read, so it can neither block nor fill memory.
FileRead readTextFile(const std::filesystem::path& file, std::string& text, std::string& reason,
                      std::size_t maxBytes = kMaxContentFileBytes);

// Empty when `text` is usable JSON (then in `out`), else why not, without the file's name:
// "not valid JSON at line 2, column 5: …", "/a/0/b: lists and objects nest deeper than 128
// levels", "not valid JSON: number overflow parsing '1e400'". The reason never quotes the
// text it choked on (settings files hold secrets).
std::string parseJson(std::string_view text, nlohmann::json& out);

enum class JsonRead { Ok, Missing, Unreadable, Invalid };

// Reads and parses a file. On failure `reason` says why (readTextFile's reason, or
// parseJson's).
JsonRead readJson(const std::filesystem::path& file, nlohmann::json& out, std::string& reason,
                  std::size_t maxBytes = kMaxContentFileBytes);

// False, with "<shown>: <reason>" in `errors`.
bool readJsonFile(const std::filesystem::path& file, const std::string& shown, nlohmann::json& out,
                  std::vector<std::string>& errors, std::size_t maxBytes = kMaxContentFileBytes);

// A JSON pointer one step further: jsonPath("/axes", "Horizontal") is "/axes/Horizontal",
// with '~' and '/' in the key escaped as the notation says.
std::string jsonPath(const std::string& at, std::string_view key);
std::string jsonPath(const std::string& at, std::size_t index);

}  // namespace engine
