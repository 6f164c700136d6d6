/*
 * Keeps the renderer's GLSL as text in pieces that are joined before compiling, so their order
 * matters. The header comes first, then the shared pieces, then a body: a lit vertex body needs
 * the tone curve, the instance inputs and the light block in front of it, with the inputs before
 * the light because litVertex() calls instanceModel(). Vertex and fragment bodies pair up through
 * varyings of the same name and type, so a change to one side must be made on the other.
 * SURFACE_PATTERN adds varyings to both lit stages, so both must be built with it or both without.
 */
#include "engine/render/shaders.h"

namespace engine::shaders {

// The returned text has to stand at the very front of the joined source, since GLSL allows only
// white space and comments before #version. Any #define, such as SURFACE_PATTERN, therefore goes
// between this header and the shader pieces. The result points to a string literal, so the caller
// neither frees it nor has to copy it to keep it.
const char* glslHeader(bool es) {
  // GLSL ES gives fragment shaders no default precision for floats, and none to sampler2DShadow in
  // either stage, so without these lines kLitFragment would not compile. The int line matters for
  // linking: ints default to highp in a vertex shader but mediump in a fragment shader, and a
  // uniform declared in both, like uShadowsOn, must have the same precision in each. The last
  // newline keeps the text that follows off the directive's line.
  if (es) return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
  // Desktop GLSL needs no default precisions, so the version is enough. 3.30 is the first desktop
  // version where layout(location) on vertex inputs and fragment outputs is core, and the bodies
  // rely on both. The newline ends the directive before the next piece starts.
  return "#version 330 core\n";
}

// Instances: the model matrix in 2..5, base colour in 6, emission in 7 (rgb), both with
// the material's hue shift already applied; 7's w is the surface pattern. Every vertex
// shader that draws the instance buffer starts with these.
const char* const kInstanceInputs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColour;
layout(location = 7) in vec4 iEmission;

mat4 instanceModel() { return mat4(iModel0, iModel1, iModel2, iModel3); }
)";

// What the lit and low-look vertex shaders share, after the instance inputs: the frame's
// light and fog, and the vertex in the world with its light. Light per vertex: the shapes'
// faces are flat or finely divided, and a software GPU pays for every operation of a
// pixel, hundreds of times more often than of a vertex.
const char* const kInstanceLight = R"(
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColour;     // colour times intensity; black without a light
uniform vec3 uAmbient;
uniform vec3 uFogColour;       // toned
uniform vec3 uFog;             // start, end, 1 when on
uniform vec4 uShadowReach;     // the camera's forward, the covered shadow range (m)

struct LitVertex {
  vec4 world;
  vec3 normal;
  vec3 scale2;     // the model's squared scale along its axes
  float diffuse;   // of the sunlight
  vec3 ambient;
  float depth;     // along the camera's forward
  float fog;
};

