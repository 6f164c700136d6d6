/*
 * Links one behaviour to the LocomotionManager on its object: it derives its type code, registers
 * on creation, unregisters on destruction, and reaches the animator only through the manager.
 */
#include "kits/locomotion/locomotion_behaviour.h"

#include "engine/animation/animator.h"
#include "kits/locomotion/locomotion_manager.h"

namespace kits {

std::int32_t LocomotionBehaviour::codeFor(std::string_view cppName) {
  // FNV-1a, kept positive and non-zero: 0 means "nobody" to the lock.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : cppName) {
    h ^= c;
    h *= 16777619u;
  }
  // Clearing the top bit can also turn a hash of 0x80000000 into 0, which the next line maps to 1.
  const auto code = static_cast<std::int32_t>(h & 0x7fffffffu);
  return code == 0 ? 1 : code;
}

void LocomotionBehaviour::describe(engine::TypeBuilder<LocomotionBehaviour>& t) { t.needs<LocomotionManager>(); }

void LocomotionBehaviour::onCreate() {
  // Set before registering, so the manager's list does not receive a behaviour whose code is still
  // 0.
  code_ = codeFor(type().cppName);
  manager_ = getComponent<LocomotionManager>();
  if (manager_) manager_->registerBehaviour(*this);
}

void LocomotionBehaviour::onDestroy() {
  if (auto* m = manager_.get()) m->unregisterBehaviour(*this);
}

engine::Animator* LocomotionBehaviour::animator() const {
  auto* m = manager_.get();
  return m ? m->animator() : nullptr;
}

void LocomotionBehaviour::setAnimFloat(std::string_view name, float v) const {
  if (auto* a = animator()) a->setFloat(name, v);
}

void LocomotionBehaviour::setOptionalAnimBool(std::string_view name, bool v) const {
  if (auto* a = animator(); a && a->hasParameter(name)) a->setBool(name, v);
}

bool LocomotionBehaviour::running() const {
  auto* m = manager_.get();
  if (!m || !isLive()) return false;
  // During an override isActive stays true for the behaviour held back, so the override set has to
  // decide first.
  return m->isOverridden() ? m->isOverriding(*this) : m->isActive(code_);
}

}  // namespace kits
