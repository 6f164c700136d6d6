#pragma once
// The renderer's GL programs and their uniform locations: compiled and linked once, with
// every fault (which shader, what the driver said) collected in one message. Needs the
// GL context current; epoxy/gl.h must come before this header.
#include <string>

namespace engine {

// A program from a vertex and a fragment body (see shaders.h); 0 when either does not
// compile or they do not link, with why appended to `error`. Frees what it made on failure.
// `prelude` goes between the version header and each body (shared functions).
GLuint linkProgram(const char* vertex, const char* fragment, const char* name, std::string& error,
                   const char* prelude = "");

struct GlPrograms {
  struct Lit {
    GLuint program = 0;
    GLint viewProjection, cameraPosition, lightDirection, lightColour, ambient, fogColour, fog, shadowsOn,
        lightViewProjection, shadowParams, shadowReach, shadowMap;
  } lit, litPatterned;  // the second draws materials with a surface pattern
  Lit lowLit;            // the low look: lit per vertex, no shadows, no pattern
  struct Shadow {
    GLuint program = 0;
    GLint lightViewProjection;
  } shadow;
  struct Sky {
    GLuint program = 0;
    GLint inverseViewProjection, cameraPosition, top, horizon, bottom, sunDirection, sunColour, sun;
  } sky;
  struct Upscale {
    GLuint program = 0;
    GLint scene;
  } upscale;
  struct Particles {
    GLuint program = 0;
    GLint viewProjection, cameraRight, cameraUp, additive, cameraPosition, nearFade;
  } particles;

  // Builds them all; a program that fails stays 0 (its pass is skipped) and `error` says why.
  void build(std::string& error);
  void release();
};

}  // namespace engine
