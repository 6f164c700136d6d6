// The parts of the renderer that need no GL: primitive meshes, model files and the
// camera's conventions.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/model_asset.h"

namespace {

using namespace engine;

// Every triangle keeps cross(b - a, c - a) along its outward normals (the renderer's
// front-face setting depends on it), and the mesh fills the unit box.
TEST(Meshes, WindingFollowsNormalsAndShapesFillTheUnitBox) {
  struct Case {
    const char* name;
    MeshData mesh;
    float radius;
  } cases[] = {{"box", makeBox(), std::sqrt(0.75f)}, {"sphere", makeSphere(), 0.5f},
               {"cylinder", makeCylinder(), std::sqrt(0.5f)}, {"cone", makeCone(), std::sqrt(0.5f)},
               {"plane", makePlane(), std::sqrt(0.5f)}, {"capsule 1:3", makeCapsule(3.0f), 1.5f},
               {"tapered capsule", makeCapsule(3.0f, 20, 6, 0.6f), 1.5f}};
  for (auto& c : cases) {
    ASSERT_FALSE(c.mesh.indices.empty()) << c.name;
    ASSERT_EQ(c.mesh.indices.size() % 3, 0u) << c.name;
    EXPECT_NEAR(c.mesh.radius, c.radius, 1e-3f) << c.name;
    for (std::size_t i = 0; i < c.mesh.indices.size(); i += 3) {
      const auto& a = c.mesh.vertices[c.mesh.indices[i]];
      const auto& b = c.mesh.vertices[c.mesh.indices[i + 1]];
      const auto& d = c.mesh.vertices[c.mesh.indices[i + 2]];
      const Vec3 face = glm::cross(b.position - a.position, d.position - a.position);
      ASSERT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0) << c.name << " triangle " << i / 3;
      // Outward: from the centre (the plane's normal is +Y).
      const Vec3 mid = (a.position + b.position + d.position) / 3.0f;
      if (std::string(c.name) != "plane") {
        ASSERT_GT(glm::dot(face, mid), 0) << c.name << " triangle " << i / 3;
      }
    }
  }
}

TEST(Models, PartsAndFaultsNameTheFileAndKey) {
  ModelAsset m;
  std::vector<std::string> errors;
  ASSERT_TRUE(parseModel(R"({"parts": [
      {"shape": "box", "size": [1, 2, 3], "offset": [0, 1, 0], "colour": [1, 0, 0], "bone": "Hips/Spine"},
      {"shape": "capsule", "rotation": [0, 90, 0], "colour": [0, 0, 1, 0.5]}]})",
                         "content/models/a.model.json", m, errors))
      << (errors.empty() ? "" : errors[0]);
  ASSERT_EQ(m.parts.size(), 2u);
  EXPECT_EQ(m.parts[0].size, Vec3(1, 2, 3));
  EXPECT_EQ(m.parts[0].bone, "Hips/Spine");
  EXPECT_EQ(m.parts[1].shape, MeshShape::Capsule);
  EXPECT_FLOAT_EQ(m.parts[1].colour.a, 0.5f);
  // The offset moves the part; the rotation turns it (+Z becomes +X after 90 degrees of yaw).
  EXPECT_NEAR(glm::length(Vec3(m.parts[0].local[3]) - Vec3(0, 1, 0)), 0, 1e-5f);
  EXPECT_NEAR(glm::length(Vec3(m.parts[1].local * Vec4(0, 0, 1, 0)) - Vec3(1, 0, 0)), 0, 1e-5f);

  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
      {"{", "content/m.json: not valid JSON"},
      {R"({"pieces": []})", "content/m.json: /parts: expected a list of parts"},
      {R"({"parts": [{"shape": "sphre"}]})", "content/m.json: /parts/0/shape: \"sphre\" is not one of box, sphere"},
      {R"({"parts": [{"shape": "model"}]})", "/parts/0/shape: \"model\" is not one of"},
      {R"({"parts": [{"size": [1, 2]}]})", "content/m.json: /parts/0/size: expected [x, y, z] numbers, got [1,2]"},
      {R"({"parts": [{"shape": "box", "color": [1, 0, 0]}]})", "content/m.json: /parts/0/color: unknown key"},
      {R"({"parts": [{"shape": "box"}, {"offset": [0, 0, 0]}]})", "content/m.json: /parts/1: shape is missing"},
  };
  for (const auto& b : bad) {
    ModelAsset out;
    std::vector<std::string> errs;
    EXPECT_FALSE(parseModel(b.text, "content/m.json", out, errs)) << b.text;
    ASSERT_FALSE(errs.empty()) << b.text;
    EXPECT_NE(errs[0].find(b.message), std::string::npos) << errs[0];
  }
}

