// Text measuring and drawing with a real ImGui context whose font atlas is built on the
// CPU: no window, no GL.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image_write.h>

#include "engine/ui/edge_flash.h"
#include "engine/ui/fonts.h"
#include "engine/ui/immediate.h"
#include "engine/ui/painter.h"
#include "engine/ui/texture.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Rect;
using engine::UiImage;
using engine::Vec2;
namespace ui = engine::ui;

// Hands out made-up texture ids, as a renderer would hand out GL names.
class FakeTextures : public ui::TextureCache {
 public:
  using TextureCache::TextureCache;
  // The release has to happen here: once the base destructor runs, virtual calls no longer reach
  // this class's override.
  ~FakeTextures() override { releaseAll(); }
  int uploads = 0;

 protected:
  // Counts before adding, so the first id is 0x1001 and none is null. The drawing test looks for
  // that number in the draw list.
  void* upload(const ui::Pixels&) override { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + ++uploads)); }
  // The ids are plain numbers with nothing behind them, so there is nothing to free.
  void release(void*) override {}
};

// Keeps one ImGui frame open for as long as the object lives. The constructor makes the context,
// adds the fonts, builds the atlas and begins the frame, in that order; the destructor ends the
// frame without rendering it, since the tests only inspect the vertices gathered in the draw list.
// A FontSet passed in is declared before this object, so it outlives the context.
class ImGuiFrame {
 public:
  explicit ImGuiFrame(ui::FontSet* fonts = nullptr, engine::Log* log = nullptr) {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading or writing its settings file in the current folder.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1920, 1080);
    io.DeltaTime = 1.0f / 60;
    // Fonts must be added before the atlas is built. When none are given, ImGui falls back on its
    // built-in font.
    if (fonts) fonts->load(*io.Fonts, log);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Called for its side effect: asking for the pixels builds the atlas, which NewFrame needs.
    // The pixels themselves go unused.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
  }
  ~ImGuiFrame() {
    ImGui::EndFrame();
    ImGui::DestroyContext(ctx_);
  }
  // The same list is returned throughout the frame and keeps growing, so tests note its size first
  // and look only at what was added.
  ImDrawList& list() { return *ImGui::GetBackgroundDrawList(); }

 private:
  ImGuiContext* ctx_;
};

