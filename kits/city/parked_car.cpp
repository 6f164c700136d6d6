/*
 * Knocks the wheels off a parked car and hands them over to physics. One lookup decides which
 * objects still count as wheels, and both the count and the detaching go through it, so the two
 * agree. Detaching makes each wheel a root object, gives it a collider and a body, then pushes it
 * away from the car.
 */
#include "kits/city/parked_car.h"

#include <glm/geometric.hpp>

#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace kits {

using engine::SceneObject;
using engine::Vec3;

namespace {

bool below(const SceneObject* o, const SceneObject* root) {
  // The walk starts at the parent, so `root` is not below itself, and a null object gives false.
  for (const SceneObject* p = o ? o->parent() : nullptr; p; p = p->parent())
    if (p == root) return true;
  return false;
}

}  // namespace

std::vector<SceneObject*> ParkedCar::wheelObjects() const {
  std::vector<SceneObject*> out;
  if (!wheels.empty()) {
    for (auto& w : wheels)
      if (SceneObject* o = w.get(); o && !o->destroyPending() && below(o, &object())) out.push_back(o);
    return out;
  }
  // Only direct children are searched here, while listed wheels may sit deeper.
  for (SceneObject* c : object().children())
    if (!c->destroyPending() && c->name().rfind("Wheel", 0) == 0) out.push_back(c);
  return out;
}

std::size_t ParkedCar::attachedWheels() const { return wheelObjects().size(); }

std::size_t ParkedCar::detachWheels(float impulse) {
  // Taken as a list before the loop, because unparenting a wheel changes the children the lookup
  // walks.
  const std::vector<SceneObject*> off = wheelObjects();
  const Vec3 centre = transform().position();
  const Vec3 up = transform().up();
  for (SceneObject* w : off) {
    w->setParent(nullptr, true);
    // A sphere rolls and tumbles well enough for a wheel, and a capsule this short is one.
    w->addComponent<engine::SphereCollider>().setRadius(wheelRadius);
    auto& body = w->addComponent<engine::RigidBody>();
    body.setMass(wheelMass);
    Vec3 out = w->transform().position() - centre;
    // Drops the part along the car's up axis, leaving a purely sideways direction.
    out -= up * glm::dot(out, up);
    const float len = glm::length(out);
    out = len > 1e-4f ? out / len : transform().right();
    // Half an up on a unit sideways vector launches at about 27 degrees; 60 N·s on 15 kg gives 4
    // m/s.
    body.addForce(glm::normalize(out + up * 0.5f) * impulse, engine::ForceMode::Impulse);
    // Spin about the axle, so the wheel rolls off rather than slides.
    body.addTorque(w->transform().up() * (impulse * 0.02f), engine::ForceMode::Impulse);
  }
  wheels.clear();
  return off.size();
}

}  // namespace kits