LitVertex litVertex() {
  LitVertex v;
  mat4 model = instanceModel();
  v.world = model * vec4(aPosition, 1.0);
  // Inverse transpose for rotation and per-axis scale, without an inverse per vertex.
  mat3 m = mat3(model);
  v.scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  v.normal = normalize(m * (aNormal / max(v.scale2, vec3(1e-10))));
  v.diffuse = max(dot(v.normal, -uLightDirection), 0.0);
  // A touch of sky light from above, so faces away from the sun keep their shape.
  v.ambient = uAmbient * (0.85 + 0.15 * v.normal.y);
  v.depth = dot(v.world.xyz - uCameraPosition, uShadowReach.xyz);
  v.fog = uFog.z * clamp((v.depth - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
  return v;
}
)";

// The lit program comes in two builds: with SURFACE_PATTERN defined it draws the
// patterned buckets only, so no other pixel pays for the pattern (a software GPU runs both
// sides of a branch).
const char* const kLitVertex = R"(
uniform int uShadowsOn;
uniform mat4 uLightViewProjection;
uniform vec3 uShadowParams;    // texel size in the map, normal offset (m), depth bias

// Fog and the shadow's fade at the end of its range are worked here, per vertex: both
// follow the view depth, which interpolates exactly, and a pixel then only looks up its
// shadow and blends between two colours.
out vec4 vShaded;  // the colour in shadow (ambient light and emission), toned and fogged; alpha
out vec3 vLit;     // the colour in sunlight, toned and fogged
out vec4 vShadow;  // map coordinates and depth; how far the shadow has faded (1: none)
#ifdef SURFACE_PATTERN
// The pattern picks the colour per pixel: vShaded and vLit carry the light alone, and
// the colour and emission come on their own. The point and normal in the object's axes
// (metres from its centre), its size, the pattern and a number drawn from where the
// object stands.
out vec3 vBase;
out vec3 vEmission;
out vec3 vLocal;
out vec3 vLocalNormal;
flat out vec3 vSize;
flat out vec2 vPattern;
out float vFog;
#endif

void main() {
  LitVertex v = litVertex();
  // Toned here too: a pixel then only blends between the two by its shadow.
#ifdef SURFACE_PATTERN
  vFog = v.fog;
  vShaded = vec4(v.ambient, iColour.a);
  vLit = v.ambient + uLightColour * v.diffuse;
  vBase = iColour.rgb;
  vEmission = iEmission.rgb;
  vSize = sqrt(v.scale2);
  vLocal = aPosition * vSize;
  vLocalNormal = aNormal;
  vPattern = vec2(iEmission.w, fract(sin(dot(iModel3.xz, vec2(12.9898, 78.233))) * 43758.5453));
#else
  // Fog blends linearly, so fogging both ends of the shadow's blend fogs the blend.
  vec3 shaded = iColour.rgb * v.ambient + iEmission.rgb;
  vShaded = vec4(mix(tone(shaded), uFogColour, v.fog), iColour.a);
  vLit = mix(tone(shaded + iColour.rgb * uLightColour * v.diffuse), uFogColour, v.fog);
#endif
  // The light's projection is orthographic, so its map coordinates interpolate exactly.
  // The map covers everything within the range, so past the fade nothing is looked up
  // that matters and a pixel needs no bounds test.
  vec3 s = uShadowsOn != 0 ? (uLightViewProjection * vec4(v.world.xyz + v.normal * uShadowParams.y, 1.0)).xyz : vec3(0.0);
  float fade = uShadowsOn != 0 ? smoothstep(uShadowReach.w * 0.9, uShadowReach.w, v.depth) : 1.0;
  vShadow = vec4(s * 0.5 + 0.5 - vec3(0.0, 0.0, uShadowParams.z), fade);
  gl_Position = uViewProjection * v.world;
}
)";

// The plain build blends two colours toned per vertex. The pattern build tones here instead, so it
// needs kToneCurve in front; vLit minus vShaded is the sunlight alone, which full gloss raises by
// a quarter. Bays are rounded to fit the wall: with kind 1 and 10 m, 10 / 2.6 + 0.5 floors to 4
// bays of 2.5 m, and the door goes in bay 2, counted from 0. Detail starts to fade when a pixel
// spans 0.2 of a cell and is gone at 0.45. Kinds other than 1 to 4 return the base colour
// unchanged.
const char* const kLitFragment = R"(
in vec4 vShaded;
in vec3 vLit;
in vec4 vShadow;
#ifdef SURFACE_PATTERN
in vec3 vBase;
in vec3 vEmission;
in vec3 vLocal;
in vec3 vLocalNormal;
flat in vec3 vSize;
flat in vec2 vPattern;
in float vFog;
uniform vec3 uFogColour;       // toned
#endif

uniform int uShadowsOn;
uniform sampler2DShadow uShadowMap;

layout(location = 0) out vec4 fragColour;

float lightVisibility() {
  if (uShadowsOn == 0) return 1.0;
  // One filtered comparison: the sampler weighs the four nearest texels' answers. A
  // software GPU pays per tap, and this is the shader every scene pixel runs.
  return mix(texture(uShadowMap, vShadow.xyz), 1.0, vShadow.w);
}

#ifdef SURFACE_PATTERN
// --- Surface patterns (material "pattern"): detail from the surface's own position ---
// Straight-line code, a few dozen operations, no loops and no textures. Detail fades to
// its average where a cell spans only a few pixels, so far facades do not shimmer.
float patternHash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

// 1 inside [lo, hi] of c, eased over `soft` at the edges.
float patternRect(vec2 c, vec2 lo, vec2 hi, vec2 soft) {
  vec2 a = smoothstep(lo - soft, lo + soft, c) * (1.0 - smoothstep(hi - soft, hi + soft, c));
  return a.x * a.y;
}

// Awnings and shop signs, picked by the building and the bay.
vec3 patternAwning(float k) {
  k = fract(k);
  return k < 0.25 ? vec3(0.62, 0.12, 0.1) : k < 0.5 ? vec3(0.1, 0.34, 0.24) : k < 0.75 ? vec3(0.12, 0.22, 0.45) : vec3(0.78, 0.55, 0.12);
}

