/*
 * Draws ImGui's draw lists with GL, using one program, one vertex array with two buffers, and the
 * font texture, all held in the file-wide `g`. interfaceGlInit() only resets that state; the GL
 * objects are made by the first interfaceGlNewFrame(), which needs the context current.
 * interfaceGlRender() then uploads and draws each list, with SavedState putting the caller's GL
 * state back at the end. interfaceGlShutdown() frees the objects and clears `g`, so a later new
 * frame would create them again.
 */
#include <epoxy/gl.h>  // before any other GL header

#include "engine/render/interface_gl.h"

#include <imgui.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/render/gl_programs.h"

namespace engine {

namespace {

// `tried` records that creation was attempted and `ok` that it worked; a zero name means there is
// nothing to delete.
struct Objects {
  bool tried = false, ok = false;
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0, font = 0;
  GLint projection = -1, texture = -1;
};
Objects g;

// There is no version line because linkProgram() puts it in front. The three locations must match
// the attribute pointers set in create().
const char* const kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColour;
void main() {
  vUv = aUv;
  vColour = aColour;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

const char* const kFragment = R"(
in vec2 vUv;
in vec4 vColour;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColour;
void main() { fragColour = vColour * texture(uTexture, vUv); }
)";

// Linking is the only step that reports failure and it comes first, so a false return leaves the
// buffers, vertex array and font texture at 0.
bool create(std::string& error) {
  g.program = linkProgram(kVertex, kFragment, "interface", error);
  if (!g.program) return false;
  g.projection = glGetUniformLocation(g.program, "uProjection");
  g.texture = glGetUniformLocation(g.program, "uTexture");

  // Creation happens in the middle of the caller's frame, so the bindings it disturbs are
  // remembered and restored at the end.
  GLint vao = 0, buffer = 0, texture = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  // Bound before the index buffer and attributes because the vertex array records both; rendering
  // gets them back by binding it.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);  // kept by the VAO
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  // Colours are four bytes, normalised on the way in: 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, col)));

  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Builds the atlas if that has not happened yet. The pixels belong to the atlas, so they are not
  // freed here.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  glGenTextures(1, &g.font);
  glBindTexture(GL_TEXTURE_2D, g.font);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // ImGui carries the GL texture name inside its opaque id; interfaceGlRender() casts it back when
  // binding.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(g.font)));

  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glBindVertexArray(static_cast<GLuint>(vao));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
  return true;
}

// The state the interface pass changes, put back afterwards.
struct SavedState {
  GLint program, texture, activeTexture, arrayBuffer, vao, viewport[4], scissorBox[4];
  GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEqRgb, blendEqAlpha;
  GLboolean blend, cull, depth, scissor;
  GLboolean depthMask;

