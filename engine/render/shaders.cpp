#include "engine/render/shaders.h"

namespace engine::shaders {

const char* glslHeader(bool es) {
  if (es) return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
  return "#version 330 core\n";
}

// Instances: the model matrix in 2..5, base colour in 6, emission in 7 (rgb), both with
// the material's hue shift already applied.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColour;
layout(location = 7) in vec4 iEmission;

uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColour;     // colour times intensity; black without a light
uniform vec3 uAmbient;
uniform int uShadowsOn;
uniform mat4 uLightViewProjection;
uniform vec3 uShadowParams;    // texel size in the map, normal offset (m), depth bias
uniform vec4 uShadowReach;     // the camera's forward, the covered range (m)

out vec4 vShaded;  // the colour in shadow (ambient light and emission), toned; alpha
out vec3 vLit;     // the colour in sunlight, toned
out vec4 vShadow;  // map coordinates and depth, then the view depth

void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // Inverse transpose for rotation and per-axis scale, without an inverse per vertex.
  mat3 m = mat3(model);
  vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vec3 n = normalize(m * (aNormal / max(scale2, vec3(1e-10))));
  // Light per vertex: the shapes' faces are flat or finely divided, and a software GPU
  // pays for every operation of a pixel, hundreds of times more often than of a vertex.
  // A touch of sky light from above, so faces away from the sun keep their shape.
  // Toned here too: a pixel then only blends between the two by its shadow and its fog.
  float diffuse = max(dot(n, -uLightDirection), 0.0);
  vec3 shaded = iColour.rgb * uAmbient * (0.85 + 0.15 * n.y) + iEmission.rgb;
  vShaded = vec4(tone(shaded), iColour.a);
  vLit = tone(shaded + iColour.rgb * uLightColour * diffuse);
  // The light's projection is orthographic, so its map coordinates interpolate exactly;
  // the view depth does too, and serves the fog as well.
  vec3 s = uShadowsOn != 0 ? (uLightViewProjection * vec4(world.xyz + n * uShadowParams.y, 1.0)).xyz : vec3(0.0);
  vShadow = vec4(s * 0.5 + 0.5, dot(world.xyz - uCameraPosition, uShadowReach.xyz));
  gl_Position = uViewProjection * world;
}
)";

const char* const kLitFragment = R"(
in vec4 vShaded;
in vec3 vLit;
in vec4 vShadow;

uniform vec3 uFogColour;       // toned
uniform vec3 uFog;             // start, end, 1 when on
uniform int uShadowsOn;
uniform vec3 uShadowParams;    // texel size in the map, normal offset (m), depth bias
uniform vec4 uShadowReach;     // the camera's forward, the covered range (m)
uniform sampler2DShadow uShadowMap;

layout(location = 0) out vec4 fragColour;

float lightVisibility() {
  if (uShadowsOn == 0) return 1.0;
  // The map holds only casters whose shadow falls within the range; fade out before it ends.
  float fade = smoothstep(uShadowReach.w * 0.9, uShadowReach.w, vShadow.w);
  if (fade >= 1.0) return 1.0;
  vec3 s = vShadow.xyz;
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  // One filtered comparison: the sampler weighs the four nearest texels' answers. A
  // software GPU pays per tap, and this is the shader every scene pixel runs.
  float lit = texture(uShadowMap, vec3(s.xy, s.z - uShadowParams.z));
  return mix(lit, 1.0, fade);
}

