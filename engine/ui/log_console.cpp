/*
 * Copies new lines from the runtime's log into a bounded store, gives each a kind as it arrives,
 * and shows them in a scrollable panel. beginFrame pulls lines, takes input and clamps the scroll;
 * endFrame pulls again, clamps and draws while the panel is open. The same rect methods serve
 * drawing and hit testing, so a button acts where it is seen. Scroll counts rows back from the
 * newest, so a change in the number of rows needs a clamp or reset before drawing.
 */
#include "engine/ui/log_console.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/immediate.h"
#include "engine/ui/ui_service.h"

namespace engine {

namespace {

// Only `s` is lowered, so `p` must already be lower case.
bool startsWith(std::string_view s, std::string_view p) {
  if (s.size() < p.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != p[i]) return false;
  return true;
}

// `word` (lower case) as a whole word anywhere in `s`, any case.
bool hasWord(std::string_view s, std::string_view word) {
  auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  // A hit needs a non-letter or the line's edge on both sides: "error" is found in "error42" but
  // not in "errors".
  for (std::size_t i = 0; i + word.size() <= s.size(); ++i) {
    if (i > 0 && isLetter(s[i - 1])) continue;
    if (!startsWith(s.substr(i), word)) continue;
    const std::size_t end = i + word.size();
    if (end < s.size() && isLetter(s[end])) continue;
    return true;
  }
  return false;
}

// Reference layout at 720 pixels high; scaled with the screen.
constexpr float kRefHeight = 720;
constexpr float kPad = 10, kHeader = 40, kLine = 22, kFont = 16, kTitle = 18;
constexpr float kButtonW = 110, kButtonH = 30, kPanelShare = 0.55f;
constexpr int kWheelRows = 3;

Color kindColour(LogKind k) {
  switch (k) {
    case LogKind::Error: return {1.0f, 0.45f, 0.42f, 1};
    case LogKind::Warning: return {1.0f, 0.84f, 0.35f, 1};
    case LogKind::Info: break;
  }
  return {0.88f, 0.90f, 0.92f, 1};
}

}  // namespace

// Prefixes go before words, and error words before warning words: "warning: cannot open" is a
// Warning, "missing file, load failed" an Error, and "errors: 0" falls through to Info.
LogKind logKindOf(std::string_view line) {
  if (startsWith(line, "error:")) return LogKind::Error;
  if (startsWith(line, "warning:")) return LogKind::Warning;
  for (std::string_view w : {"failed", "cannot", "could not", "refused", "error"})
    if (hasWord(line, w)) return LogKind::Error;
  for (std::string_view w : {"not found", "missing", "unknown", "ignored", "warning"})
    if (hasWord(line, w)) return LogKind::Warning;
  return LogKind::Info;
}

// --- Lines ---

LogKind LogConsoleLines::kindOf(std::string_view line) const {
  // The first registered fragment that matches wins. Kinds are stored by add, so a fragment
  // registered later leaves earlier lines as they were.
  for (const auto& [fragment, kind] : readAs_)
    if (line.find(fragment) != std::string_view::npos) return kind;
  return logKindOf(line);
}

void LogConsoleLines::add(std::string_view line) {
  // The cap is at least 1, so a front line exists here. Its kind must leave the counts before the
  // pop destroys it.
  if (lines_.size() >= cap_) {
    --counts_[static_cast<int>(lines_.front().kind)];
    lines_.pop_front();
    ++dropped_;
  }
  const LogKind k = kindOf(line);
  lines_.push_back({std::string(line), k});
  ++counts_[static_cast<int>(k)];
  // Cached rows point at strings inside lines_, and the pop may have destroyed one, so they must
  // be rebuilt before use.
  rowsValid_ = false;
}

void LogConsoleLines::clear() {
  lines_.clear();
  dropped_ = 0;
  for (int& c : counts_) c = 0;
  rowsValid_ = false;
}

const std::vector<LogConsoleLines::Row>& LogConsoleLines::rows(bool collapsed) const {
  if (rowsValid_ && rowsCollapsed_ == collapsed) return rows_;
  rows_.clear();
  if (collapsed) {
    std::unordered_map<std::string_view, std::size_t> seen;
    for (const Line& l : lines_) {
      // The value offered is the index a new row would take; a repeat gets the first row's index
      // back. Lines A, B, A give A with count 2, then B with count 1.
      auto [it, fresh] = seen.emplace(l.text, rows_.size());
      if (fresh) rows_.push_back({&l.text, l.kind, 1});
      else ++rows_[it->second].count;
    }
  } else {
    rows_.reserve(lines_.size());
    for (const Line& l : lines_) rows_.push_back({&l.text, l.kind, 1});
  }
  rowsValid_ = true;
  rowsCollapsed_ = collapsed;
  return rows_;
}

// --- Console ---

LogConsole::LogConsole(Runtime& runtime, std::size_t cap) : runtime_(runtime), lines_(cap) {}

void LogConsole::setOpen(bool open) {
  if (open_ == open) return;
  open_ = open;
  // Keeps a press begun before closing from acting after the panel reopens.
  pressed_.clear();
  if (open_) scroll_ = 0;  // opens on the newest lines
}

void LogConsole::setCollapsed(bool on) {
  collapsed_ = on;
  scroll_ = 0;
}

void LogConsole::clear() {
  lines_.clear();
  scroll_ = 0;
}

float LogConsole::scale() const {
  const UiService* ui = runtime_.service<UiService>();
  const Vec2 screen = ui ? ui->screenSize() : Vec2(1920, 1080);
  return std::max(0.5f, screen.y / kRefHeight);
}

Rect LogConsole::panelRect() const {
  const UiService* ui = runtime_.service<UiService>();
  const Vec2 screen = ui ? ui->screenSize() : Vec2(1920, 1080);
  return {{0, 0}, {screen.x, std::round(screen.y * kPanelShare)}};
}

// At 1920 by 1080 the scale is 1.5, so this is 165 by 45 at x 1740, y 7.5; Collapse then starts
// 180 further left, at x 1560.
Rect LogConsole::clearRect() const {
  const float s = scale();
  const Rect p = panelRect();
  return {{p.size.x - (kPad + kButtonW) * s, (kHeader - kButtonH) * 0.5f * s}, {kButtonW * s, kButtonH * s}};
}

Rect LogConsole::collapseRect() const {
  Rect r = clearRect();
  r.pos.x -= r.size.x + kPad * scale();
  return r;
}

// At 1080 high the panel is 594; less 75 for header and padding that leaves 519, and 33 a row
// gives 15 whole rows.
int LogConsole::visibleRows() const {
  const float s = scale();
  const float room = panelRect().size.y - (kHeader + kPad) * s;
  return std::max(1, static_cast<int>(room / (kLine * s)));
}

void LogConsole::clampScroll() {
  const int rows = static_cast<int>(lines_.rows(collapsed_).size());
  // With 40 rows and 15 visible the scroll may reach 25, which puts the oldest row at the top;
  // when all rows fit it is 0.
  scroll_ = std::clamp(scroll_, 0, std::max(0, rows - visibleRows()));
}

bool LogConsole::hitTest(Vec2 pos) const { return open_ && panelRect().contains(pos); }

LogConsole::Target LogConsole::targetAt(Vec2 pos) const {
  if (!hitTest(pos)) return Target::None;
  // The buttons lie inside the panel, so they are tested before it.
  if (clearRect().contains(pos)) return Target::Clear;
  if (collapseRect().contains(pos)) return Target::Collapse;
  return Target::Panel;
}

void LogConsole::pull() {
  const Log& log = runtime_.log();
  if (log.size() < cursor_) cursor_ = 0;  // the engine's log was emptied
  for (const std::string& l : log.lines(cursor_)) lines_.add(l);
  cursor_ = log.size();
}

void LogConsole::press(Vec2 pos, std::int64_t pointer) {
  const Target t = targetAt(pos);
  // A press off the console is not stored, so its release does nothing even if it ends on a
  // button.
  if (t != Target::None) pressed_[pointer] = t;
}

// A button acts when the press that began on it ends on it, as a finger would.
void LogConsole::release(Vec2 pos, std::int64_t pointer) {
  auto it = pressed_.find(pointer);
  if (it == pressed_.end()) return;
  const Target t = it->second;
  pressed_.erase(it);
  // The entry is already erased, so a pointer dragged from Clear to Collapse triggers neither and
  // leaves nothing behind.
  if (t != targetAt(pos)) return;
  if (t == Target::Clear) clear();
  else if (t == Target::Collapse) setCollapsed(!collapsed_);
}

void LogConsole::takeInput() {
  Input& in = runtime_.input();
  if (in.keyDown(key::F1)) setOpen(!open_);
  if (!open_) {
    mouseWasDown_ = false;
    return;
  }
  const bool down = !in.touchMode() && in.mouseButtonRaw(MouseButton::Left);
  const Vec2 mouse = in.mousePosition();
  if (down && !mouseWasDown_) press(mouse, -1);
  else if (!down && mouseWasDown_) release(mouse, -1);
  mouseWasDown_ = down;
  for (const Touch& t : in.touches()) {
    if (t.phase == TouchPhase::Began) press(t.position, t.id);
    else if (t.phase == TouchPhase::Ended) release(t.position, t.id);
    else if (t.phase == TouchPhase::Canceled) pressed_.erase(t.id);
  }
  // A wheel value of 1 moves 3 rows, 0.5 rounds to 2. Positive goes towards older lines;
  // beginFrame clamps the result.
  if (const float wheel = in.mouseWheel(); wheel != 0 && hitTest(mouse))
    scroll_ += static_cast<int>(std::lround(wheel * kWheelRows));
}

// Lines are pulled even while closed, so they are there when F1 opens the panel. The clamp follows
// the input because the wheel can push the scroll out of range.
void LogConsole::beginFrame() {
  pull();
  takeInput();
  if (open_) clampScroll();
}

void LogConsole::endFrame() {
  if (!open_) return;
  pull();  // what this frame wrote
  clampScroll();
  draw();
}

void LogConsole::draw() {
  const float s = scale();
  const Rect panel = panelRect();
  ui::drawRect(panel, {0.06f, 0.07f, 0.09f, 1});  // opaque: lines stay readable over any scene
  ui::drawRect({{0, panel.size.y - 2 * s}, {panel.size.x, 2 * s}}, {0.45f, 0.5f, 0.6f, 0.9f});

  // Header: what is kept, by kind, and the two buttons.
  std::string title = "Log  (F1)     info " + std::to_string(lines_.count(LogKind::Info)) + "   warnings " +
                      std::to_string(lines_.count(LogKind::Warning)) + "   errors " +
                      std::to_string(lines_.count(LogKind::Error));
  if (lines_.dropped() > 0) title += "   (" + std::to_string(lines_.dropped()) + " older not kept)";
  if (scroll_ > 0) title += "   [" + std::to_string(scroll_) + " newer below]";
  ui::drawText({{kPad * s, 0}, {panel.size.x, kHeader * s}}, title, kTitle * s, {0.8f, 0.85f, 0.95f, 1},
               Text::Align::Left, Text::VAlign::Middle, false);
  auto button = [&](const Rect& r, std::string_view label, bool lit) {
    ui::drawRect(r, lit ? Color{0.32f, 0.45f, 0.7f, 1} : Color{0.2f, 0.23f, 0.3f, 1});
    ui::drawText(r, label, kFont * s, {1, 1, 1, 1}, Text::Align::Centre, Text::VAlign::Middle, false);
  };
  button(collapseRect(), "Collapse", collapsed_);
  button(clearRect(), "Clear", false);

  // Rows, newest at the bottom, `scroll_` rows back.
  const auto& rows = lines_.rows(collapsed_);
  const int visible = visibleRows();
  // With 40 rows, 15 visible and a scroll of 5, last is 35 and first 20: rows 34 down to 20 are
  // drawn upwards from the bottom slot. Relies on endFrame's clamp; a scroll past the row count
  // would leave the panel blank.
  const int last = static_cast<int>(rows.size()) - scroll_;  // one past the bottom row
  const int first = std::max(0, last - visible);
  const float bottom = panel.size.y - kPad * s;
  // Collapsed rows all leave room for this column, even at a count of 1, so their texts line up.
  const float countW = collapsed_ ? 56 * s : 0;
  for (int i = last - 1, slot = 1; i >= first; --i, ++slot) {
    const auto& row = rows[static_cast<std::size_t>(i)];
    const float y = bottom - slot * kLine * s;
    const Color c = kindColour(row.kind);
    if (collapsed_ && row.count > 1)
      ui::drawText({{kPad * s, y}, {countW - kPad * s, kLine * s}}, std::to_string(row.count), kFont * s,
                   {0.6f, 0.8f, 1, 1}, Text::Align::Right, Text::VAlign::Middle, false);
    ui::drawText({{kPad * s + countW, y}, {panel.size.x - 2 * kPad * s - countW, kLine * s}}, *row.text, kFont * s, c,
                 Text::Align::Left, Text::VAlign::Middle, false);
  }
  if (rows.empty())
    ui::drawText({{kPad * s, bottom - kLine * s}, {panel.size.x, kLine * s}}, "(no lines)", kFont * s,
                 {0.55f, 0.58f, 0.62f, 1}, Text::Align::Left, Text::VAlign::Middle, false);
}

}  // namespace engine