  SavedState() {
    // The active unit is read before switching to unit 0, so the texture saved below is unit 0's,
    // the one the interface pass rebinds.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEqAlpha);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    blend = glIsEnabled(GL_BLEND);
    cull = glIsEnabled(GL_CULL_FACE);
    depth = glIsEnabled(GL_DEPTH_TEST);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
  }
  ~SavedState() {
    glUseProgram(static_cast<GLuint>(program));
    // Runs while unit 0 is still active; restoring the active unit first could put this texture on
    // the wrong one.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    // Also brings back the caller's index buffer, since that binding belongs to the vertex array.
    glBindVertexArray(static_cast<GLuint>(vao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBlendEquationSeparate(static_cast<GLenum>(blendEqRgb), static_cast<GLenum>(blendEqAlpha));
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    toggle(GL_BLEND, blend);
    toggle(GL_CULL_FACE, cull);
    toggle(GL_DEPTH_TEST, depth);
    toggle(GL_SCISSOR_TEST, scissor);
    glDepthMask(depthMask);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
  }
  static void toggle(GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); }
};

}  // namespace

// Needs a current ImGui context but makes no GL calls. Names still in `g` are forgotten rather
// than deleted, so shut down before calling it again.
void interfaceGlInit() {
  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererName = "roarstrike_gl";
  g = Objects{};
}

void interfaceGlShutdown() {
  if (g.program) glDeleteProgram(g.program);
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  if (g.font) glDeleteTextures(1, &g.font);
  // The ImGui context may already be gone; the GL objects are freed either way. Clearing the id
  // keeps the atlas from pointing at a deleted texture.
  if (ImGui::GetCurrentContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = nullptr;
    io.Fonts->SetTexID(nullptr);
  }
  g = Objects{};
}

void interfaceGlNewFrame() {
  if (g.tried) return;
  // Set before the attempt, so a failure is printed once and not retried every frame.
  g.tried = true;
  std::string error;
  g.ok = create(error);
  if (!g.ok) {
    std::fprintf(stderr, "render: %s; the interface is not drawn\n", error.c_str());
    ImGui::GetIO().Fonts->Build();  // ImGui still lays the frame out
  }
}

// Returns false only when the GL objects could not be created; null data or an empty surface is
// not a failure.
bool interfaceGlRender(const ImDrawData* data) {
  if (!g.ok || !data) return g.ok;
  // Display size is in ImGui units, the framebuffer in pixels: 1280x720 at scale 2 gives
  // 2560x1440.
  const int fbWidth = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
  const int fbHeight = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
  if (fbWidth <= 0 || fbHeight <= 0) return true;

  // Made after the early returns, so those paths leave GL untouched; its destructor restores the
  // state on leaving the function.
  SavedState saved;
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own factors so that coverage adds up in the target: source alpha plus what was
  // there times one minus source alpha.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, fbWidth, fbHeight);

  const float l = data->DisplayPos.x, r = l + data->DisplaySize.x;
  const float t = data->DisplayPos.y, b = t + data->DisplaySize.y;
  // Column-major orthographic matrix with y pointing down. For a 1280x720 display at 0,0, x = 1280
  // gives 2 - 1 = 1, y = 0 gives 1 (top) and y = 720 gives -2 + 1 = -1.
  const float projection[16] = {2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0,
                                (r + l) / (l - r), (t + b) / (b - t), 0, 1};
  glUseProgram(g.program);
  glUniform1i(g.texture, 0);
  glUniformMatrix4fv(g.projection, 1, GL_FALSE, projection);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);

  const ImVec2 origin = data->DisplayPos, scale = data->FramebufferScale;
  // ImGui can be configured with 16-bit or 32-bit indices, so the GL type follows the size.
  constexpr GLenum kIndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    // Each list replaces the contents of both buffers; draws already issued still use the data
    // they were given.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size) * sizeof(ImDrawVert),
                 list->VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size) * sizeof(ImDrawIdx),
                 list->IdxBuffer.Data, GL_STREAM_DRAW);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        // The reset value is a marker, not a real function, so it must not be called.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      // Clip rectangles hold two corners in display units. With origin 0, scale 2 and a height of
      // 1440, (10, 20, 110, 70) becomes 20, 40 to 220, 140, and the scissor box starts at row 1440
      // - 140 = 1300, 200 wide and 100 high.
      const float x0 = (cmd.ClipRect.x - origin.x) * scale.x, y0 = (cmd.ClipRect.y - origin.y) * scale.y;
      const float x1 = (cmd.ClipRect.z - origin.x) * scale.x, y1 = (cmd.ClipRect.w - origin.y) * scale.y;
      // Skips empty rectangles; a negative width or height would be a GL error in glScissor.
      if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) continue;
      // GL's scissor counts rows from the bottom.
      glScissor(static_cast<GLint>(x0), static_cast<GLint>(fbHeight - y1), static_cast<GLsizei>(x1 - x0),
                static_cast<GLsizei>(y1 - y0));
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(cmd.GetTexID())));
      // ES 3.0 has no base vertex; without the backend flag ImGui keeps VtxOffset at 0.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), kIndexType,
                     reinterpret_cast<void*>(static_cast<std::intptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))));
    }
  }
  return true;
}

}  // namespace engine
