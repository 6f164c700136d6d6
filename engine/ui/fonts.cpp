/*
 * Loads one font at several pixel sizes, picks among them, and measures and breaks text. The
 * ImFont pointers belong to the atlas, so a FontSet is usable only while that atlas keeps its
 * fonts. Wrapped lines are views into the caller's text, not copies, and must not outlive it.
 */
#include "engine/ui/fonts.h"

#include <imgui.h>

#include <filesystem>

#include "engine/core/log.h"

namespace engine::ui {

// A false result has two meanings: with the file missing the set holds the built-in font, but with
// an unreadable one it is left empty and pick() gives null. kRanges is static because ImGui keeps
// the pointer rather than copying the ranges.
bool FontSet::load(ImFontAtlas& atlas, Log* log, const std::string& file) {
  fonts_.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    if (log) log->write(file + ": interface font not found (install fonts-dejavu-core); using the built-in font");
    ImFontConfig cfg;
    for (float size : kSizes) {
      cfg.SizePixels = size;
      fonts_.push_back(atlas.AddFontDefault(&cfg));
    }
    return false;
  }
  // Latin-1 and the general punctuation: texts use dashes, ellipses and curly quotes.
  static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0};
  for (float size : kSizes) {
    ImFont* f = atlas.AddFontFromFileTTF(file.c_str(), size, nullptr, kRanges);
    if (!f) {
      if (log) log->write(file + ": the interface font could not be read");
      fonts_.clear();
      return false;
    }
    fonts_.push_back(f);
  }
  return true;
}

ImFont* FontSet::pick(float pixelSize) const {
  // Relies on ascending order: 20 picks 24, 36 picks 36, and 100 falls through to 80.
  for (ImFont* f : fonts_)
    if (f->FontSize >= pixelSize) return f;
  return fonts_.empty() ? nullptr : fonts_.back();
}

Vec2 measureText(const ImFont& font, float pixelSize, std::string_view text) {
  const ImVec2 s = font.CalcTextSizeA(pixelSize, FLT_MAX, 0, text.data(), text.data() + text.size());
  return {s.x, s.y};
}

namespace {

// UTF-8 bytes after a character's first have the form 10xxxxxx; skipping them keeps a cut from
// landing inside a character.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

void wrapParagraph(const ImFont& font, float scale, const char* s, const char* end, float width,
                   std::vector<std::string_view>& out) {
  if (s == end) {
    out.emplace_back(s, 0);
    return;
  }
  while (s < end) {
    const char* e = font.CalcWordWrapPositionA(scale, s, end, width);
    // Always take at least one whole character, so a narrow rect cannot stall.
    if (e <= s) e = s + 1;
    while (e < end && continuation(*e)) ++e;
    // Trailing blanks are trimmed from the line only; the scan resumes from e, so no text is lost
    // or repeated.
    const char* last = e;
    while (last > s && (last[-1] == ' ' || last[-1] == '\t')) --last;
    out.emplace_back(s, static_cast<std::size_t>(last - s));
    s = e;
    while (s < end && (*s == ' ' || *s == '\t')) ++s;
  }
}

}  // namespace

std::vector<std::string_view> wrapLines(const ImFont& font, float pixelSize, std::string_view text, float width) {
  std::vector<std::string_view> out;
  const float scale = pixelSize / font.FontSize;
  std::size_t start = 0;
  // Runs once more after the last '\n', so "a\n" gives two lines, "a" and an empty one, and empty
  // text gives one empty line.
  while (true) {
    const std::size_t nl = text.find('\n', start);
    const std::size_t stop = nl == std::string_view::npos ? text.size() : nl;
    std::string_view para = text.substr(start, stop - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    if (width > 0) wrapParagraph(font, scale, para.data(), para.data() + para.size(), width, out);
    else out.push_back(para);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace engine::ui
