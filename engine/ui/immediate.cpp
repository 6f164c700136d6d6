#include "engine/ui/immediate.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/ui/immediate_target.h"
#include "engine/ui/painter.h"

namespace engine::ui {

namespace {

// Nothing clears the record without a UiService; this keeps a forgotten one bounded.
constexpr std::size_t kMaxRecorded = 4096;

std::vector<DrawCall>& record() {
  static std::vector<DrawCall> calls;
  return calls;
}

ImmediateTarget& target() {
  static ImmediateTarget t;
  return t;
}

// The list to draw into, or null when no interface frame is open.
ImDrawList* openList() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx || !ctx->WithinFrameScope) return nullptr;
  return target().list ? target().list : ImGui::GetForegroundDrawList();
}

DrawCall& note(DrawCall call) {
  static DrawCall dropped{};
  auto& calls = record();
  if (calls.size() >= kMaxRecorded) return dropped = std::move(call);
  calls.push_back(std::move(call));
  return calls.back();
}

}  // namespace

void setImmediateTarget(const ImmediateTarget& t) { target() = t; }
void clearImmediateTarget() { target() = {}; }

void drawRect(const Rect& pixels, Color colour) {
  DrawCall& c = note({DrawCall::Kind::Rect, pixels, colour, {}, {}, 0, false});
  if (ImDrawList* list = openList()) {
    ImageStyle s;
    s.colour = colour;
    Painter(*list, target().fonts).image(pixels, {}, s);
    c.drawn = true;
  }
}

void drawTexture(const Rect& pixels, const AssetRef& texture, Color tint) {
  DrawCall& c = note({DrawCall::Kind::Texture, pixels, tint, texture.path, {}, 0, false});
  ImDrawList* list = openList();
  if (!list || !target().textures) return;
  const Texture t = target().textures->get(texture);
  if (!t) return;
  ImageStyle s;
  s.colour = tint;
  Painter(*list, target().fonts).image(pixels, t, s);
  c.drawn = true;
}

void drawText(const Rect& pixels, std::string_view text, float pixelSize, Color colour, Text::Align align,
              Text::VAlign verticalAlign, bool wrap) {
  DrawCall& c = note({DrawCall::Kind::Text, pixels, colour, {}, std::string(text), pixelSize, false});
  if (ImDrawList* list = openList()) {
    Painter(*list, target().fonts).text(pixels, text, {pixelSize, colour, align, verticalAlign, wrap});
    c.drawn = true;
  }
}

const std::vector<DrawCall>& recordedDrawCalls() { return record(); }
void clearRecordedDrawCalls() { record().clear(); }

}  // namespace engine::ui
