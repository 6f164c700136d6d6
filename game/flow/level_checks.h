#pragma once
// Checks of a level scene that span its objects, made when the scene is loaded (and so by
// --validate): one record per level for every enemy group and start point, and every start
// point on the city's ground. --validate also checks that the scene's levels and heroes are
// those of the records in content (a record edited without running the scene generator).
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Content;
class SceneObject;
}  // namespace engine

namespace game {

class GameRecords;

// Start points this far above or below the city's ground still count as on it (the hero
// drops onto the ground; kerbs and the ground plate differ by a few centimetres).
inline constexpr float kStartPointHeight = 5.0f;

void checkLevelScene(const std::vector<engine::SceneObject*>& roots, const std::string& shownFile,
                     std::vector<std::string>& errors);

// The scene's level records, start points, enemy groups and rosters against `records`.
void checkSceneAgainstRecords(const std::vector<engine::SceneObject*>& roots, const std::string& shownFile,
                              std::vector<std::string>& errors, const GameRecords& records);

// Registers both with the content (the second for --validate only), which keeps `records`
// as long as the checks.
void addLevelChecks(engine::Content& content, std::shared_ptr<const GameRecords> records);

}  // namespace game