// Returns the surface colour; `gloss` (0..1) scales the highlight, `glow` is added light.
vec3 surfacePattern(vec3 base, out float gloss, out vec3 glow) {
  gloss = 0.0;
  glow = vec3(0.0);
  int kind = int(vPattern.x + 0.5);
  float seed = vPattern.y;
  vec3 p = vLocal;
  vec3 n = vLocalNormal;
  if (kind == 4) {  // zebra crossing: stripes across the plane's x, paint on the base
    float f = fract(p.x / 1.2);
    float soft = fwidth(p.x) / 1.2 + 0.02;
    float edge = vSize.z * 0.5 - abs(p.z);
    float paint = patternRect(vec2(f, edge), vec2(0.25, 0.0), vec2(0.75, 100.0), vec2(soft, 0.02));
    return mix(base, vec3(0.86, 0.86, 0.82), paint * 0.9);
  }
  if (kind < 1 || kind > 3) return base;
  if (n.y > 0.5) {  // roof: dark roofing inside a parapet rim
    vec2 e = vSize.xz * 0.5 - abs(p.xz);
    float rim = 1.0 - smoothstep(0.35, 0.45, min(e.x, e.y));
    return mix(vec3(0.27, 0.27, 0.29), base * 0.8, rim);
  }
  if (n.y < -0.5) return base;
  bool acrossX = abs(n.x) > 0.5;
  float width = acrossX ? vSize.z : vSize.x;
  float u = (acrossX ? p.z : p.x) + width * 0.5;
  float h = p.y + vSize.y * 0.5;  // from the foot of the wall
  float floorH = kind == 1 ? 3.1 : kind == 2 ? 3.5 : 3.8;
  float bayW = kind == 1 ? 2.6 : kind == 2 ? 3.4 : 1.7;
  float ground = 4.2;
  float bays = max(1.0, floor(width / bayW + 0.5));
  float bay = width / bays;
  vec2 cell = vec2(u / bay, (h - ground) / floorH);
  vec2 f = fract(cell);
  vec2 id = floor(cell);
  vec2 px = fwidth(cell);
  float blur = clamp(max(px.x, px.y) * 4.0 - 0.8, 0.0, 1.0);
  vec2 soft = px + 0.01;
  float share = kind == 1 ? 0.2 : kind == 2 ? 0.5 : 0.8;  // of a floor that is glass
  // Far off, only the average: the detail would be lost in a pixel anyway.
  if (blur >= 1.0) return h < ground ? base * 0.55 + vec3(0.05, 0.06, 0.08) : mix(base, vec3(0.18, 0.24, 0.3), share);
  vec3 glass = mix(vec3(0.06, 0.09, 0.13), vec3(0.34, 0.44, 0.54), clamp(f.y * 1.2 - 0.1, 0.0, 1.0));
  vec3 colour = base;
  float win = 0.0;
  if (h < ground) {
    // Ground floor: a shop front in each bay, a door in the middle one, a sign band above.
    float door = id.x == floor(bays * 0.5) ? 1.0 : 0.0;
    float sign = patternRect(vec2(f.x, h), vec2(0.04, 3.2), vec2(0.96, 3.85), vec2(soft.x, 0.03));
    float front = patternRect(vec2(f.x, h), vec2(0.1, 0.45), vec2(0.9, 3.0), vec2(soft.x, 0.03));
    float doorway = patternRect(vec2(f.x, h), vec2(0.3, 0.0), vec2(0.7, 2.5), vec2(soft.x, 0.03)) * door;
    colour = mix(base * 0.72, patternAwning(seed * 3.1 + id.x * 0.37), sign);
    colour = mix(colour, glass * vec3(1.1, 1.05, 0.95) + vec3(0.06, 0.05, 0.03), front * (1.0 - door));
    colour = mix(colour, vec3(0.2, 0.13, 0.08), doorway);
    win = front * (1.0 - door);
    colour = mix(colour, base * 0.55 + vec3(0.05, 0.06, 0.08), blur);
  } else if (h > vSize.y - 0.6) {
    colour = base * 0.68;  // cornice band under the roof
  } else {
    if (kind == 1) {  // punched windows with a pale sill
      win = patternRect(f, vec2(0.27, 0.24), vec2(0.73, 0.82), soft);
      float sill = patternRect(f, vec2(0.22, 0.17), vec2(0.78, 0.24), soft);
      colour = mix(base, vec3(0.86, 0.84, 0.78), sill);
    } else if (kind == 2) {  // ribbon windows between darker spandrels
      win = patternRect(f, vec2(0.05, 0.3), vec2(0.95, 0.9), soft);
      colour = base * mix(0.78, 1.0, step(0.3, f.y));
    } else {  // curtain wall: glass tinted by the frame's colour, thin mullions
      win = patternRect(f, vec2(0.06, 0.1), vec2(0.94, 0.96), soft);
      glass = mix(glass, base * 0.55, 0.45);
    }
    float lit = step(0.86, patternHash(id + seed * 31.0));
    vec3 pane = mix(glass, vec3(0.62, 0.55, 0.42), lit * 0.7);
    glow = vec3(0.28, 0.2, 0.1) * lit * win * (1.0 - blur);
    colour = mix(colour, pane, win);
    colour = mix(colour, mix(base, vec3(0.18, 0.24, 0.3), share), blur);
  }
  gloss = win * (1.0 - blur);
  return colour;
}
#endif