void main() {
  // Faces turned from the sun have nothing for a shadow to take away.
  vec3 colour = vLit == vShaded.rgb ? vLit : mix(vShaded.rgb, vLit, lightVisibility());
  float fog = uFog.z * clamp((vShadow.w - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
  fragColour = vec4(mix(colour, uFogColour, fog), vShaded.a);
}
)";

// The low look: the fog per vertex too and no shadow, so a pixel costs no more than its
// colour. The instance layout is the lit one.
const char* const kLowLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColour;
layout(location = 7) in vec4 iEmission;

uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform vec3 uLightColour;
uniform vec3 uAmbient;
uniform vec3 uFogColour;  // toned
uniform vec3 uFog;
uniform vec4 uShadowReach;  // the camera's forward (for the view depth)

out vec4 vColour;

void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  mat3 m = mat3(model);
  vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vec3 n = normalize(m * (aNormal / max(scale2, vec3(1e-10))));
  float diffuse = max(dot(n, -uLightDirection), 0.0);
  vec3 ambient = uAmbient * (0.85 + 0.15 * n.y);
  vec3 colour = iColour.rgb * (ambient + uLightColour * diffuse) + iEmission.rgb;
  float depth = dot(world.xyz - uCameraPosition, uShadowReach.xyz);
  float fog = uFog.z * clamp((depth - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
  vColour = vec4(mix(tone(colour), uFogColour, fog), iColour.a);
  gl_Position = uViewProjection * world;
}
)";

const char* const kLowLitFragment = R"(
in vec4 vColour;
layout(location = 0) out vec4 fragColour;
void main() { fragColour = vColour; }
)";

// Shared by every lit and sky shader, so the sky and what stands before it agree.
// Linear up to a knee, then a soft shoulder towards white: bright sunlit faces and the
// sun keep their shape instead of clipping flat.
const char* const kToneCurve = R"(
vec3 tone(vec3 c) {
  const float knee = 0.72;
  vec3 over = max(c - knee, 0.0);
  return min(c, vec3(knee)) + (1.0 - knee) * over / (over + (1.0 - knee));
}
)";

const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
uniform mat4 uLightViewProjection;
void main() {
  gl_Position = uLightViewProjection * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

const char* const kShadowFragment = R"(
void main() {}
)";

// One triangle over the whole screen; each pixel's view ray picks the gradient.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: only where nothing was drawn
}
)";

const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyBottom;
uniform vec3 uSunDirection;  // towards the sun
uniform vec3 uSunColour;     // black for no sun
uniform vec2 uSun;           // the cosines of the disc's angular radius and the halo's (where it is down to a third)
layout(location = 0) out vec4 fragColour;
void main() {
  vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
  float h = dir.y;
  vec3 c = h >= 0.0 ? mix(uSkyHorizon, uSkyTop, sqrt(h)) : mix(uSkyHorizon, uSkyBottom, sqrt(-h));
  // The disc with a soft rim, and a halo that warms the sky around it.
  float d = dot(dir, uSunDirection);
  float disc = smoothstep(uSun.x - (1.0 - uSun.x) * 0.6, uSun.x, d);
  float halo = exp((d - 1.0) / (1.0 - uSun.y));
  c += uSunColour * (disc * 2.0 + halo * 0.4);
  fragColour = vec4(tone(c), 1.0);
}
)";

// The scaled scene, stretched over the window by one triangle: a shader this plain lets a
// software GPU take its fast path for copies, which a framebuffer blit does not.
const char* const kUpscaleVertex = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kUpscaleFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
layout(location = 0) out vec4 fragColour;
void main() { fragColour = texture(uScene, vUv); }
)";

// Particles: camera-facing quads built from a corner index and per-particle data.
const char* const kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;  // world position, size (m)
layout(location = 2) in vec4 iColour;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec4 vColour;
out vec2 vUv;
out vec3 vWorld;
void main() {
  vec3 world = iPositionSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * iPositionSize.w;
  vColour = iColour;
  vUv = aCorner * 2.0;
  vWorld = world;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

const char* const kParticleFragment = R"(
in vec4 vColour;
in vec2 vUv;
in vec3 vWorld;
uniform int uAdditive;
uniform vec3 uCameraPosition;
uniform vec2 uNearFade;  // distance from the camera where a particle starts to show, and is whole
layout(location = 0) out vec4 fragColour;
void main() {
  // A soft round spot rather than a hard square.
  float r2 = dot(vUv, vUv);
  // Faded out close to the camera, so a cloud around it does not fill the screen.
  float fade = clamp((distance(vWorld, uCameraPosition) - uNearFade.x) / max(uNearFade.y - uNearFade.x, 1e-3),
                     0.0, 1.0);
  float a = vColour.a * clamp(1.0 - r2, 0.0, 1.0) * fade;
  if (a <= 0.002) discard;
  fragColour = uAdditive == 1 ? vec4(vColour.rgb * a, 1.0) : vec4(vColour.rgb, a);
}
)";

}  // namespace engine::shaders
