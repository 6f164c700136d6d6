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

// Empty when `text` is usable JSON (then in `out`), else why not, without the file's name:
// "not valid JSON at line 2, column 5: …", "/a/0/b: lists and objects nest deeper than 128
// levels", "not valid JSON: number overflow parsing '1e400'". The reason never quotes the
// text it choked on (settings files hold secrets).
std::string parseJson(std::string_view text, nlohmann::json& out);

enum class JsonRead { Ok, Missing, Unreadable, Invalid };

// Reads a file whole, without parsing it: Ok, Missing or Unreadable, as readJson says.
JsonRead readFileText(const std::filesystem::path& file, std::string& text, std::string& reason);

// Reads and parses a file. On failure `reason` says why ("missing file", "cannot be read:
// Permission denied", or parseJson's reason).
JsonRead readJson(const std::filesystem::path& file, nlohmann::json& out, std::string& reason);

// False, with "<shown>: <reason>" in `errors`.
bool readJsonFile(const std::filesystem::path& file, const std::string& shown, nlohmann::json& out,
                  std::vector<std::string>& errors);

// A JSON pointer one step further: jsonPath("/axes", "Horizontal") is "/axes/Horizontal",
// with '~' and '/' in the key escaped as the notation says.
std::string jsonPath(const std::string& at, std::string_view key);
std::string jsonPath(const std::string& at, std::size_t index);

}  // namespace engine