TEST(UiText, WrapsBetweenWordsToTheWidth) {
  ui::FontSet fonts;
  engine::Log log;
  log.setEcho(false);
  ImGuiFrame frame(&fonts, &log);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  ASSERT_TRUE(log.lines().empty()) << log.lines().front();
  ImFont& f = *fonts.pick(24);
  EXPECT_EQ(f.FontSize, 24);
  EXPECT_EQ(fonts.pick(30)->FontSize, 36) << "the next size up";
  // A request above the largest size gets the largest, 80.
  EXPECT_EQ(fonts.pick(500)->FontSize, 80);
  // Accented e, long dash, ellipsis and curly apostrophe. The lookup without fallback returns null
  // for an absent glyph, where the ordinary one would hand back a substitute and hide the gap.
  for (ImWchar c : {ImWchar(0x00E9), ImWchar(0x2014), ImWchar(0x2026), ImWchar(0x2019)})
    EXPECT_NE(f.FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << c;

  // The wider of the two expected lines. One pixel is added when wrapping so that rounding cannot
  // push a line over the limit.
  const float w = std::max(ui::measureText(f, 24, "the quick").x, ui::measureText(f, 24, "brown fox").x);
  ASSERT_GT(w, 0);
  // Makes sure that a third word really does not fit; otherwise the expected break after "quick"
  // would not be forced.
  ASSERT_GT(ui::measureText(f, 24, "the quick brown").x, w + 1);
  EXPECT_EQ(ui::wrapLines(f, 24, "the quick brown fox", w + 1),
            (std::vector<std::string_view>{"the quick", "brown fox"}));
  const float all = ui::measureText(f, 24, "the quick brown").x + 1;
  EXPECT_EQ(ui::wrapLines(f, 24, "the quick brown", all).size(), 1u);
  EXPECT_GT(ui::wrapLines(f, 48, "the quick brown", all).size(), 1u) << "twice the size, twice as wide";
  // Line breaks in the text hold even when the width is 0, and the blank line between them is kept
  // as an empty entry.
  EXPECT_EQ(ui::wrapLines(f, 24, "one\n\ntwo", 0), (std::vector<std::string_view>{"one", "", "two"}));
  EXPECT_EQ(ui::wrapLines(f, 24, "the quick brown fox", 0).size(), 1u) << "no width, no wrapping";

  // The limit is about four letters wide, so the word has to be cut inside.
  const auto split = ui::wrapLines(f, 24, "unbreakable", ui::measureText(f, 24, "unbr").x + 1);
  ASSERT_GT(split.size(), 1u) << "a word wider than the rect is split";
  std::string joined;
  // Each piece must keep within the limit, and the pieces put together must give the word back,
  // with no letter lost or repeated.
  for (auto l : split) {
    EXPECT_LE(ui::measureText(f, 24, l).x, ui::measureText(f, 24, "unbr").x + 1);
    joined += l;
  }
  EXPECT_EQ(joined, "unbreakable");
  EXPECT_FALSE(ui::wrapLines(f, 24, "a b c", 1).empty()) << "a tiny width still makes progress";
}

TEST(UiText, AlignmentPlacesTheLineInItsRect) {
  ui::FontSet fonts;
  ImGuiFrame frame(&fonts);
  ImDrawList& list = frame.list();
  // Spans x from 100 to 500 and y from 100 to 300; the expected edges and centres below follow
  // from that.
  const Rect r{{100, 100}, {400, 200}};
  // Draws the text and returns the smallest and largest corner of the vertices it added, that is,
  // the box around the glyphs.
  auto firstVertex = [&](engine::Text::Align a, engine::Text::VAlign v) {
    const int before = list.VtxBuffer.Size;
    ui::Painter(list, &fonts).text(r, "Hi", {36, {1, 1, 1, 1}, a, v, true});
    EXPECT_GT(list.VtxBuffer.Size, before);
    // Starts inside out, so the first vertex replaces both corners.
    ImVec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
    for (int i = before; i < list.VtxBuffer.Size; ++i) {
      lo = ImVec2(std::min(lo.x, list.VtxBuffer[i].pos.x), std::min(lo.y, list.VtxBuffer[i].pos.y));
      hi = ImVec2(std::max(hi.x, list.VtxBuffer[i].pos.x), std::max(hi.y, list.VtxBuffer[i].pos.y));
    }
    return std::pair{lo, hi};
  };
  using A = engine::Text::Align;
  using V = engine::Text::VAlign;
  auto [l0, l1] = firstVertex(A::Left, V::Top);
  // The few pixels of tolerance are there because a glyph's quad need not begin exactly where its
  // line does.
  EXPECT_NEAR(l0.x, 100, 4);
  EXPECT_GE(l0.y, 100);
  EXPECT_LT(l1.y, 100 + 36);
  auto [r0, r1] = firstVertex(A::Right, V::Bottom);
  EXPECT_NEAR(r1.x, 500, 4);
  EXPECT_LE(r1.y, 300);
  EXPECT_GT(r0.y, 300 - 36);
  // The middle of the rect is (100 + 400 / 2, 100 + 200 / 2), so (300, 200). The vertical
  // tolerance is wider because letters do not fill their line height evenly.
  auto [c0, c1] = firstVertex(A::Centre, V::Middle);
  EXPECT_NEAR((c0.x + c1.x) / 2, 300, 4);
  EXPECT_NEAR((c0.y + c1.y) / 2, 200, 8);
}

// A text that its rect cannot hold says so, for the layout checks: too many lines for the
// height, or a line too long for an unwrapped label.
TEST(UiText, SaysWhenItDoesNotFit) {
  ui::FontSet fonts;
  ImGuiFrame frame(&fonts);
  ui::Painter paint(frame.list(), &fonts);
  // Measured at run time so that the cases do not depend on the font's exact widths. At 0.6 of
  // this width the text needs two lines, about 48 pixels at size 24, which a height of 50 holds
  // and 30 does not.
  const float line = ui::measureText(*fonts.pick(24), 24, "the quick brown fox").x;
  struct Case {
    const char* what;
    Rect rect;
    bool wrap, fits;
  };
  for (const Case c : {Case{"one line in room for it", {{0, 0}, {line + 2, 30}}, true, true},
                       Case{"wrapped to two lines, room for one", {{0, 0}, {line * 0.6f, 30}}, true, false},
                       Case{"wrapped to two lines, room for two", {{0, 0}, {line * 0.6f, 50}}, true, true},
                       Case{"unwrapped and wider than its rect", {{0, 0}, {line * 0.6f, 30}}, false, false}})
    EXPECT_EQ(paint.text(c.rect, "the quick brown fox", {24, {1, 1, 1, 1}, engine::Text::Align::Left,
                                                         engine::Text::VAlign::Top, c.wrap}),
              c.fits)
        << c.what;
}

TEST(UiImageDraw, FillsEmitTheExpectedGeometry) {
  ImGuiFrame frame;
  ImDrawList& list = frame.list();
  const Rect r{{0, 0}, {100, 100}};
  struct Case {
    UiImage::Fill fill;
    float level;
    // A quarter turn has the centre, the start at the top middle, one corner and the end: 4
    // vertices and 2 triangles, so 6 indices. At 0.9 all four corners are passed, giving 7
    // vertices and 5 triangles. A full turn is an ordinary quad again, an empty fill adds nothing,
    // and Whole ignores the level.
    int vertices, indices;
  };
  // Radial fans share the centre and put a rim point on each corner passed.
  const Case cases[] = {
      {UiImage::Fill::Radial, 0.25f, 4, 6},   {UiImage::Fill::Radial, 0.5f, 5, 9},
      {UiImage::Fill::Radial, 0.9f, 7, 15},   {UiImage::Fill::Radial, 1, 4, 6},
      {UiImage::Fill::Radial, 0, 0, 0},       {UiImage::Fill::Horizontal, 0.5f, 4, 6},
      {UiImage::Fill::Vertical, 0, 0, 0},     {UiImage::Fill::Whole, 0, 4, 6},
  };
  for (const Case& c : cases) {
    const int v0 = list.VtxBuffer.Size, i0 = list.IdxBuffer.Size;
    ui::ImageStyle s;
    s.fill = c.fill;
    s.level = c.level;
    ui::Painter(list, nullptr).image(r, {}, s);
    EXPECT_EQ(list.VtxBuffer.Size - v0, c.vertices) << int(c.fill) << " at " << c.level;
    EXPECT_EQ(list.IdxBuffer.Size - i0, c.indices) << int(c.fill) << " at " << c.level;
  }

  // Half a clockwise turn covers the right half; reversed, the left.
  for (bool reversed : {false, true}) {
    const int v0 = list.VtxBuffer.Size;
    ui::ImageStyle s;
    s.fill = UiImage::Fill::Radial;
    s.level = 0.5f;
    s.reversed = reversed;
    ui::Painter(list, nullptr).image(r, {}, s);
    for (int i = v0; i < list.VtxBuffer.Size; ++i) {
      const float x = list.VtxBuffer[i].pos.x;
      // The centre and the start of the turn lie exactly on x = 50, so both directions must accept
      // that line, with a little room for rounding.
      EXPECT_TRUE(reversed ? x <= 50.01f : x >= 49.99f) << "vertex " << i - v0 << " at x " << x;
    }
  }

  // Horizontal half from the left ends halfway across, and its texture coordinates too.
  const int v0 = list.VtxBuffer.Size;
  ui::ImageStyle s;
  s.fill = UiImage::Fill::Horizontal;
  s.level = 0.5f;
  // The id only has to be non-null, as nothing here looks behind it.
  ui::Painter(list, nullptr).image(r, {reinterpret_cast<void*>(1), 10, 10}, s);
  float maxX = 0, maxU = 0;
  for (int i = v0; i < list.VtxBuffer.Size; ++i) {
    maxX = std::max(maxX, list.VtxBuffer[i].pos.x);
    maxU = std::max(maxU, list.VtxBuffer[i].uv.x);
  }
  EXPECT_FLOAT_EQ(maxX, 50);
  // Half the width shows half the texture: the image is cut off, not squeezed into the smaller
  // space.
  EXPECT_FLOAT_EQ(maxU, 0.5f);
}

TEST(UiImageDraw, KeepAspectFitsTheTextureInsideTheRect) {
  ImGuiFrame frame;
  ImDrawList& list = frame.list();
  const int v0 = list.VtxBuffer.Size;
  ui::ImageStyle s;
  s.keepAspect = true;
  // The texture could grow 20 times in width but only 10 times in height, and the smaller factor
  // wins: 20 by 10 becomes 200 by 100, leaving 100 pixels free on either side.
  ui::Painter(list, nullptr).image({{0, 0}, {400, 100}}, {reinterpret_cast<void*>(1), 20, 10}, s);
  ASSERT_EQ(list.VtxBuffer.Size - v0, 4);
  EXPECT_FLOAT_EQ(list.VtxBuffer[v0].pos.x, 100);  // 200×100, centred
  EXPECT_FLOAT_EQ(list.VtxBuffer[v0 + 2].pos.x, 300);
}

// The whole path: canvas layout, textures from content/, tints, then immediate drawing.
class UiDraw : public ::testing::Test, public ui_test::UiFixture {
 protected:
  // Returns nothing because ASSERT_TRUE can only be used in a function returning void. The folder
  // is created first, since the PNG writer does not make one.
  void writePng(const std::string& relative, int w, int h) {
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4, 200);
    auto file = t.content.path() / relative;
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(stbi_write_png(file.string().c_str(), w, h, 4, px.data(), w * 4));
  }
  std::string log() {
    std::string s;
    for (auto& l : t.rt->log().lines()) s += l + "\n";
    return s;
  }
  // Commands without elements are skipped: a texture may be set on a command that ends up drawing
  // nothing.
  static bool usesTexture(ImDrawList& list, void* id) {
    for (auto& cmd : list.CmdBuffer)
      if (cmd.TextureId == id && cmd.ElemCount > 0) return true;
    return false;
  }
};

