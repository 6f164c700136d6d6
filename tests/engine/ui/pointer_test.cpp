// Presses find the top-most element that takes them; clicks need press and release
// over the same button; the input layer learns which presses belong to the interface.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/input/input.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Button;
using engine::SceneObject;
using engine::Text;
using engine::UiImage;
using engine::Vec2;

// Records each call in order, so a double click shows as two entries and an unwanted one as an
// extra. The buttons name their method by a string, so describe() has to register both methods
// under the names used. A call without an argument leaves -1, apart from the positive values the
// tests pass.
struct Clicks : engine::Component {
  std::vector<int> got;
  void hit() { got.push_back(-1); }
  void hitWith(int v) { got.push_back(v); }
  static void describe(engine::TypeBuilder<Clicks>& t) { t.method("hit", &Clicks::hit).method("hitWith", &Clicks::hitWith); }
};

class UiPointer : public ::testing::Test, public ui_test::UiFixture {
 protected:
  // The listener stands outside the canvas, so it takes no part in layout or hit tests. The
  // pointer is a plain one: the world owns the component.
  UiPointer() { clicks = &t.rt->world().create("Listener").addComponent<Clicks>(); }

  // An image with a button that calls hitWith(arg).
  Button& button(const std::string& name, Vec2 pos, Vec2 size, int arg, SceneObject* parent = nullptr) {
    auto& o = element(name, pos, size, parent);
    // The image is what takes the press; the button only acts on it. Without an image that is a
    // hit target the pointer would pass through.
    o.addComponent<UiImage>();
    auto& b = o.addComponent<Button>();
    b.onClick.push_back({clicks, "hitWith", arg});
    return b;
  }

  Clicks* clicks = nullptr;
};

TEST_F(UiPointer, ClickNeedsPressAndReleaseOverTheSameButton) {
  button("Ok", {100, 100}, {200, 80}, 7);
  // The service is called directly, so no frame is needed. The button spans x 100 to 300 and y 100
  // to 180, which puts both points inside it.
  EXPECT_TRUE(ui->pointerDown({150, 120}));
  EXPECT_TRUE(ui->pointerUp({290, 170}));  // still inside
  EXPECT_EQ(clicks->got, std::vector<int>{7});

  EXPECT_TRUE(ui->pointerDown({150, 120}));
  ui->pointerMove({500, 500});
  // The return value says whose pointer it was, not whether a click happened: the press began on
  // the button, so the release belongs to the interface even out here.
  EXPECT_TRUE(ui->pointerUp({500, 500})) << "the pointer was the interface's";
  EXPECT_EQ(clicks->got, std::vector<int>{7}) << "a release outside does not click";

  EXPECT_FALSE(ui->pointerDown({500, 500}));
  EXPECT_FALSE(ui->pointerUp({150, 120})) << "a press that began elsewhere is not a click";
  EXPECT_EQ(clicks->got, std::vector<int>{7});
}

TEST(UiHit, TopMostTargetTakesThePress) {
  struct Case {
    const char* what;
    // Changes either button after both are built and before the pointer comes.
    std::function<void(Button& under, Button& over)> setup;
    // Kept apart from the clicks, because a blocked press is taken by the interface (true) and
    // still clicks nothing (an empty list).
    bool hit;
    std::vector<int> clicked;
  };
  const Case cases[] = {
      {"the later sibling is on top", [](Button&, Button&) {}, true, {2}},
      {"an inactive element is ignored", [](Button&, Button& over) { over.object().setActive(false); }, true, {1}},
      {"a non-interactable button still blocks", [](Button&, Button& over) { over.interactable = false; }, true, {}},
      {"a disabled button component still blocks", [](Button&, Button& over) { over.setEnabled(false); }, true, {}},
      {"an image that is no hit target lets it through",
       [](Button&, Button& over) { over.getComponent<UiImage>()->hitTarget = false; }, true, {1}},
      {"a disabled image takes nothing",
       [](Button&, Button& over) { over.getComponent<UiImage>()->setEnabled(false); }, true, {1}},
      {"with nothing taking it, it is not the interface's",
       [](Button& under, Button& over) {
         under.getComponent<UiImage>()->hitTarget = false;
         over.getComponent<UiImage>()->hitTarget = false;
       },
       false, {}},
  };
  for (const Case& c : cases) {
    // A new runtime for each case, so that what one setup switches off does not carry over to the
    // next.
    ui_test::UiFixture f;
    auto* sink = &f.t.rt->world().create("Listener").addComponent<Clicks>();
    // The return type is spelled out because a lambda would otherwise return the button by value,
    // and the setup would change a copy.
    auto make = [&](const char* name, int arg) -> Button& {
      auto& o = f.element(name, {100, 100}, {200, 200});
      o.addComponent<UiImage>();
      auto& b = o.addComponent<Button>();
      b.onClick.push_back({sink, "hitWith", arg});
      return b;
    };
    // The order matters: both have the same rect, and the sibling created later lies on top.
    Button& under = make("Under", 1);
    Button& over = make("Over", 2);
    c.setup(under, over);
    EXPECT_EQ(f.ui->hitTest({200, 200}), c.hit) << c.what;
    // click() has to agree with hitTest() about whether the interface takes the point, also when
    // no button reacts.
    EXPECT_EQ(f.ui->click({200, 200}), c.hit) << c.what;
    EXPECT_EQ(sink->got, c.clicked) << c.what;
  }
}

