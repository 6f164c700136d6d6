#pragma once
// Draws ImGui's draw lists with the calls OpenGL 3.3 core and OpenGL ES 3.0 share, with
// the shader header of the context in use. ImGui's stock GL backend loads desktop GL on
// its own and touches desktop-only state (polygon mode), which an ES context refuses.
// One ImGui context per process, so the GL objects live here once.
#include <string>

struct ImDrawData;

namespace engine {

// Registers the renderer with the current ImGui context.
void interfaceGlInit();
// Frees the GL objects (the context must still be current) and unregisters.
void interfaceGlShutdown();
// Before ImGui::NewFrame: makes the GL objects and the font texture on the first frame.
void interfaceGlNewFrame();
// Draws one frame's lists over the current framebuffer, leaving the GL state it found.
// False when the shaders did not build (said once on stderr): nothing is drawn.
bool interfaceGlRender(const ImDrawData* data);

}  // namespace engine
