// The sandbox's pieces on a headless runtime with the shipped touch layout: which touch
// buttons a scene shows, and switching heroes with a finger.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "kits/sandbox/sandbox_hero_switch.h"
#include "kits/sandbox/touch_button_set.h"
#include "tests/support/temp_runtime.h"

namespace fs = std::filesystem;
using engine::Vec2;

namespace {

struct Fixture {
  Fixture() {
    t.registry.add<kits::TouchButtonSet>("TouchButtonSet");
    t.registry.add<kits::SandboxHeroSwitch>("SandboxHeroSwitch");
    fs::copy_file(fs::path(ROARSTRIKE_CONTENT_DIR) / "input.json", t.content.path() / "input.json");
    t.start();
    input().setTouchMode(true);
    input().setScreenSize({1920, 1080});
  }
  engine::Input& input() { return t.rt->input(); }
  engine::TouchControls& touch() { return input().touchControls(); }
  std::vector<std::string> shown() {
    std::vector<std::string> ids;
    for (const auto& v : touch().buttonViews()) ids.push_back(v.button->id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  Vec2 centreOf(const std::string& id) {
    for (const auto& b : touch().layout().buttons)
      if (b.id == id) return touch().toScreen(b.rect).centre();
    ADD_FAILURE() << "no button " << id;
    return {0, 0};
  }
  std::string log() const {
    std::string s;
    for (auto& l : t.rt->log().lines()) s += l + "\n";
    return s;
  }
  testing_support::TempRuntime t;
};

TEST(TouchButtonSet, ShowsOnlyTheScenesButtonsAndGivesTheLayoutBackWhenItGoes) {
  Fixture f;
  auto defaults = f.shown();
  EXPECT_NE(std::find(defaults.begin(), defaults.end(), "pause"), defaults.end());
  EXPECT_EQ(std::find(defaults.begin(), defaults.end(), "hero"), defaults.end()) << "hidden unless a scene asks";

  auto& o = f.t.rt->world().create("Touch");
  auto& set = o.addComponent<kits::TouchButtonSet>();
  set.shown = {"jump", "hero", "nope"};
  set.setEnabled(false);
  set.setEnabled(true);
  EXPECT_EQ(f.shown(), (std::vector<std::string>{"hero", "jump"}));
  EXPECT_NE(f.log().find("TouchButtonSet on 'Touch': shown: no touch button 'nope' in content/input.json"),
            std::string::npos) << f.log();

  // A hidden button takes no finger; what lies under it (the look-around drag) does.
  f.touch().touchBegan(1, f.centreOf("attack"));
  f.t.frames(1);
  EXPECT_FALSE(f.input().key('k')) << "the hidden attack button pressed";
  f.touch().touchEnded(1);
  // A finger on a button that goes away lets it go.
  ASSERT_TRUE(f.touch().touchBegan(2, f.centreOf("hero")));
  f.t.frames(1);
  EXPECT_TRUE(f.input().button("Next Hero"));
  o.setActive(false);
  f.t.frames(2);
  EXPECT_FALSE(f.input().button("Next Hero"));
  EXPECT_EQ(f.shown(), defaults);
}

TEST(TouchButtonSet, TheHeroButtonSwitchesHeroes) {
  Fixture f;
  auto& w = f.t.rt->world();
  auto& a = w.create("A");
  auto& b = w.create("B");
  auto& o = w.create("Switch");
  o.setActive(false);  // as a scene builds it: fields first, then it goes live
  o.addComponent<kits::TouchButtonSet>().shown = {"hero"};
  auto& sw = o.addComponent<kits::SandboxHeroSwitch>();
  sw.heroes = {engine::Ref<engine::SceneObject>(&a), engine::Ref<engine::SceneObject>(&b)};
  sw.switchButton = "Next Hero";
  o.setActive(true);
  f.t.frames(1);
  ASSERT_EQ(sw.current(), &a);
  f.input().deviceTouch(7, engine::TouchPhase::Began, f.centreOf("hero"));
  f.t.frames(1);
  f.input().deviceTouch(7, engine::TouchPhase::Ended, f.centreOf("hero"));
  f.t.frames(2);
  EXPECT_EQ(sw.current(), &b);
}

// The shipped layout on a 16:9, a wide and a 4:3 screen: no two buttons on top of each
// other, and none under the minimap in the top right corner (30 px margin, 150 px radius
// at the 1080 px reference height).
TEST(TouchLayout, ShippedButtonsKeepClearOfEachOtherAndOfTheMinimap) {
  Fixture f;
  auto overlap = [](const engine::Rect& p, const engine::Rect& q) {
    return p.pos.x < q.pos.x + q.size.x && q.pos.x < p.pos.x + p.size.x && p.pos.y < q.pos.y + q.size.y &&
           q.pos.y < p.pos.y + p.size.y;
  };
  const auto& buttons = f.touch().layout().buttons;
  for (Vec2 screen : {Vec2(1280, 720), Vec2(2400, 1080), Vec2(1440, 1080)}) {
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    f.touch().setScreenSize(screen);
    const float s = screen.y / 1080;
    const float side = (30 + 2 * 150) * s;
    const engine::Rect minimap{{screen.x - side, 0}, {side, side}};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const engine::Rect r = f.touch().toScreen(buttons[i].rect);
      EXPECT_FALSE(overlap(r, minimap)) << buttons[i].id << " sits under the minimap";
      for (std::size_t j = i + 1; j < buttons.size(); ++j)
        EXPECT_FALSE(overlap(r, f.touch().toScreen(buttons[j].rect))) << buttons[i].id << " and " << buttons[j].id;
    }
  }
}

}  // namespace
