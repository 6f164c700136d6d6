// Every level as it starts: the hero and the camera face the level's group, and while the
// objective dialogue is open nothing the player does reaches either of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"
#include "game/flow/ui_controller.h"
#include "game/menus/hero_manager.h"
#include "game/records/game_records.h"
#include "kits/camera/orbit_camera.h"
#include "tests/game/flow/shipped_game.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

// Degrees between two headings on the ground.
float headingGap(Vec3 a, Vec3 b) {
  a.y = b.y = 0;
  const float c = glm::dot(glm::normalize(a), glm::normalize(b));
  return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

TEST(LevelStart, HeroAndCameraFaceTheGroupAndTheDialogueHoldsEveryInput) {
  constexpr double kDt = 1.0 / 60;
  const int levels = static_cast<int>(game::gameRecords(*game_test::ShippedGame().start())->levels().size());
  ASSERT_GT(levels, 0);
  for (int level = 0; level < levels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level + 1));
    game_test::ShippedGame game;
    auto rt = game.start();
    rt->settings().set("ads.enabled", "false");
    auto& prefs = rt->prefs();
    prefs.setInt("level", level);
    prefs.setInt("selectedHero", 0);
    prefs.setString("Grimhold", "purchased");
    ASSERT_TRUE(rt->scenes().loadNow("env"));
    rt->frame(kDt);

    auto* ui = rt->world().findFirst<game::uiController>(true);
    auto* roster = rt->world().findFirst<game::heroManager>(true);
    auto* camera = rt->world().findFirst<kits::OrbitCamera>(true);
    ASSERT_TRUE(ui && roster && camera);
    ASSERT_TRUE(ui->paused) << "the objective dialogue is up";
    SceneObject* hero = roster->selectedCharacter.get();
    ASSERT_NE(hero, nullptr);
    SceneObject* container = rt->world().find("enemyContainer", true);
    SceneObject& group = *container->children().at(static_cast<std::size_t>(level));
    // The first of the group to meet: a later squad may wait on another street.
    Vec3 centre(0);
    float nearest = 1e9f;
    for (SceneObject* m : group.children()) {
      const float d = glm::distance(m->transform().position(), hero->transform().position());
      if (m->activeSelf() && d < nearest) {
        nearest = d;
        centre = m->transform().position();
      }
    }

    const float yaw = camera->horizontalAngle(), pitch = camera->verticalAngle();
    const Vec3 at = hero->transform().position();
    // Three seconds of everything at once: a captured mouse swept sideways, the stick,
    // walking, the attack keys and the jump.
    engine::Input& in = rt->input();
    in.setAxis("Horizontal", 1);
    in.setAxis("Vertical", 1);
    for (int k : {'w', 'a', 'k', 'x', 'l'}) in.setKey(k, true);
    in.setButton("Jump", true);
    for (int f = 0; f < 180; ++f) {
      in.deviceMouseMotion({640, 360}, {40, 15}, true);
      rt->frame(kDt);
    }
    EXPECT_TRUE(ui->paused);
    EXPECT_FLOAT_EQ(camera->horizontalAngle(), yaw) << "the camera did not turn behind the dialogue";
    EXPECT_FLOAT_EQ(camera->verticalAngle(), pitch);
    const Vec3 moved = hero->transform().position() - at;
    EXPECT_LT(std::hypot(moved.x, moved.z), 0.05f) << "the hero did not walk";

    const Vec3 toGroup = centre - hero->transform().position();
    EXPECT_LT(headingGap(hero->transform().forward(), toGroup), 10.0f) << "the hero faces the group";
    EXPECT_LT(headingGap(camera->transform().forward(), toGroup), 10.0f) << "so does the camera";
    in.releaseAll();
  }
}

}  // namespace
