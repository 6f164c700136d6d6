#pragma once
// GLSL sources without their #version line: the bodies are written to compile both as
// GLSL 3.30 core (desktop) and GLSL ES 3.00 (phones), so only glslHeader() differs.
namespace engine::shaders {

// The header for the context in use: ES 3.00 on an OpenGL ES context.
const char* glslHeader(bool es);

// The instance buffer's vertex inputs, put before the vertex bodies that draw it.
extern const char* const kInstanceInputs;
// The light and fog shared by the lit and low-look vertex bodies: litVertex(), after the
// inputs.
extern const char* const kInstanceLight;
extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kLowLitVertex;
extern const char* const kLowLitFragment;
// tone(colour): the tone curve, put before the bodies that call it.
extern const char* const kToneCurve;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kUpscaleVertex;
extern const char* const kUpscaleFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

}  // namespace engine::shaders