TEST_F(UiPointer, LabelsLetPressesThroughAndChildrenActForTheirButton) {
  auto& b = button("Play", {100, 100}, {300, 100}, 3);
  // As large as the button and drawn over it, so it would catch each press there if text were a
  // hit target.
  auto& label = element("Label", {0, 0}, {300, 100}, &b.object());
  label.addComponent<Text>().text = "Play";
  auto& icon = element("Icon", {10, 10}, {50, 50}, &b.object());
  icon.addComponent<UiImage>();

  EXPECT_EQ(ui->targetAt({300, 150}), &b.object()) << "the label is no hit target";
  // The icon is placed within the button, from 110 to 160 both ways, so this point is on it while
  // the one before is not.
  EXPECT_EQ(ui->targetAt({120, 120}), &icon);
  EXPECT_TRUE(ui->click({120, 120}));
  EXPECT_EQ(clicks->got, std::vector<int>{3}) << "a press on a child image goes to the button above it";
}

TEST_F(UiPointer, HeldButtonShowsThePressedTintOnlyWhileOverIt) {
  Button& b = button("Ok", {0, 0}, {100, 100}, 1);
  EXPECT_EQ(b.tint(), b.normalTint);
  // The moves and the cancel below carry the same pointer id, 4, which ties them to this press.
  ui->pointerDown({50, 50}, 4);
  EXPECT_TRUE(b.held());
  EXPECT_EQ(b.tint(), b.pressedTint);
  // 50 px past the right edge. The press is not given up, only no longer held, and coming back
  // inside takes it up again.
  ui->pointerMove({150, 50}, 4);
  EXPECT_FALSE(b.held());
  ui->pointerMove({60, 50}, 4);
  EXPECT_TRUE(b.held());
  // The pointer is over the button at this moment, so a release here would have clicked; a cancel
  // must not.
  ui->pointerCancel(4);
  EXPECT_FALSE(b.held());
  EXPECT_TRUE(clicks->got.empty()) << "a cancelled touch clicks nothing";
  // No pointer is down any more, so this tint comes from the flag alone.
  b.interactable = false;
  EXPECT_EQ(b.tint(), b.disabledTint);
}

TEST_F(UiPointer, HitTestsFollowTheScreenSize) {
  auto& o = t.rt->world().create("Corner", canvasObject);
  auto& r = o.addComponent<engine::UiRect>();
  // Pinned by its own bottom-right corner to the canvas's: x 1820 to 1920 and y 980 to 1080 on the
  // large screen. At 1280x720 the scale of 2/3 makes it about 67 px wide, from x 1213 and y 653,
  // so the old point misses and (1270, 710) hits.
  r.anchorMin = r.anchorMax = r.pivot = {1, 1};
  r.size = {100, 100};
  o.addComponent<UiImage>();
  EXPECT_TRUE(ui->hitTest({1900, 1060})) << "headless screens are 1920x1080";
  ui->setScreenSize({1280, 720});
  EXPECT_FALSE(ui->hitTest({1900, 1060}));
  EXPECT_TRUE(ui->hitTest({1270, 710}));
}

