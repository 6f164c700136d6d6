#include "engine/scene/json_file.h"

#include <fstream>
#include <sstream>

namespace engine {

bool readJsonFile(const std::filesystem::path& file, const std::string& shown, nlohmann::json& out,
                  std::vector<std::string>& errors) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    errors.push_back(shown + ": missing file");
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    out = nlohmann::json::parse(ss.str());
  } catch (const nlohmann::json::parse_error& e) {
    errors.push_back(shown + ": not valid JSON: " + e.what());
    return false;
  }
  return true;
}

}  // namespace engine