void main() {
#ifdef SURFACE_PATTERN
  float gloss = 0.0;
  vec3 glow = vec3(0.0);
  vec3 base = surfacePattern(vBase, gloss, glow);
  // Glass catches a little more of the sun than the wall around it.
  vec3 sun = (vLit - vShaded.rgb) * (1.0 + gloss * 0.25);
  vec3 colour = mix(tone(base * (vShaded.rgb + sun * lightVisibility()) + vEmission + glow), uFogColour, vFog);
#else
  vec3 colour = mix(vShaded.rgb, vLit, lightVisibility());
#endif
  fragColour = vec4(colour, vShaded.a);
}
)";

// The low look: no shadow, so a pixel costs no more than its colour.
const char* const kLowLitVertex = R"(
out vec4 vColour;

void main() {
  LitVertex v = litVertex();
  vec3 colour = iColour.rgb * (v.ambient + uLightColour * v.diffuse) + iEmission.rgb;
  vColour = vec4(mix(tone(colour), uFogColour, v.fog), iColour.a);
  gl_Position = uViewProjection * v.world;
}
)";

// The colour arrives toned and fogged from kLowLitVertex, so it must not go through tone() again:
// a channel of 1.72 becomes about 0.94 the first time, and a second pass would pull it down to
// about 0.84. Alpha is the instance colour's own and matters only if blending is on.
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

// Needs kInstanceInputs in front for instanceModel() and aPosition, but not the light block.
// uLightViewProjection must hold the same matrix that kLitVertex gets, or the stored depths and
// the looked-up ones belong to different spaces and shadows land in the wrong place. The normal
// offset and depth bias are applied on the receiving side, in kLitVertex, so the caster's position
// stays exact here. The brackets make this two matrix-by-vector products per vertex instead of a
// costlier matrix-by-matrix one.
const char* const kShadowVertex = R"(
uniform mat4 uLightViewProjection;
void main() {
  gl_Position = uLightViewProjection * (instanceModel() * vec4(aPosition, 1.0));
}
)";

// The map needs depth alone, which the rasteriser writes from gl_Position, so there is no colour
// output. The stage still has to exist, because OpenGL ES does not link a drawing program without
// a fragment shader. Nothing is discarded and alpha is not read, so a see-through instance drawn
// with this casts a full shadow.
const char* const kShadowFragment = R"(
void main() {}
)";

// One triangle over the whole screen; each pixel's view ray picks the gradient.
const char* const kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
out vec3 vRay;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  // The view ray to the far plane, unnormalised: far.xyz - eye * far.w points the same
  // way as far.xyz / far.w - eye and is linear across the screen, so it interpolates and
  // a pixel needs no matrix.
  vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
  vRay = far.xyz - uCameraPosition * far.w;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: only where nothing was drawn
}
)";

const char* const kSkyFragment = R"(
in vec3 vRay;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyBottom;
uniform vec3 uSunDirection;  // towards the sun
uniform vec3 uSunColour;     // black for no sun
uniform vec2 uSun;           // the cosines of the disc's angular radius and the halo's (where it is down to a third)
layout(location = 0) out vec4 fragColour;
void main() {
  vec3 dir = normalize(vRay);
  float h = dir.y;
  vec3 c = mix(uSkyHorizon, h >= 0.0 ? uSkyTop : uSkyBottom, sqrt(abs(h)));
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

// The lit and sky colours were toned when the scene was drawn, so this only copies and must not
// tone again. How the picture is smoothed is up to the filter set on the texture. The triangle
// reaches vUv = 2, but the visible part covers 0 to 1: in a window 1000 pixels wide, pixel 500 has
// its centre at 0.5005, which is texel position 350.35 in a scene 700 wide.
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

// vUv has length 1 at half the particle's size from its centre, so the spot is as wide as the size
// and the quad's corners beyond it are discarded. With alpha 0.8, halfway out (r2 = 0.25) and at
// distance 2 with uNearFade (1, 3), a = 0.8 * 0.75 * 0.5 = 0.3. The additive output is already
// multiplied by a and has alpha 1, so a blend that scales by source alpha does not dim it twice.
// The other output is not multiplied and needs source-alpha blending. The max() keeps equal fade
// distances from dividing by zero.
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
