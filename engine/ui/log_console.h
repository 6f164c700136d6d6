#pragma once
// The log console: F1 in any scene shows the log's lines over the game, coloured by
// kind, newest at the bottom, scrolled with the mouse wheel, with a Clear and a Collapse
// button. It is a service, so it exists in every scene and keeps its lines across loads.
//
// Order matters: it is added before the UiService, so its beginFrame takes presses on its
// own panel before the canvases see them, and its endFrame draws after every component's
// interface drawing (on top of all of it) and before the interface target is cleared.
// While open it takes only F1 and presses on its panel; every other key stays the game's.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/types.h"
#include "engine/input/touch_controls.h"  // Rect
#include "engine/runtime/service.h"

namespace engine {

class Runtime;
class UiService;

enum class LogKind { Info, Warning, Error };

// The kind a line reads as: "error:" or a failure ("failed", "cannot", "could not",
// "refused") is an error; "warning:", something absent ("not found", "missing",
// "unknown") or set aside ("ignored") a warning; the rest is information.
LogKind logKindOf(std::string_view line);

// The lines the console shows: at most `cap` (the oldest go first), cleared on demand,
// and folded by text with a count when collapsed.
class LogConsoleLines {
 public:
  explicit LogConsoleLines(std::size_t cap = 2000) : cap_(cap ? cap : 1) {}

  void add(std::string_view line);
  void clear();
  // Lines holding `fragment` (exact case) read as `kind` whatever else they say: a kit
  // whose fixed wording sounds like a failure for something ordinary says so here.
  void readAs(std::string fragment, LogKind kind) { readAs_.push_back({std::move(fragment), kind}); }
  LogKind kindOf(std::string_view line) const;

  struct Row {
    const std::string* text;
    LogKind kind;
    int count;  // 1 unless collapsed
  };
  // Oldest first. Collapsed: one row per distinct text, where it first appeared.
  const std::vector<Row>& rows(bool collapsed) const;

  std::size_t size() const { return lines_.size(); }
  std::size_t dropped() const { return dropped_; }  // lost to the cap since the last clear
  int count(LogKind k) const { return counts_[static_cast<int>(k)]; }

 private:
  struct Line {
    std::string text;
    LogKind kind;
  };
  std::size_t cap_;
  std::deque<Line> lines_;
  std::vector<std::pair<std::string, LogKind>> readAs_;
  std::size_t dropped_ = 0;
  int counts_[3] = {0, 0, 0};
  mutable std::vector<Row> rows_;
  mutable bool rowsCollapsed_ = false, rowsValid_ = false;
};

class LogConsole : public Service {
 public:
  explicit LogConsole(Runtime& runtime, std::size_t cap = 2000);

  bool isOpen() const { return open_; }
  void setOpen(bool open);
  bool collapsed() const { return collapsed_; }
  void setCollapsed(bool on);
  // Empties the console (the engine's log keeps every line for the automation interface).
  void clear();
  const LogConsoleLines& lines() const { return lines_; }
  void readAs(std::string fragment, LogKind kind) { lines_.readAs(std::move(fragment), kind); }
  // Rows scrolled back from the newest (0: the newest line is at the bottom).
  int scroll() const { return scroll_; }

  // Where things are on the current screen (window pixels).
  Rect panelRect() const;
  Rect clearRect() const;
  Rect collapseRect() const;
  // True when a press at `pos` lands on the open console.
  bool hitTest(Vec2 pos) const;

  void beginFrame() override;
  void endFrame() override;

 private:
  void pull();
  void takeInput();
  void press(Vec2 pos, std::int64_t pointer);
  void release(Vec2 pos, std::int64_t pointer);
  float scale() const;
  int visibleRows() const;
  void clampScroll();
  void draw();

  enum class Target { None, Clear, Collapse, Panel };
  Target targetAt(Vec2 pos) const;

  Runtime& runtime_;
  LogConsoleLines lines_;
  std::size_t cursor_ = 0;  // lines of the engine's log already taken
  bool open_ = false, collapsed_ = false;
  int scroll_ = 0;
  bool mouseWasDown_ = false;
  std::map<std::int64_t, Target> pressed_;  // pointers that went down on the panel
};

}  // namespace engine
