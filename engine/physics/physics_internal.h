#pragma once
// Private to engine/physics: the Bullet side of the service. Bullet stays out of
// the public headers so the rest of the game compiles without it.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/types.h"
#include "engine/physics/collision.h"
#include "engine/physics/trigger_overlap.h"

namespace engine {

class CharacterJoint;
class Collider;
class Log;
class RigidBody;
class Runtime;
class SceneObject;
class World;

namespace detail {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toGlm(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }

inline bool inMask(std::uint32_t mask, int layer) { return layer >= 0 && layer < 32 && ((mask >> layer) & 1u); }
inline Vec3 worldScale(const glm::mat4& m) {
  return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}
// Whether a shape built at scale `built` still fits: a turning object's matrix gives its
// scale back a rounding off (0.99999994 for 1), and rebuilding the shape for that would
// drop and remake all its pairs every time it turns.
inline bool sameScale(const Vec3& a, const Vec3& built) {
  const Vec3 d = glm::abs(a - built);
  const Vec3 tol = glm::max(glm::abs(built), Vec3(1e-3f)) * 1e-5f;
  return d.x <= tol.x && d.y <= tol.y && d.z <= tol.z;
}
// Where a collider's shape sits in the world: its object's pose, moved by `center`.
btTransform colliderPose(const Collider& c);

struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  // Triangle meshes only: the arrays Bullet reads from.
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::vector<btScalar> vertices;
  std::vector<int> indices;
};

struct BodyState;

// What the pair filter needs of a Bullet object; both kinds of state start with it.
struct FilterInfo {
  BodyState* body = nullptr;  // the body the object is or follows
  int layer = 0;
  bool trigger = false;
  bool dynamic = false;
};

enum : int { kBodyTag = 1, kColliderTag = 2 };

struct ColliderState : FilterInfo {
  Collider* comp = nullptr;
  std::uint64_t regId = 0;
  BuiltShape shape;
  Vec3 builtScale{0.0f};
  bool shapeStale = true;
  bool refused = false;   // a static-only shape under a body
  // Standalone: static, following its object, or a trigger following its body.
  std::unique_ptr<btCollisionObject> object;
  bool inWorld = false;
  glm::mat4 synced{0.0f};  // the object's world matrix last pushed
  std::size_t slot = 0;
  std::ptrdiff_t dirtySlot = -1;
};

struct BodyState : FilterInfo {
  RigidBody* comp = nullptr;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderState*> solids;    // in the body's shape, by creation order
  std::vector<ColliderState*> triggers;  // following the body
  bool inWorld = false;
  // In the simulation but out of Bullet's world: kinematic with every collider off (a
  // sleeping ragdoll's limb), so there is nothing to test it against, or waiting for its
  // shape to be rebuilt. A parked kinematic body's velocity is still derived from its
  // moves each step.
  bool parked = false;
  bool wasActive = true;
  Vec3 lastPos{0.0f};
  Quat lastRot{1, 0, 0, 0};
  btVector3 preVelocity{0, 0, 0};
  float mass = 1;  // last mass given to Bullet
  int depth = 0;
  std::uint64_t seq = 0;
  std::size_t slot = 0;
  std::ptrdiff_t dirtySlot = -1;
};

struct JointState {
  CharacterJoint* comp = nullptr;
  std::unique_ptr<btConeTwistConstraint> constraint;
  BodyState* a = nullptr;
  BodyState* b = nullptr;
  bool collideConnected = false;
};

struct PairFilter : btOverlapFilterCallback {
  const std::array<std::uint32_t, 32>* matrix = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct PhysicsWorld {
  explicit PhysicsWorld(Runtime& rt);
  ~PhysicsWorld();

  // Component side.
  void addBody(RigidBody& c);
  void removeBody(RigidBody& c);
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void markDirty(ColliderState& s);
  void addJoint(CharacterJoint& c);
  void removeJoint(CharacterJoint& c);
  void setKinematic(BodyState& b);
  void bodyFieldsChanged(BodyState& b);
  void applyBodySettings(BodyState& b);
  void teleport(BodyState& b);  // to the transform's pose
  // Into Bullet's world, or parked out of it, as the body's state now calls for.
  void place(BodyState& b);
  void unpark(BodyState& b);
  btVector3 inertiaOf(BodyState& b) const;

  // Builds everything pending; safe at any time outside the step.
  void flush();
  void step(float dt);
  ColliderState* resolve(const btCollisionObject* o, int childIndex) const;

  Log& log;
  World& world;
  std::array<std::uint32_t, 32> matrix{};  // bit b of [a]: layers a and b collide
  btDefaultCollisionConfiguration config;
  TriggerAlgorithms triggerAlgorithms{config};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dyn{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  Vec3 gravity{0, -9.81f, 0};
  bool hitTriggers = true;
  bool stepping = false;

  std::vector<std::unique_ptr<BodyState>> bodies;
  std::vector<std::unique_ptr<ColliderState>> colliders;
  std::vector<std::unique_ptr<JointState>> joints;
  std::vector<ColliderState*> dirtyColliders;
  std::vector<BodyState*> dirtyBodies;  // shape to rebuild
  std::vector<BodyState*> writeOrder;   // parents before children
  bool writeOrderStale = false;
  bool jointsStale = false;
  std::uint64_t nextRegId = 1;
  std::uint64_t nextBodySeq = 1;

  // Contacts of the last step, sorted by collider registration ids.
  struct Contact {
    std::uint64_t lo = 0, hi = 0;
    Collider* clo = nullptr;
    Collider* chi = nullptr;
    const btPersistentManifold* manifold = nullptr;
    bool loIsBody0 = true;
    bool trigger = false;
  };
  std::vector<Contact> current, previous;
  std::vector<std::uint64_t> removedIds;  // colliders gone since the last diff: no exit for them

  enum class EventKind { CollisionEnter, CollisionExit, TriggerEnter, TriggerExit };
  struct Event {
    EventKind kind;
    Collider* self[2];
    SceneObject* bodyObject[2];  // the object carrying each side's body, or null
    Collision info[2];           // as seen from each side
  };
  std::vector<Event> events;

  void buildBody(BodyState& b);
  void rebuildBodyShape(BodyState& b);
  void resolveCollider(ColliderState& s);
  void detachCollider(ColliderState& s);
  void placeStandalone(ColliderState& s);
  void refreshProxy(btCollisionObject* o);
  void markBodyDirty(BodyState& b);
  void updateJoints();
  void destroyJoint(JointState& j);
  void applyJointSettings(JointState& j);
  void applyMotion(BodyState& b);
  void pushIn();
  void writeBack();
  void project();
  void gatherContacts();
  void fillCollision(Collision& c, const Contact& e, bool forLo) const;
  void dispatchEvents();
};

// Triangle helpers for collectStaticGeometry (static_geometry.cpp).
void appendBox(const glm::mat4& m, const Vec3& half, std::vector<float>& v, std::vector<int>& t);
void appendSphere(const Vec3& c, float r, std::vector<float>& v, std::vector<int>& t);
void appendCapsule(const Vec3& a, const Vec3& b, float r, std::vector<float>& v, std::vector<int>& t);
// A closed box around the origin, faces outward.
void boxTriangles(const Vec3& half, std::vector<Vec3>& v, std::vector<int>& t);

}  // namespace detail
}  // namespace engine
