#pragma once
// Checks of a level scene that span its objects, made when the scene is loaded (and so by
// --validate): one record per level for every enemy group and start point, and every start
// point on the city's ground.
#include <string>
#include <vector>

namespace engine {
class Content;
class SceneObject;
}  // namespace engine

namespace game {

// Start points this far above or below the city's ground still count as on it (the hero
// drops onto the ground; kerbs and the ground plate differ by a few centimetres).
inline constexpr float kStartPointHeight = 5.0f;

void checkLevelScene(const std::vector<engine::SceneObject*>& roots, const std::string& shownFile,
                     std::vector<std::string>& errors);

// Registers checkLevelScene with the content.
void addLevelChecks(engine::Content& content);

}  // namespace game
