// Character joints as Bullet cone-twist constraints, and the projection Bullet lacks.
#include "engine/core/log.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace detail {

void PhysicsWorld::destroyJoint(JointState& j) {
  if (j.constraint) {
    dyn.removeConstraint(j.constraint.get());
    // The pair this joint kept apart was dropped; the broadphase finds it again only
    // for proxies it sees anew.
    if (j.b && !j.collideConnected) {
      if (j.a->inWorld) refreshProxy(j.a->rb.get());
      if (j.b->inWorld) refreshProxy(j.b->rb.get());
    }
  }
  j.constraint.reset();
  j.a = j.b = nullptr;
}

void PhysicsWorld::applyJointSettings(JointState& j) {
  CharacterJoint& c = *j.comp;
  btConeTwistConstraint& k = *j.constraint;
  const float s1 = glm::radians(c.swing1_), s2 = glm::radians(c.swing2_), tw = glm::radians(c.twist_);
  // Preprocessing has no Bullet switch. Its nearest notion is how hard the solver
  // works on the joint: on, hard limits and twice the world's iterations; off, limits
  // that give a little, which copes better with poses the limits cannot meet.
  if (c.preprocessing_) {
    k.setLimit(s1, s2, tw, 1.0f, 0.3f, 1.0f);
    k.setOverrideNumSolverIterations(20);
  } else {
    k.setLimit(s1, s2, tw, 0.8f, 0.2f, 0.8f);
    k.setOverrideNumSolverIterations(-1);
  }
}

void PhysicsWorld::updateJoints() {
  jointsStale = false;
  for (auto& jp : joints) {
    JointState& j = *jp;
    CharacterJoint& c = *j.comp;
    RigidBody* own = c.getComponent<RigidBody>();
    BodyState* a = own ? own->state_ : nullptr;
    RigidBody* other = c.connectedBody_.get();
    BodyState* b = other ? other->state_ : nullptr;
    bool want = a && a->inWorld && (!other || (b && b->inWorld)) && a != b && (a->dynamic || (b && b->dynamic));
    if (j.constraint && (!want || j.a != a || j.b != b)) {
      BodyState* was[2] = {j.a, j.b};
      destroyJoint(j);
      // Loose again: a sleeping limb can leave Bullet's world.
      for (BodyState* x : was)
        if (x && x->inWorld) place(*x);
    }
    if (!want || j.constraint) continue;
    // A joint needs both its bodies in Bullet's world.
    unpark(*a);
    if (b) unpark(*b);
    if (!c.captured_) c.captureRestPose();
    btTransform fa = toBt(c.framePosA_, c.frameRotA_);
    btTransform fb = toBt(c.framePosB_, c.frameRotB_);
    j.constraint = std::make_unique<btConeTwistConstraint>(*a->rb, b ? *b->rb : btTypedConstraint::getFixedBody(), fa, fb);
    applyJointSettings(j);
    // Collision between the connected bodies maps onto Bullet's own switch; the pair
    // already found is dropped, and the filter keeps it out from then on.
    const bool apart = b && !c.collision_;
    dyn.addConstraint(j.constraint.get(), apart);
    if (apart)
      broadphase.getOverlappingPairCache()->removeOverlappingPair(a->rb->getBroadphaseHandle(),
                                                                   b->rb->getBroadphaseHandle(), &dispatcher);
    j.a = a;
    j.b = b;
    j.collideConnected = c.collision_;
  }
}

// Bullet has no joint projection. After the step, a limb whose socket drifted
// further than the joint allows is moved back onto it, as projection would.
void PhysicsWorld::project() {
  for (auto& jp : joints) {
    JointState& j = *jp;
    if (!j.constraint || !j.comp->projection_ || !j.a->dynamic) continue;
    btTransform wa = j.a->rb->getWorldTransform() * j.constraint->getAFrame();
    btTransform wb = (j.b ? j.b->rb->getWorldTransform() : btTransform::getIdentity()) * j.constraint->getBFrame();
    btVector3 err = wb.getOrigin() - wa.getOrigin();
    const float d = j.comp->projectionDistance_;
    if (err.length2() > d * d) j.a->rb->translate(err);
  }
}

}  // namespace detail
}  // namespace engine