TEST_F(UiDraw, CanvasDrawsTexturesAndTextThenImmediateCallsOnTop) {
  writePng("ui/badge.png", 4, 2);
  FakeTextures textures(t.rt->content(), t.rt->log());
  ui->setTextures(&textures);
  auto& badge = element("Badge", {10, 10}, {64, 32});
  badge.addComponent<UiImage>().texture.path = "ui/badge.png";
  auto& broken = element("Broken", {100, 10}, {64, 32});
  broken.addComponent<UiImage>().texture.path = "ui/missing.png";
  auto& title = element("Title", {0, 100}, {800, 100});
  title.addComponent<engine::Text>().text = "Roarstrike";

  ImGuiFrame frame;
  ImDrawList& list = frame.list();
  t.rt->frame(1.0 / 60);  // clears last frame's immediate record
  // Drawn twice on purpose, so that the upload count and the single log message below show that
  // both outcomes are remembered between draws.
  ui->draw(list, {1920, 1080});
  ui->draw(list, {1920, 1080});
  EXPECT_EQ(textures.uploads, 1) << "each file is uploaded once";
  EXPECT_TRUE(usesTexture(list, reinterpret_cast<void*>(0x1001)));
  const std::string lines = log();
  EXPECT_NE(lines.find(t.rt->content().shown("ui/missing.png") + ": texture not found"), std::string::npos) << lines;
  // The first and last occurrence being the same means that there is exactly one; the check above
  // has already shown that it is there.
  EXPECT_EQ(lines.find("missing.png"), lines.rfind("missing.png")) << "told once";

  const int before = list.VtxBuffer.Size;
  ui::drawTexture({{0, 0}, {32, 32}}, {"ui/badge.png"}, {1, 0, 0, 1});
  ui::drawRect({{0, 0}, {8, 8}}, {0, 0, 0, 0.5f});
  // Two quads of four vertices each. The immediate calls take no list of their own and rely on the
  // one given to draw above.
  EXPECT_EQ(list.VtxBuffer.Size, before + 8) << "immediate drawing goes into the canvas's list";
  ASSERT_EQ(ui::recordedDrawCalls().size(), 2u);
  EXPECT_TRUE(ui::recordedDrawCalls()[0].drawn);
  EXPECT_EQ(ui::recordedDrawCalls()[0].texture, "ui/badge.png");
}

