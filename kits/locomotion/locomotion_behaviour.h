#pragma once
// Base of the behaviours a LocomotionManager drives. Each concrete behaviour type gets
// a code (stable, non-zero, from its type name) that identifies it to the manager: which
// behaviour is active, and who holds the temporary lock.
//
// The manager calls locomotionFixedStep / locomotionLateUpdate only on the behaviour it
// runs now: the active one, or every overriding one while any overrides. The component's
// own onUpdate still runs every frame, for input.
#include <cstdint>
#include <string_view>

#include "engine/core/scene_object.h"

namespace engine {
class Animator;
}

namespace kits {

class LocomotionManager;

class LocomotionBehaviour : public engine::Component {
 public:
  // The animation float every behaviour drives.
  static constexpr std::string_view kSpeedParam = "Speed";

  // Every behaviour needs a LocomotionManager on its object (declared, checked at load).
  static void describe(engine::TypeBuilder<LocomotionBehaviour>& t);

  // The manager on this object (null only on an object built in code without one).
  LocomotionManager* manager() const { return manager_.get(); }
  // This behaviour type's code (never 0).
  std::int32_t code() const { return code_; }
  // Whether this behaviour lets the hero sprint now; the manager asks every behaviour.
  bool allowsSprint() const { return allowSprint_; }
  void setAllowsSprint(bool on) { allowSprint_ = on; }

  // Called by the manager while it runs this behaviour.
  virtual void locomotionFixedStep() {}
  virtual void locomotionLateUpdate() {}
  // This behaviour was active and an override started; it gets no hooks until it ends.
  virtual void onOverridden() {}
  // The override that held this behaviour back has ended.
  virtual void onOverrideEnded() {}
  // The manager made this behaviour the active one, or stopped running it.
  virtual void onActivated() {}
  virtual void onDeactivated() {}

  // The code every behaviour of type `cppName` gets.
  static std::int32_t codeFor(std::string_view cppName);

  void onCreate() override;
  void onDestroy() override;

 protected:
  // Shortcuts through the manager; null when it is missing.
  engine::Animator* animator() const;
  // Sets a float on the animator if there is one.
  void setAnimFloat(std::string_view name, float v) const;
  // Sets a bool only if the controller has it (optional parameters like "Grounded").
  void setOptionalAnimBool(std::string_view name, bool v) const;
  // Whether the manager runs this behaviour's hooks now.
  bool running() const;

 private:
  engine::Ref<LocomotionManager> manager_;
  std::int32_t code_ = 0;
  bool allowSprint_ = true;
};

}  // namespace kits
