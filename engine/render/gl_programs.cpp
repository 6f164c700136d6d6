/*
 * Turns the text in the shaders namespace into linked GL programs and looks up their uniform
 * locations. build() joins the shared pieces, sends each vertex and fragment pair through
 * linkProgram(), which compiles both halves with compileShader(), then asks the programs for their
 * uniforms. A failure leaves program name 0 and adds its text to one error string, so a broken
 * shader does not stop the others from being built. release() deletes the programs; it and build()
 * need the GL context current.
 */
#include <epoxy/gl.h>  // before any other GL header

#include "engine/render/gl_programs.h"

#include <string>

#include "engine/render/shaders.h"

namespace engine {

namespace {

// Returns the shader's name, or 0 after appending the driver's log to `error`. A failed shader is
// deleted here, so the caller frees only non-zero results.
GLuint compileShader(GLenum type, const char* prelude, const char* body, const char* name, std::string& error) {
  const GLuint s = glCreateShader(type);
  // GLSL wants the version line ahead of other code, so the header goes first; the prelude comes
  // before the body that uses it.
  const char* parts[3] = {shaders::glslHeader(!epoxy_is_desktop_gl()), prelude, body};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error += std::string("the ") + name + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") + " shader does not compile: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint linkProgram(const char* vs, const char* fs, const char* name, std::string& error, const char* prelude) {
  // Both halves are compiled before either is checked, so one run reports the faults of both.
  const GLuint v = compileShader(GL_VERTEX_SHADER, prelude, vs, name, error);
  const GLuint f = compileShader(GL_FRAGMENT_SHADER, prelude, fs, name, error);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // An attached shader is only marked for deletion here; GL frees it together with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error += std::string("the ") + name + " shaders do not link: " + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Overwrites the program names without deleting old ones, so release() has to come before a second
// build.
void GlPrograms::build(std::string& error) {
  const std::string lighting = std::string(shaders::kInstanceInputs) + shaders::kInstanceLight;
  const std::string litVertex = lighting + shaders::kLitVertex;
  const std::string lowVertex = lighting + shaders::kLowLitVertex;
  const std::string shadowVertex = std::string(shaders::kInstanceInputs) + shaders::kShadowVertex;
  lit.program = linkProgram(litVertex.c_str(), shaders::kLitFragment, "lit", error, shaders::kToneCurve);
  // The same lit sources are compiled again with a define switched on; it sits in the prelude so
  // that both stages see it.
  const std::string patterned = std::string("#define SURFACE_PATTERN 1\n") + shaders::kToneCurve;
  litPatterned.program = linkProgram(litVertex.c_str(), shaders::kLitFragment, "patterned lit", error, patterned.c_str());
  lowLit.program = linkProgram(lowVertex.c_str(), shaders::kLowLitFragment, "low-look lit", error, shaders::kToneCurve);
  shadow.program = linkProgram(shadowVertex.c_str(), shaders::kShadowFragment, "shadow", error);
  sky.program = linkProgram(shaders::kSkyVertex, shaders::kSkyFragment, "sky", error, shaders::kToneCurve);
  particles.program = linkProgram(shaders::kParticleVertex, shaders::kParticleFragment, "particle", error);
  upscale.program = linkProgram(shaders::kUpscaleVertex, shaders::kUpscaleFragment, "upscale", error);
  // A failed program yields -1 without asking GL, because querying program 0 is a GL error.
  auto u = [](GLuint p, const char* n) { return p ? glGetUniformLocation(p, n) : -1; };
  // The low look's program leaves out the shadow's uniforms: theirs stay -1, which GL ignores.
  for (Lit* each : {&lit, &litPatterned, &lowLit}) {
    auto& l = *each;
    l.viewProjection = u(l.program, "uViewProjection");
    l.cameraPosition = u(l.program, "uCameraPosition");
    l.lightDirection = u(l.program, "uLightDirection");
    l.lightColour = u(l.program, "uLightColour");
    l.ambient = u(l.program, "uAmbient");
    l.fogColour = u(l.program, "uFogColour");
    l.fog = u(l.program, "uFog");
    l.shadowsOn = u(l.program, "uShadowsOn");
    l.lightViewProjection = u(l.program, "uLightViewProjection");
    l.shadowParams = u(l.program, "uShadowParams");
    l.shadowReach = u(l.program, "uShadowReach");
    l.shadowMap = u(l.program, "uShadowMap");
  }
  shadow.lightViewProjection = u(shadow.program, "uLightViewProjection");
  auto& s = sky;
  s.inverseViewProjection = u(s.program, "uInverseViewProjection");
  s.cameraPosition = u(s.program, "uCameraPosition");
  s.top = u(s.program, "uSkyTop");
  s.horizon = u(s.program, "uSkyHorizon");
  s.bottom = u(s.program, "uSkyBottom");
  s.sunDirection = u(s.program, "uSunDirection");
  s.sunColour = u(s.program, "uSunColour");
  s.sun = u(s.program, "uSun");
  upscale.scene = u(upscale.program, "uScene");
  auto& pp = particles;
  pp.viewProjection = u(pp.program, "uViewProjection");
  pp.cameraRight = u(pp.program, "uCameraRight");
  pp.cameraUp = u(pp.program, "uCameraUp");
  pp.additive = u(pp.program, "uAdditive");
  pp.cameraPosition = u(pp.program, "uCameraPosition");
  pp.nearFade = u(pp.program, "uNearFade");
}

// Zeroes each name after deleting it, so a second call does nothing. Uniform locations keep their
// old values until the next build().
void GlPrograms::release() {
  for (GLuint* p : {&lit.program, &litPatterned.program, &lowLit.program, &shadow.program, &sky.program, &particles.program,
                    &upscale.program}) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
}

}  // namespace engine
