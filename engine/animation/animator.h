#pragma once
// Runs an animation controller on a rig: the bones are descendants of this object found
// by name at start, and each frame the layers' state machines step and write the bones'
// local rotations and positions. Stepped by the AnimationService with game time, so a
// time scale of 0 holds every animator; a disabled animator is not evaluated and its
// bones keep their last pose.
//
// Each layer enters its default state (normalized time 0) when the animator starts; every
// step first advances the states, then tries the transitions. A zero step (time scale 0)
// evaluates nothing, so states, parameters and pose all hold.
//
// Per layer, after a transition fires, the current state is the state it leads to (its
// normalized time starts at 0 in the frame the transition fires) while the cross-fade
// from the previous one runs for the transition's duration. Normalized time is elapsed
// passes: 0 at the state's start, 1 after one pass, and it keeps growing past 1 whether
// or not the state loops (a state that does not loop holds its last pose), so checks like
// "has reached 0.45" work for both. Transitions are tried once per frame per layer, never
// during a cross-fade; a trigger is cleared by the transition it fires and stays set
// otherwise.
//
// Setting a trigger on a bool parameter sets it true, and setBool on a trigger sets or
// clears it: both are switches, the trigger one cleared by use. Unknown parameters and
// other type mismatches are logged once per name and ignored.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/controller.h"
#include "engine/core/component.h"

namespace engine {

class AnimationService;

class Animator : public Component {
 public:
  AssetRef controller;  // content path of a .controller.json, read at first use

  static void describe(TypeBuilder<Animator>& t) { t.field("controller", &Animator::controller); }

  // Parameters.
  void setBool(std::string_view name, bool value);
  void setFloat(std::string_view name, float value);
  void setInt(std::string_view name, std::int32_t value);
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool getBool(std::string_view name);
  float getFloat(std::string_view name);
  std::int32_t getInt(std::string_view name);
  bool isTriggerSet(std::string_view name);
  bool hasParameter(std::string_view name);

  // Layers, by index in the controller. Out-of-range layers read as empty / 0 / false.
  int layerCount();
  int layerIndex(std::string_view name);  // -1 when there is none
  std::string_view currentStateName(int layer);
  float normalizedTime(int layer);
  bool isInTransition(int layer);
  bool hasState(int layer, std::string_view name);
  float layerWeight(int layer);
  void setLayerWeight(int layer, float weight);  // clamped to 0..1

  // Look-at, set from onLookAt(layer) hooks of components on this object; they run each
  // frame after the state machines, once per layer that names look-at bones. The weights
  // go back to 0 before each call, so a behaviour that stops setting them (or is
  // disabled) lets the bones go back to the animated pose.
  void setLookAtPosition(const Vec3& worldPosition) { lookAtPosition_ = worldPosition; }
  // weight scales the rest; body, head and eyes: how far each group turns toward the
  // target; clamp: 0 lets a bone turn any amount, 1 not at all (0.5: at most 90 degrees).
  void setLookAtWeight(float weight, float body = 0, float head = 1, float eyes = 0, float clamp = 0.5f);

  // False while the controller is missing or broken (the animator then stays idle).
  bool ready();
  const ControllerAsset* asset() { return ready() ? asset_.get() : nullptr; }

  // One step of `dt` game seconds; the service calls it for every live animator.
  void step(float dt);

  void onStart() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class AnimationService;
  struct Value {
    bool b = false;
    float f = 0;
    std::int32_t i = 0;
  };
  struct LayerRun {
    int state = -1;
    float time = 0;  // normalized
    int from = -1;   // cross-fade source, while fading
    float fromTime = 0;
    float fadeElapsed = 0, fadeDuration = 0;
    float weight = 1;
    bool fading() const { return from >= 0; }
  };

  void load();
  const ParameterDef* param(std::string_view name, ParameterType want, const char* call);
  Value& valueOf(const ParameterDef* p);
  void bind();
  void stepLayer(const LayerDef& def, LayerRun& run, float dt);
  bool conditionsHold(const TransitionDef& t, const LayerRun& run) const;
  void pose();
  void applyState(const StateDef& s, float time, std::vector<Quat>& rot, std::vector<Vec3>& pos,
                  const std::vector<bool>& drives) const;
  void lookAtPass();
  void turnToward(int bone, float amount, float maxDegrees);
  std::string who() const;

  bool loadTried_ = false;
  bool bound_ = false;
  std::shared_ptr<const ControllerAsset> asset_;
  std::vector<Value> values_;
  std::vector<LayerRun> layers_;
  std::vector<Ref<SceneObject>> bones_;
  std::vector<Quat> restRot_, rot_, layerRot_, fadeRot_;
  std::vector<Vec3> restPos_, pos_, layerPos_, fadePos_;
  AnimationService* service_ = nullptr;  // where this animator is registered while live

  Vec3 lookAtPosition_{0, 0, 0};
  float lookWeight_ = 0, lookBody_ = 0, lookHead_ = 1, lookEyes_ = 0, lookClamp_ = 0.5f;
};

}  // namespace engine