// A tapered limb: the lower end narrows to its share of the upper's width, both ends keep
// to the unit box, and the model part carries the taper (only on capsules) and the tint.
TEST(Models, TaperedCapsulesNarrowTheirLowerEnd) {
  const MeshData m = makeCapsule(3.0f, 20, 6, 0.6f);
  float widestLow = 0, widestHigh = 0, bottom = 0, top = 0;
  for (const auto& v : m.vertices) {
    const float w = std::hypot(v.position.x, v.position.z);
    (v.position.y < 0 ? widestLow : widestHigh) = std::max(v.position.y < 0 ? widestLow : widestHigh, w);
    bottom = std::min(bottom, v.position.y);
    top = std::max(top, v.position.y);
  }
  EXPECT_NEAR(widestHigh, 0.5f, 1e-3f);
  EXPECT_NEAR(widestLow, 0.5f * 0.6f, 1e-3f) << "the lower cap's rim";
  EXPECT_NEAR(bottom, -1.5f, 1e-3f);
  EXPECT_NEAR(top, 1.5f, 1e-3f);

  ModelAsset a;
  std::vector<std::string> errors;
  ASSERT_TRUE(parseModel(R"({"parts": [{"shape": "capsule", "size": [0.1, 0.3, 0.1], "taper": 0.7},
                                        {"shape": "sphere", "colour": [1, 1, 1], "tint": false}]})",
                         "m.json", a, errors));
  EXPECT_FLOAT_EQ(a.parts[0].taper, 0.7f);
  EXPECT_TRUE(a.parts[0].tint);
  EXPECT_FALSE(a.parts[1].tint);
  for (const char* bad : {R"({"parts": [{"shape": "box", "taper": 0.5}]})", R"({"parts": [{"shape": "capsule", "taper": 0.1}]})",
                          R"({"parts": [{"shape": "box", "tint": "no"}]})"}) {
    ModelAsset out;
    std::vector<std::string> errs;
    EXPECT_FALSE(parseModel(bad, "m.json", out, errs)) << bad;
    ASSERT_FALSE(errs.empty());
    EXPECT_NE(errs[0].find("/parts/0/t"), std::string::npos) << errs[0];
  }
}

// A third of a turn takes each primary to the next; a whole turn changes nothing.
TEST(Materials, HueShiftTurnsColoursAroundTheWheel) {
  const Color red{1, 0, 0, 0.5f};
  const Color third = shiftHue(red, 120);
  EXPECT_NEAR(third.r, 0, 1e-4f);
  EXPECT_NEAR(third.g, 1, 1e-4f);
  EXPECT_NEAR(third.b, 0, 1e-4f);
  EXPECT_EQ(third.a, 0.5f);
  const Color whole = shiftHue({0.2f, 0.6f, 0.9f, 1}, 360);
  EXPECT_NEAR(whole.r, 0.2f, 1e-4f);
  EXPECT_NEAR(whole.g, 0.6f, 1e-4f);
  EXPECT_NEAR(whole.b, 0.9f, 1e-4f);
  const Color grey = shiftHue({0.4f, 0.4f, 0.4f, 1}, 77);  // no hue to turn
  EXPECT_NEAR(grey.r, 0.4f, 1e-4f);
  EXPECT_NEAR(grey.b, 0.4f, 1e-4f);
}

// Left-handed like the transforms: looking down +Z, +X is on the right and +Y up.
TEST(CameraConventions, RightIsRightAndUpIsUp) {
  Log log;
  log.setEcho(false);
  Time time;
  World world(log, time);
  Camera& cam = world.create("Camera").addComponent<Camera>();
  world.runStarts();
  const Vec3 ahead = cam.worldToScreen({0, 0, 10});
  const Vec3 right = cam.worldToScreen({3, 0, 10});
  const Vec3 up = cam.worldToScreen({0, 3, 10});
  EXPECT_NEAR(ahead.x, 640, 0.5f);
  EXPECT_NEAR(ahead.y, 360, 0.5f);
  EXPECT_NEAR(ahead.z, 10, 1e-3f);
  EXPECT_GT(right.x, ahead.x);
  EXPECT_LT(up.y, ahead.y);  // screen rows count down
  EXPECT_LT(cam.worldToScreen({0, 0, -10}).z, 0) << "behind the camera";

  const Ray ray = cam.screenPointToRay({right.x, right.y});
  const Vec3 hit = ray.origin + ray.direction * ((10 - ray.origin.z) / ray.direction.z);
  EXPECT_NEAR(glm::length(hit - Vec3(3, 0, 10)), 0, 1e-3f);
}

}  // namespace
