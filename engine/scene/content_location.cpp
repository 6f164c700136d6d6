/*
 * Works out at run time which folder holds the game's content. Candidate folders are listed in
 * order of preference, the one beside the binary first, and the first holding a project.json wins.
 * If none does, the same list words the error.
 */
#include "engine/scene/content_location.h"

#include <system_error>

namespace engine {

namespace fs = std::filesystem;

fs::path executablePath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

std::vector<ContentPlace> contentPlaces(const fs::path& binaryDir, const fs::path& relativeContent,
                                        const fs::path& relativeGenerated, const ContentPlace& built) {
  std::vector<ContentPlace> out;
  // Joined to an empty folder, the relative path would depend on the working folder, so this place
  // is skipped.
  if (!binaryDir.empty() && !relativeContent.empty())
    out.push_back({(binaryDir / relativeContent).lexically_normal(),
                   relativeGenerated.empty() ? fs::path() : (binaryDir / relativeGenerated).lexically_normal()});
  if (!built.content.empty()) out.push_back(built);
  return out;
}

const ContentPlace* firstWithContent(const std::vector<ContentPlace>& places) {
  // The result points into the caller's vector, which must outlive it unchanged.
  for (const auto& p : places) {
    std::error_code ec;
    if (fs::is_regular_file(p.content / "project.json", ec)) return &p;
  }
  return nullptr;
}

std::string noContentMessage(const std::vector<ContentPlace>& places) {
  std::string tried;
  for (const auto& p : places) tried += (tried.empty() ? "" : ", ") + p.content.string();
  if (tried.empty()) tried = "nowhere: the binary's own folder is unknown";
  return "no game content found (no project.json in: " + tried + "); name the folder with --content DIR";
}

}  // namespace engine
