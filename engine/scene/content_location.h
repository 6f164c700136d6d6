#pragma once
// Where the game's content is when no folder was named: the installed layout beside the
// binary, or the source tree it was built from. A package unpacked under any folder runs.
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// The running binary's own path (/proc/self/exe), or empty where the system does not say.
std::filesystem::path executablePath();

// A place content may be: its folder and the folder of the files made at build time.
struct ContentPlace {
  std::filesystem::path content;
  std::filesystem::path generated;
};

// The places relative to a binary in `binaryDir` (`relativeContent` and `relativeGenerated`
// from there), then the build's own folders; empty parts are left out.
std::vector<ContentPlace> contentPlaces(const std::filesystem::path& binaryDir,
                                        const std::filesystem::path& relativeContent,
                                        const std::filesystem::path& relativeGenerated,
                                        const ContentPlace& built);

// The first place whose folder holds a project.json, or nullptr.
const ContentPlace* firstWithContent(const std::vector<ContentPlace>& places);

// "no game content found (no project.json in: A, B); name the folder with --content DIR"
std::string noContentMessage(const std::vector<ContentPlace>& places);

}  // namespace engine
