// Element rects from anchors, pivot, size and offset at two screen sizes, and the
// canvas scale between them.
#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Rect;
using engine::UiRect;
using engine::Vec2;

// Checks the four numbers one by one with 0.01 px of slack, since the 2/3 scale has no exact
// float. A failure is reported on these lines, not the caller's, so `what` has to name the case.
void expectRect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.pos.x, want.pos.x, 0.01f) << what;
  EXPECT_NEAR(got.pos.y, want.pos.y, 0.01f) << what;
  EXPECT_NEAR(got.size.x, want.size.x, 0.01f) << what;
  EXPECT_NEAR(got.size.y, want.size.y, 0.01f) << what;
}

TEST(UiLayout, AnchorsPivotSizeAndOffsetAtTwoScreenSizes) {
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, size, offset;
    Rect at1080, at720;  // 1920×1080 (scale 1) and 1280×720 (scale 2/3)
  };
  // Bottom-right at scale 1: the left edge is 1920 - 30 - 300 = 1590. On a stretched axis the size
  // is added to the anchors' span: 1920 - 60 = 1860, and the 0.5 pivot splits the lost 60 into 30
  // a side. At 1280x720 sizes and offsets shrink by 2/3 while the anchors follow the screen.
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 150}, {0, 0},
       {{810, 465}, {300, 150}}, {{540, 310}, {200, 100}}},
      {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {300, 150}, {30, 60},
       {{30, 60}, {300, 150}}, {{20, 40}, {200, 100}}},
      {"bottom-right, pivot at its corner", {1, 1}, {1, 1}, {1, 1}, {300, 150}, {-30, -60},
       {{1590, 870}, {300, 150}}, {{1060, 580}, {200, 100}}},
      {"stretched with a 30 px margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-60, -60}, {0, 0},
       {{30, 30}, {1860, 1020}}, {{20, 20}, {1240, 680}}},
      {"bar stretched across the top", {0, 0}, {1, 0}, {0.5f, 0}, {0, 90}, {0, 15},
       {{0, 15}, {1920, 90}}, {{0, 10}, {1280, 60}}},
  };
  ui_test::UiFixture f;
  for (const Case& c : cases) {
    auto& o = f.t.rt->world().create(c.name, f.canvasObject);
    auto& r = o.addComponent<UiRect>();
    r.anchorMin = c.anchorMin;
    r.anchorMax = c.anchorMax;
    r.pivot = c.pivot;
    r.size = c.size;
    r.offset = c.offset;
  }
  for (const Case& c : cases) {
    // Looked up by name, so each case needs a name of its own.
    auto* o = f.canvasObject->findChild(c.name);
    f.ui->setScreenSize({1920, 1080});
    expectRect(*f.ui->rectOf(*o), c.at1080, std::string(c.name) + " at 1920x1080");
    f.ui->setScreenSize({1280, 720});
    expectRect(*f.ui->rectOf(*o), c.at720, std::string(c.name) + " at 1280x720");
    // The component keeps its last placement, here the one for 1280x720, which was asked for just
    // before.
    expectRect(o->getComponent<UiRect>()->screenRect(), c.at720, std::string(c.name) + " as kept on the element");
  }
}

TEST(UiLayout, ChildrenPlaceInTheirParentAndPlainObjectsPassItsRectOn) {
  ui_test::UiFixture f;
  auto& panel = f.element("Panel", {100, 200}, {400, 300});
  auto& group = f.t.rt->world().create("Group", &panel);  // no rect of its own
  auto& label = f.t.rt->world().create("Label", &group);
  auto& r = label.addComponent<UiRect>();
  // Hung from the panel's bottom edge at y = 200 + 300 = 500: less the offset 10 and, with the
  // pivot at its bottom, the height 40, the top is 450. The width is 400 - 20 = 380, centred, so x
  // is 110.
  r.anchorMin = {0, 1};
  r.anchorMax = {1, 1};
  r.pivot = {0.5f, 1};
  r.size = {-20, 40};
  r.offset = {0, -10};
  expectRect(*f.ui->rectOf(group), {{100, 200}, {400, 300}}, "group");
  expectRect(*f.ui->rectOf(label), {{110, 450}, {380, 40}}, "label");

  // Only the panel is switched off, two levels above the label, so the state has to be inherited.
  panel.setActive(false);
  EXPECT_FALSE(f.ui->rectOf(label)) << "inactive elements are not laid out";
}

TEST(UiLayout, CanvasScaleBlendsWidthAndHeightRatios) {
  engine::Canvas c;
  EXPECT_FLOAT_EQ(c.scaleFor({1920, 1080}), 1);
  EXPECT_FLOAT_EQ(c.scaleFor({3840, 2160}), 2);
  // The ratios are 2 across and 1 down; halfway in log space is sqrt(2 * 1) = 1.4142, where a
  // plain mean would give 1.5.
  EXPECT_NEAR(c.scaleFor({3840, 1080}), 1.4142f, 1e-4f) << "twice as wide: halfway in log space";
  // Twice as wide and half as high cancel out: sqrt(2 * 0.5) = 1.
  EXPECT_NEAR(c.scaleFor({3840, 540}), 1, 1e-5f);
  c.matchHeight = 1;
  EXPECT_FLOAT_EQ(c.scaleFor({2400, 1080}), 1) << "height only";
  c.matchHeight = 0;
  EXPECT_FLOAT_EQ(c.scaleFor({960, 1080}), 0.5f) << "width only";

  // Fit: the whole reference rect on the screen, at phones' 20:9 and a tablet's 4:3.
  c.fit = true;
  struct Case {
    engine::Vec2 screen;
    float scale;
  };
  // The smaller ratio wins: 1600x720 gives 0.833 and 0.667, so 2/3; 800x600 gives 0.417 and 0.556,
  // so the width decides. matchHeight is still 0 here, which alone would give 0.833 for the first,
  // so fit has to override it.
  for (const Case k : {Case{{1600, 720}, 2 / 3.0f}, Case{{2400, 1080}, 1}, Case{{3200, 1440}, 4 / 3.0f},
                       Case{{800, 600}, 800 / 1920.0f}, Case{{1920, 1080}, 1}}) {
    EXPECT_FLOAT_EQ(c.scaleFor(k.screen), k.scale) << k.screen.x << "x" << k.screen.y;
    EXPECT_LE(1920 * c.scaleFor(k.screen), k.screen.x + 1e-3f);
    EXPECT_LE(1080 * c.scaleFor(k.screen), k.screen.y + 1e-3f);
  }
}

TEST(UiLayout, OnlyLiveCanvasesAreLaidOut) {
  ui_test::UiFixture f;
  auto& panel = f.element("Panel", {0, 0}, {10, 10});
  EXPECT_EQ(f.ui->liveCanvases(), 1u);
  // Disabling the component is enough; its object stays active. The count and the rects follow at
  // once, with no frame run in between.
  f.canvas->setEnabled(false);
  EXPECT_EQ(f.ui->liveCanvases(), 0u);
  EXPECT_FALSE(f.ui->rectOf(panel));
  f.canvas->setEnabled(true);
  EXPECT_TRUE(f.ui->rectOf(panel));
}

}  // namespace