TEST_F(UiDraw, HeadlessImmediateCallsAreOnlyRecorded) {
  // No draw list is handed over in this test, so the calls made from onInterface can only leave a
  // record, with drawn left false.
  struct Hud : engine::Component {
    void onInterface() override {
      ui::drawText({{10, 10}, {300, 40}}, "score 12", 32);
      ui::drawTexture({{10, 60}, {64, 64}}, {"ui/heart.png"});
    }
  };
  t.rt->world().create("Hud").addComponent<Hud>();
  t.frames(1);
  ASSERT_EQ(ui::recordedDrawCalls().size(), 2u);
  EXPECT_EQ(ui::recordedDrawCalls()[0].kind, ui::DrawCall::Kind::Text);
  EXPECT_EQ(ui::recordedDrawCalls()[0].text, "score 12");
  EXPECT_FALSE(ui::recordedDrawCalls()[1].drawn);
  t.frames(1);
  // Two again and not four, although the component has now run in two frames.
  EXPECT_EQ(ui::recordedDrawCalls().size(), 2u) << "the record starts over each frame";
}

// A flash from the right glows in a band along the right edge, opaque side outward, and is
// gone after its duration; a diagonal one lights two edges.
TEST_F(UiDraw, EdgeFlashGlowsOnTheSideItIsGivenAndFades) {
  auto& flash = t.rt->world().create("Hit Flash").addComponent<engine::EdgeFlash>();
  flash.flash({1, 0});
  t.frames(1);
  const Vec2 screen = ui->screenSize();
  ASSERT_EQ(ui::recordedDrawCalls().size(), 1u);
  // Refers into the record, which starts over with the next frame, so the checks that use it must
  // come before more frames are run.
  const ui::DrawCall& c = ui::recordedDrawCalls()[0];
  EXPECT_EQ(c.kind, ui::DrawCall::Kind::Gradient);
  EXPECT_FLOAT_EQ(c.pixels.pos.x + c.pixels.size.x, screen.x) << "against the right edge";
  EXPECT_FLOAT_EQ(c.pixels.size.y, screen.y);
  // The band's thickness is a share of the screen's height even though it lies along a side edge.
  EXPECT_NEAR(c.pixels.size.x, screen.y * flash.depth, 1);
  ASSERT_EQ(c.corners.size(), 4u);
  // Corner 0 is on the inner side and corner 1 on the screen's edge, so alpha rises from zero
  // outward.
  EXPECT_EQ(c.corners[0].a, 0) << "clear on the inner side";
  EXPECT_GT(c.corners[1].a, 0.4f) << "strong at the edge";
  EXPECT_LE(c.corners[1].a, flash.colour.a) << "never more than the colour allows";
  t.frames(30);  // half a second
  EXPECT_TRUE(ui::recordedDrawCalls().empty());
  flash.flash({-1, -1});
  t.frames(1);
  // A diagonal direction has two non-zero parts, and each gives a band of its own.
  EXPECT_EQ(ui::recordedDrawCalls().size(), 2u) << "left and bottom";
}

TEST(UiTexture, DecodesImagesAndNamesTheFileItCannotRead) {
  testing_support::TempDir dir;
  dir.write("junk.png", "not a png");
  ui::Pixels px;
  std::string error;
  EXPECT_FALSE(ui::decodeImage(dir.path() / "junk.png", px, error));
  EXPECT_NE(error.find("junk.png: cannot read the image"), std::string::npos) << error;
  // Three by two pixels of four bytes make 24 bytes, and a row is 3 * 4 = 12 bytes, the stride
  // passed to the writer.
  std::vector<unsigned char> rgba(3 * 2 * 4, 255);
  ASSERT_TRUE(stbi_write_png((dir.path() / "ok.png").string().c_str(), 3, 2, 4, rgba.data(), 12));
  // Uses the same px and error as the failed attempt, so a failure must not spoil them for the
  // next call.
  ASSERT_TRUE(ui::decodeImage(dir.path() / "ok.png", px, error)) << error;
  EXPECT_EQ(px.width, 3);
  EXPECT_EQ(px.height, 2);
  EXPECT_EQ(px.rgba.size(), 24u);
}

}  // namespace
