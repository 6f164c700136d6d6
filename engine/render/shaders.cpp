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

out vec3 vWorld;
out vec3 vNormal;
out vec4 vColour;
out vec3 vEmission;

void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // Inverse transpose for rotation and per-axis scale, without an inverse per vertex.
  mat3 m = mat3(model);
  vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vNormal = m * (aNormal / max(scale2, vec3(1e-10)));
  vWorld = world.xyz;
  vColour = iColour;
  vEmission = iEmission.rgb;
  gl_Position = uViewProjection * world;
}
)";

const char* const kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColour;
in vec3 vEmission;

uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColour;     // colour times intensity; black without a light
uniform vec3 uAmbient;
uniform vec3 uFogColour;
uniform vec3 uFog;             // start, end, 1 when on
uniform int uShadowsOn;
uniform mat4 uLightViewProjection;
uniform vec3 uShadowParams;    // texel size in the map, normal offset (m), depth bias
uniform vec4 uShadowReach;     // the camera's forward, the covered range (m)
uniform sampler2DShadow uShadowMap;

layout(location = 0) out vec4 fragColour;

float lightVisibility(vec3 n) {
  if (uShadowsOn == 0) return 1.0;
  // The map holds only casters whose shadow falls within the range; fade out before it ends.
  float depth = dot(vWorld - uCameraPosition, uShadowReach.xyz);
  float fade = smoothstep(uShadowReach.w * 0.9, uShadowReach.w, depth);
  if (fade >= 1.0) return 1.0;
  vec4 p = uLightViewProjection * vec4(vWorld + n * uShadowParams.y, 1.0);
  vec3 s = p.xyz / p.w * 0.5 + 0.5;
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  // One filtered comparison: the sampler weighs the four nearest texels' answers. A
  // software GPU pays per tap, and this is the shader every scene pixel runs.
  float lit = texture(uShadowMap, vec3(s.xy, s.z - uShadowParams.z));
  return mix(lit, 1.0, fade);
}

void main() {
  vec3 n = normalize(vNormal);
  vec3 toLight = -uLightDirection;
  float diffuse = max(dot(n, toLight), 0.0);
  float visible = diffuse > 0.0 ? lightVisibility(n) : 1.0;
  vec3 toEye = normalize(uCameraPosition - vWorld);
  vec3 halfway = normalize(toEye + toLight);
  float specular = diffuse > 0.0 ? pow(max(dot(n, halfway), 0.0), 32.0) * 0.15 : 0.0;
  // A touch of sky light from above, so faces away from the sun keep their shape.
  vec3 ambient = uAmbient * (0.85 + 0.15 * n.y);
  vec3 colour = vColour.rgb * (ambient + uLightColour * diffuse * visible) + uLightColour * specular * visible + vEmission;
  float distance = length(uCameraPosition - vWorld);
  float fog = uFog.z * clamp((distance - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
  fragColour = vec4(tone(mix(colour, uFogColour, fog)), vColour.a);
}
)";

// The low look: light and fog per vertex, no shadow and no highlight, so a pixel costs
// little more than its colour. The instance layout is the lit one.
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
uniform vec3 uFogColour;
uniform vec3 uFog;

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
  float fog = uFog.z * clamp((length(uCameraPosition - world.xyz) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
  vColour = vec4(tone(mix(colour, uFogColour, fog)), iColour.a);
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
