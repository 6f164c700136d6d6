// The log console: kinds read from the text, folding and the cap, and the service's
// toggle, buttons, wheel and the presses it keeps from the canvases beneath.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/ui/log_console.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::LogConsole;
using engine::LogConsoleLines;
using engine::LogKind;
using engine::Vec2;

// Case does not matter ("Error: shouted"), and a kind needs no prefix: "failed" or "not found"
// within the line will do. Words count only when whole, so "0 errors" stays Info, as does an empty
// line.
TEST(LogKinds, ReadFromTheText) {
  struct Case {
    const char* line;
    LogKind kind;
  } cases[] = {
      {"error: cannot write out.json", LogKind::Error},
      {"Error: shouted", LogKind::Error},
      {"screenshot failed: no frame", LogKind::Error},
      {"prefs: cannot save /tmp/p.json", LogKind::Error},
      {"open link refused: 'ftp://x'", LogKind::Error},
      {"the system could not open it", LogKind::Error},
      {"warning: slow frame", LogKind::Warning},
      {"ui/a.png: texture not found", LogKind::Warning},
      {"unknown key in config", LogKind::Warning},
      {"settings: cfg.json: not shaped right; ignored it", LogKind::Warning},
      {"prefs: loaded 3 keys", LogKind::Info},
      {"AdLoadFailedCount 0", LogKind::Info},  // not a word of its own
      {"settings: 0 errors", LogKind::Info},
      {"", LogKind::Info},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::logKindOf(c.line), c.kind) << c.line;
}

TEST(LogConsoleLinesTest, AFragmentReadAsAKindOverridesTheWording) {
  LogConsoleLines lines;
  // Given before any line is added, so all three are classed with it in force. Unlike the built-in
  // wording, the fragment is matched by exact case, which is why the upper-case line stays an
  // error.
  lines.readAs("error code: NoFill", LogKind::Info);
  for (const char* l : {"Banner ad failed to load with error code: NoFill", "Banner ad failed to load with error code: NoNetwork",
                        "ERROR CODE: NOFILL failed"})
    lines.add(l);
  const auto& rows = lines.rows(false);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].kind, LogKind::Info);
  EXPECT_EQ(rows[1].kind, LogKind::Error) << "only the fragment given";
  EXPECT_EQ(rows[2].kind, LogKind::Error) << "exact case";
  EXPECT_EQ(lines.count(LogKind::Info), 1);
}

TEST(LogConsoleLinesTest, CollapseFoldsByTextAtFirstPlace) {
  LogConsoleLines lines;
  for (const char* l : {"a", "error: b", "a", "c", "a", "error: b"}) lines.add(l);
  const auto& all = lines.rows(false);
  // Unfolded rows keep each line in the order it came, repeats included.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(*all[5].text, "error: b");

  // Taken by value, so the checks below do not depend on what later calls do to the list. Of the
  // six lines "a" came three times, "error: b" twice and "c" once; each text stands where it was
  // first seen.
  const auto folded = lines.rows(true);
  ASSERT_EQ(folded.size(), 3u);
  EXPECT_EQ(*folded[0].text, "a");
  EXPECT_EQ(folded[0].count, 3);
  EXPECT_EQ(*folded[1].text, "error: b");
  EXPECT_EQ(folded[1].kind, LogKind::Error);
  EXPECT_EQ(folded[1].count, 2);
  EXPECT_EQ(folded[2].count, 1);
  // Kinds are counted by line, not by folded row: one error row, but two errors.
  EXPECT_EQ(lines.count(LogKind::Error), 2);

  lines.add("c");  // rows are rebuilt after a new line
  EXPECT_EQ(lines.rows(true)[2].count, 2);
  EXPECT_EQ(lines.rows(false).size(), 7u);
}

TEST(LogConsoleLinesTest, CapDropsTheOldestAndClearStartsOver) {
  // Room for three: five lines go in, so "error: 1" and "2" fall out and "3", "4" and "5" remain.
  // The counts per kind must go down with the dropped lines.
  LogConsoleLines lines(3);
  for (const char* l : {"error: 1", "2", "3", "4", "5"}) lines.add(l);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(*lines.rows(false).front().text, "3");
  EXPECT_EQ(lines.dropped(), 2u);
  EXPECT_EQ(lines.count(LogKind::Error), 0) << "the dropped error is no longer counted";
  EXPECT_EQ(lines.count(LogKind::Info), 3);

  lines.clear();
  EXPECT_EQ(lines.size(), 0u);
  // Clearing resets the dropped count too, not just the lines.
  EXPECT_EQ(lines.dropped(), 0u);
  EXPECT_TRUE(lines.rows(true).empty());
}

class LogConsoleService : public ::testing::Test, public ui_test::UiFixture {
 protected:
  // The fixture base is built first, so the runtime has already started when the service is looked
  // up. The lookup can give null, which the first test checks before using it.
  LogConsoleService() { console = t.rt->service<LogConsole>(); }

