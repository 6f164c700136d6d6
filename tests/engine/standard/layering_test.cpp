// The layers depend one way: game → kits → engine. A header of a higher layer included
// from a lower one is a fault even when it happens to link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// "file:line: #include ..." for every include of `forbidden` below `folder`.
std::vector<std::string> includesOf(const std::string& folder, const std::regex& forbidden) {
  std::vector<std::string> found;
  const fs::path root = fs::path(ROARSTRIKE_SOURCE_DIR) / folder;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const auto ext = e.path().extension();
    if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(e.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
      if (std::regex_search(line, forbidden))
        found.push_back(fs::relative(e.path(), ROARSTRIKE_SOURCE_DIR).string() + ":" + std::to_string(n) + ": " + line);
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "\n  " + l;
  return s;
}

TEST(Layering, EngineIncludesNeitherKitsNorGame) {
  const auto found = includesOf("engine", std::regex(R"(^\s*#\s*include\s*[<"](kits|game)/)"));
  EXPECT_TRUE(found.empty()) << "engine files include higher layers:" << joined(found);
}

TEST(Layering, KitsDoNotIncludeTheGame) {
  const auto found = includesOf("kits", std::regex(R"(^\s*#\s*include\s*[<"]game/)"));
  EXPECT_TRUE(found.empty()) << "kit files include the game:" << joined(found);
}

TEST(Layering, TheCheckSeesAnInclude) {
  // Guards the two tests above against a pattern that can never match.
  const auto found = includesOf("game", std::regex(R"(^\s*#\s*include\s*[<"]engine/)"));
  EXPECT_FALSE(found.empty());
}

}  // namespace
