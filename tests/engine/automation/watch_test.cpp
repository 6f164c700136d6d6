// The log follows watched objects: shown, hidden, their label's text, a gauge's fill and
// an animator's switches, once per change; and touch buttons by id.
#include "engine/automation/watch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation_service.h"
#include "engine/animation/animator.h"
#include "engine/input/input.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "tests/support/temp_runtime.h"

namespace {

// Returns the watch lines logged since the last call and skips the rest of the log. The caller
// keeps the cursor, starting at 0, and it is moved to the end of the log each time, so a line is
// returned once.
std::vector<std::string> watchLines(engine::Runtime& rt, std::size_t& cursor) {
  std::vector<std::string> out;
  for (auto& l : rt.log().lines(cursor))
    if (l.starts_with("watch: ")) out.push_back(l);
  cursor = rt.log().size();
  return out;
}

TEST(Watch, LogsShowingAndLabelChangesOncePerChange) {
  testing_support::TempRuntime t;
  t.start();
  // The lines of one frame come out in the order of this list. "Later" names an object that does
  // not exist yet, which is allowed and is logged as hidden.
  t.rt->addService(std::make_unique<engine::WatchService>(*t.rt, std::vector<std::string>{"Panel", "Clock", "Later"}));
  auto& panel = t.rt->world().create("Panel");
  // Only the panel is switched off. Clock is its child and is logged as hidden with it, though it
  // was not deactivated itself.
  panel.setActive(false);
  auto& clock = t.rt->world().create("Clock", &panel);
  auto& label = clock.addComponent<engine::Text>();
  label.text = "90";
  std::size_t cursor = 0;

  // Two frames, so a service that logged the state every frame instead of each change would give
  // every line twice.
  t.frames(2);
  EXPECT_EQ(watchLines(*t.rt, cursor), (std::vector<std::string>{"watch: Panel hidden", "watch: Clock hidden",
                                                                  "watch: Clock \"90\"", "watch: Later hidden"}));
  panel.setActive(true);
  t.frames(2);
  // The label is not repeated: its text was logged while Clock was hidden and has not changed
  // since.
  EXPECT_EQ(watchLines(*t.rt, cursor), (std::vector<std::string>{"watch: Panel shown", "watch: Clock shown"}));
  label.text = "89";
  t.frames(1);
  // Assigning the same text again is not a change, so this frame must log nothing.
  label.text = "89";
  t.frames(1);
  EXPECT_EQ(watchLines(*t.rt, cursor), (std::vector<std::string>{"watch: Clock \"89\""}));
  t.rt->world().create("Later");  // an object that comes with a later scene
  t.frames(1);
  EXPECT_EQ(watchLines(*t.rt, cursor), (std::vector<std::string>{"watch: Later shown"}));
}

TEST(Watch, LogsAGaugeInTenthsAndAnAnimatorsSwitches) {
  testing_support::TempRuntime t;
  // One parameter of each kind; the expected lines show that only the bool is followed, not the
  // float or the trigger.
  t.content.write("hero.controller.json", R"({"parameters": [{"name": "Fly", "type": "bool"},
    {"name": "Speed", "type": "float"}, {"name": "punch", "type": "trigger"}],
    "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
  t.start();
  t.rt->addService(std::make_unique<engine::AnimationService>());
  t.rt->addService(std::make_unique<engine::WatchService>(*t.rt, std::vector<std::string>{"Gauge", "Hero", "Back"}));
  auto& gauge = t.rt->world().create("Gauge").addComponent<engine::UiImage>();
  gauge.fillMode = engine::UiImage::Fill::Horizontal;
  // Created before Hero but watched after it, so the expected order also shows that the watch list
  // decides and not the order of creation.
  t.rt->world().create("Back").addComponent<engine::UiImage>();  // no fill to tell
  auto& hero = t.rt->world().create("Hero").addComponent<engine::Animator>();
  hero.controller.path = "hero.controller.json";
  std::size_t cursor = 0;

  t.frames(1);
  EXPECT_EQ(watchLines(*t.rt, cursor), (std::vector<std::string>{"watch: Gauge shown", "watch: Gauge fill 1.0",
                                                                  "watch: Hero shown", "watch: Hero Fly false",
                                                                  "watch: Back shown"}));
  gauge.setFillAmount(0);
  t.frames(1);
  gauge.setFillAmount(0.04f);  // the same tenth
  t.frames(1);
  // Tenths are cut off and not rounded: 0.99 gives 0.9 and 0.04 gives 0.0, so "fill 1.0" appears
  // only for a full gauge.
  gauge.setFillAmount(0.99f);  // not yet full
  hero.setBool("Fly", true);
  hero.setFloat("Speed", 3);
  t.frames(1);
  EXPECT_EQ(watchLines(*t.rt, cursor),
            (std::vector<std::string>{"watch: Gauge fill 0.0", "watch: Gauge fill 0.9", "watch: Hero Fly true"}));
}

TEST(Watch, ATouchButtonByIdIsShownAtItsRectAndFollowsItsFinger) {
  testing_support::TempRuntime t;
  t.start();
  engine::Input& in = t.rt->input();
  engine::TouchLayout layout;
  // Layout units match a 1920 by 1080 screen. At 960 by 540 they are halved, so this rect is
  // logged as 850 450 100 50.
  layout.buttons.push_back({.id = "jump", .rect = {{1700, 900}, {200, 100}}, .label = "Jump"});
  layout.buttons.push_back({.id = "fly", .rect = {{1700, 700}, {200, 100}}, .label = "Fly", .hidden = true});
  layout.stick = {.enabled = true, .zone = {{0, 300}, {900, 780}}, .rest = {300, 800}, .radius = 120};
  in.touchControls().setLayout(layout);
  in.setScreenSize({960, 540});
  t.rt->addService(std::make_unique<engine::WatchService>(*t.rt, std::vector<std::string>{"jump", "fly", "stick"}));
  std::size_t cursor = 0;

  t.frames(1);  // not in touch mode: no buttons out
  EXPECT_EQ(watchLines(*t.rt, cursor), (std::vector<std::string>{"watch: jump hidden", "watch: fly hidden", "watch: stick hidden"}));
  in.setTouchMode(true);
  t.frames(1);
  // The stick is logged as the square around its rest: centre 150, 400 and radius 60 after
  // halving, so it starts at 90, 340 and is 120 wide. fly is marked hidden in the layout, so touch
  // mode changes nothing for it.
  EXPECT_EQ(watchLines(*t.rt, cursor),
            (std::vector<std::string>{"watch: jump shown at 850 450 100 50", "watch: stick shown at 90 340 120 120"}));
  // A tap within one frame still reads as a press.
  in.deviceTouch(7, engine::TouchPhase::Began, {900, 470});
  // Both events arrive before a frame runs, at a point inside jump's rect (850 to 950 by 450 to
  // 500). The two frames after it give the press and the release room to be logged.
  in.deviceTouch(7, engine::TouchPhase::Ended, {900, 470});
  t.frames(2);
  EXPECT_EQ(watchLines(*t.rt, cursor), (std::vector<std::string>{"watch: jump pressed", "watch: jump released"}));
  in.deviceTouch(8, engine::TouchPhase::Began, {150, 400});  // the stick's rest
  t.frames(1);
  in.deviceTouch(8, engine::TouchPhase::Ended, {150, 400});
  t.frames(1);
  EXPECT_EQ(watchLines(*t.rt, cursor), (std::vector<std::string>{"watch: stick pressed", "watch: stick released"}));
  in.setScreenSize({1920, 1080});  // the layout moves: where to tap now
  // Naming fly here overrides its hidden flag. jump and the stick were already shown and are
  // logged again only because their rects changed with the screen size.
  in.touchControls().setShownButtons({"jump", "fly"});
  t.frames(1);
  EXPECT_EQ(watchLines(*t.rt, cursor),
            (std::vector<std::string>{"watch: jump shown at 1700 900 200 100", "watch: fly shown at 1700 700 200 100",
                                      "watch: stick shown at 180 680 240 240"}));
}

}  // namespace