  void frame() { t.rt->frame(1.0 / 60); }
  // One frame with the key down and one with it up, so that a second tap is a new press and not
  // the first one held on.
  void tapKey(int code) {
    t.rt->input().setKey(code, true);
    frame();
    t.rt->input().setKey(code, false);
    frame();
  }
  // Press and release fall in separate frames at the same point, which makes a full click.
  void clickAt(Vec2 p) {
    t.rt->input().deviceMouseButton(engine::MouseButton::Left, true, p);
    frame();
    t.rt->input().deviceMouseButton(engine::MouseButton::Left, false, p);
    frame();
  }

  LogConsole* console = nullptr;
};

TEST_F(LogConsoleService, F1TogglesAndTheButtonsWorkByMouse) {
  ASSERT_NE(console, nullptr) << "the standard services add the console";
  EXPECT_FALSE(console->isOpen());
  frame();
  // Without this the exact count of 2 below would include whatever the engine logged while
  // starting.
  console->clear();  // the start-up lines
  clickAt(console->clearRect().centre());
  t.rt->log().write("first");
  t.rt->log().write("first");
  frame();
  EXPECT_EQ(console->lines().size(), 2u) << "a closed console takes no presses but keeps reading the log";
  // Remembered before the console is cleared, to compare with the engine's log afterwards. That
  // log may also hold the start-up lines the console let go, hence "at least" below.
  const std::size_t kept = console->lines().size();

  tapKey(engine::key::F1);
  ASSERT_TRUE(console->isOpen());
  clickAt(console->collapseRect().centre());
  EXPECT_TRUE(console->collapsed());
  // The two equal lines have become one row with a count of 2.
  EXPECT_EQ(console->lines().rows(true).front().count, 2);

  clickAt(console->clearRect().centre());
  EXPECT_EQ(console->lines().size(), 0u);
  EXPECT_GE(t.rt->log().size(), kept) << "the engine's log keeps its lines";

  t.rt->log().write("after");
  frame();
  // Just the new line: clearing must not make the console read the log again from its start.
  EXPECT_EQ(console->lines().size(), 1u);

  tapKey(engine::key::F1);
  EXPECT_FALSE(console->isOpen());
}

TEST_F(LogConsoleService, PressesOnTheOpenPanelReachNeitherCanvasNorGame) {
  // The button fills the whole screen, so a press at either point below would hold it if nothing
  // stood in between.
  auto& below = element("Below", {0, 0}, {1920, 1080});
  below.addComponent<engine::UiImage>();
  auto& button = below.addComponent<engine::Button>();
  const Vec2 onPanel = console->panelRect().centre(), offPanel{960, 1000};
  // A precondition: if the panel grew down over this point, the second half of the test would
  // prove nothing.
  ASSERT_FALSE(console->panelRect().contains(offPanel));

  tapKey(engine::key::F1);
  ASSERT_TRUE(console->isOpen());
  t.rt->input().deviceMouseButton(engine::MouseButton::Left, true, onPanel);
  frame();
  // Both are asked while the mouse button is still down, since a release would make them false
  // anyway.
  EXPECT_FALSE(button.held()) << "the canvas under the console does not see the press";
  EXPECT_FALSE(t.rt->input().mouseButton(engine::MouseButton::Left));
  t.rt->input().deviceMouseButton(engine::MouseButton::Left, false, onPanel);
  frame();

  t.rt->input().deviceMouseButton(engine::MouseButton::Left, true, offPanel);
  frame();
  EXPECT_TRUE(button.held()) << "below the panel the canvas works as before";
  t.rt->input().deviceMouseButton(engine::MouseButton::Left, false, offPanel);
  frame();
}

TEST_F(LogConsoleService, WheelScrollsBackWithinTheLines) {
  // Far more lines than scrolling by a few needs, so the first wheel turn does not run into the
  // limit.
  for (int i = 0; i < 200; ++i) t.rt->log().write("line " + std::to_string(i));
  tapKey(engine::key::F1);
  // The pointer is put over the panel before the wheel turns.
  t.rt->input().deviceMouseMotion(console->panelRect().centre(), {0, 0}, false);
  t.rt->input().deviceMouseWheel(2);
  frame();
  // A wheel turn of 2 moves 6 lines, three for each unit.
  EXPECT_EQ(console->scroll(), 6);
  // From 6 this would go to -294, so it has to stop at 0, the newest line.
  t.rt->input().deviceMouseWheel(-100);
  frame();
  EXPECT_EQ(console->scroll(), 0) << "never past the newest line";
  t.rt->input().deviceMouseWheel(1000);
  frame();
  // Read from the console rather than taken as 200, as the log can hold other lines too. The
  // scroll must stay strictly below it, so at least one line remains in view.
  const int rows = static_cast<int>(console->lines().rows(false).size());
  EXPECT_GT(console->scroll(), 0);
  EXPECT_LT(console->scroll(), rows) << "never past the oldest line";
}

}  // namespace
