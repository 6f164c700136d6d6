#pragma once
// Reading a content JSON file, with the messages every loader uses. Pulls in
// nlohmann/json: include it from .cpp files only.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {

// False, with "<shown>: missing file" or "<shown>: not valid JSON: …" in `errors`.
bool readJsonFile(const std::filesystem::path& file, const std::string& shown, nlohmann::json& out,
                  std::vector<std::string>& errors);

}  // namespace engine