// A dialogue that takes presses over the whole screen leaves the view nothing to take.
TEST_F(UiPointer, OnlyAFullScreenTargetCoversTheScreen) {
  EXPECT_FALSE(ui->coversScreen()) << "an empty canvas";
  button("Pause", {1700, 50}, {130, 130}, 1);
  EXPECT_FALSE(ui->coversScreen()) << "a button in a corner";
  auto& panel = t.rt->world().create("Dialogue", canvasObject);
  auto& r = panel.addComponent<engine::UiRect>();
  // The anchors stretch the panel over the canvas, so it still covers everything after the change
  // of screen size.
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  auto& image = panel.addComponent<UiImage>();
  ui->setScreenSize({1280, 720});
  EXPECT_TRUE(ui->coversScreen()) << "a full-screen panel, at any screen size";
  // The rect stays the same; only the flag changes, so size alone must not count as covering.
  image.hitTarget = false;
  EXPECT_FALSE(ui->coversScreen()) << "a full-screen picture that lets presses through";
  // Restored first, so that closing the dialogue is the only reason for the next answer.
  image.hitTarget = true;
  panel.setActive(false);
  EXPECT_FALSE(ui->coversScreen()) << "the dialogue closed";
}

// The mouse and fingers as the window reports them, through Input.
TEST_F(UiPointer, DevicePressesReachButtonsAndStayOutOfTheGame) {
  button("Ok", {100, 100}, {200, 80}, 5);
  engine::Input& in = t.rt->input();
  // The calls below go to Input, which relies on this hook to tell the interface's presses from
  // the game's.
  ASSERT_TRUE(in.uiHitTest) << "the service answers the input layer's hit test";

  in.deviceMouseButton(engine::MouseButton::Left, true, {150, 120});
  t.frames(1);
  // Checked while the button is down; after the release it would be false in any case.
  EXPECT_FALSE(in.mouseButton(engine::MouseButton::Left)) << "a press on the interface fires nothing";
  in.deviceMouseButton(engine::MouseButton::Left, false, {150, 120});
  t.frames(1);
  EXPECT_EQ(clicks->got, std::vector<int>{5});
  in.deviceMouseButton(engine::MouseButton::Left, true, {900, 900});
  t.frames(1);
  EXPECT_TRUE(in.mouseButton(engine::MouseButton::Left)) << "a press beside the interface is the game's";
  in.deviceMouseButton(engine::MouseButton::Left, false, {900, 900});
  t.frames(1);

  // A pointer captured for looking is hidden: wherever it sits, its presses are the game's.
  in.setPointerCaptured(true);
  // The very point that clicked the button above, so only the capture can make the difference.
  in.deviceMouseButton(engine::MouseButton::Left, true, {150, 120});
  t.frames(1);
  EXPECT_TRUE(in.mouseButton(engine::MouseButton::Left));
  in.deviceMouseButton(engine::MouseButton::Left, false, {150, 120});
  t.frames(1);
  EXPECT_EQ(clicks->got, std::vector<int>{5}) << "the hidden pointer clicked no button";
  in.setPointerCaptured(false);

  // The first finger turns touch mode on; from then on the mouse acts as one too.
  in.deviceTouch(11, engine::TouchPhase::Began, {160, 130});
  in.deviceTouch(11, engine::TouchPhase::Ended, {160, 130});  // a tap within one frame
  t.frames(2);
  EXPECT_EQ(clicks->got, (std::vector<int>{5, 5}));

  // A new finger with its own id. The frame before the cancel lets the press take hold first, so
  // that there is something to cancel.
  in.deviceTouch(12, engine::TouchPhase::Began, {160, 130});
  t.frames(1);
  in.deviceTouch(12, engine::TouchPhase::Canceled, {160, 130});
  t.frames(1);
  EXPECT_EQ(clicks->got, (std::vector<int>{5, 5})) << "a cancelled touch clicks nothing";

}

TEST_F(UiPointer, FillLevelIsClampedOnSetAndOnRead) {
  UiImage img;
  // NaN is the case a plain clamp gets wrong: each comparison with it is false, so it would come
  // through unchanged. Here it has to end as 0. The first pair is written out because it gives the
  // whole list its type.
  for (auto [in, out] : {std::pair{0.25f, 0.25f}, {1.5f, 1.0f}, {-2.0f, 0.0f}, {NAN, 0.0f}}) {
    img.setFillAmount(in);
    EXPECT_EQ(img.fillAmount(), out) << "set " << in;
  }
  // Scene data writes the field without the setter.
  *static_cast<float*>(engine::typeInfoOf<UiImage>().findField("fillAmount")->access(&img)) = 3;
  // The field now holds 3, written past the setter, so the 1 can only come from the clamp on
  // reading.
  EXPECT_EQ(img.fillAmount(), 1);
}

}  // namespace
