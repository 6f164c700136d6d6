/*
 * Drives a rig from a controller asset: parameter calls write values_, and each step lets every
 * layer's state machine read them, blends the layers bottom to top and writes the result to the
 * bones. Loading is lazy and tried once, so calls that need the asset go through ready() and do
 * nothing without it. values_, layers_ and the bone arrays run parallel to the asset's parameters,
 * layers and bones, and one index serves both sides. Within a step the order is fixed: states
 * advance, the pose is written, then look-at turns bones on top of it.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/animation/animation_service.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/runtime/runtime.h"

namespace engine {

namespace {

bool isSwitch(ParameterType t) { return t == ParameterType::Bool || t == ParameterType::Trigger; }

// Depth-first, inactive objects included: a rig may hide parts and still animate them.
SceneObject* findBone(SceneObject& root, const std::string& name) {
  // A name with a slash is a path and goes to findChild; a plain name is searched at any depth.
  if (name.find('/') != std::string::npos) return root.findChild(name);
  // A child is tested before its own descendants, and the first match wins when names repeat. The
  // root itself is never tested.
  std::function<SceneObject*(SceneObject&)> walk = [&](SceneObject& o) -> SceneObject* {
    for (SceneObject* c : o.children()) {
      if (c->name() == name) return c;
      if (SceneObject* f = walk(*c)) return f;
    }
    return nullptr;
  };
  return walk(root);
}

}  // namespace

std::string Animator::who() const { return "Animator on '" + (attached() ? object().name() : std::string("?")) + "'"; }

// Parameters may be set before this animator's own start (another component's start can
// run first), so the controller loads at the first use of any kind.
void Animator::load() {
  // Leaving before loadTried_ is set keeps the load open, so a call made before the object is in a
  // world does not use up the single attempt.
  if (loadTried_ || !attached() || !object().world()) return;
  // From here on a failure is final: asset_ stays null and ready() answers false without loading
  // again.
  loadTried_ = true;
  if (!world().runtime()) return warnOnce("no runtime to load a controller from; it stays idle");
  auto* service = runtime().service<AnimationService>();
  if (!service) return warnOnce("the runtime has no AnimationService; it stays idle");
  if (controller.empty()) return warnOnce("no controller set; it stays idle");
  asset_ = service->controller(runtime().content().root(), controller.path, runtime().log());
  if (!asset_) return;
  values_.clear();
  for (auto& p : asset_->parameters) values_.push_back({p.boolDefault, p.floatDefault, p.intDefault});
  layers_.clear();
  for (auto& l : asset_->layers) {
    LayerRun run;
    // The default state may be negative; such a layer is neither stepped nor posed.
    run.state = l.defaultState;
    run.weight = l.weight;
    layers_.push_back(run);
  }
}

bool Animator::ready() {
  load();
  return asset_ != nullptr;
}

void Animator::bind() {
  // bound_ stays false while the asset is unavailable, and once set it keeps the rest pose from
  // being captured again from bones that are already animated.
  if (bound_ || !ready()) return;
  bound_ = true;
  const std::size_t n = asset_->bones.size();
  // Bones not found keep a null slot, so the indices still match asset_->bones.
  bones_.assign(n, nullptr);
  restRot_.assign(n, Quat(1, 0, 0, 0));
  restPos_.assign(n, Vec3(0));
  for (std::size_t b = 0; b < n; ++b) {
    const std::string& name = asset_->bones[b].name;
    SceneObject* o = findBone(object(), name);
    if (!o) {
      warnOnce("no bone '" + name + "' below it (named in content/" + asset_->path + ")");
      continue;
    }
    bones_[b] = o;
    // Whatever the bone holds now becomes its rest pose, so this must run before the first pose()
    // writes to it.
    restRot_[b] = o->transform().localRotation();
    restPos_[b] = o->transform().localPosition();
  }
}

void Animator::onStart() { bind(); }

void Animator::onEnable() {
  if (!world().runtime()) return;
  service_ = runtime().service<AnimationService>();
  if (service_) service_->add(*this);
}

void Animator::onDisable() {
  // service_ is null when there was no service to register with, or when the service was destroyed
  // first and cleared it.
  if (service_) service_->remove(*this);
  service_ = nullptr;
}

// --- parameters

const ParameterDef* Animator::param(std::string_view name, ParameterType want, const char* call) {
  // Shared gate of the setters and getters: null means the call has no effect or reads as false or
  // 0. The call name only serves the warning.
  if (!ready()) return nullptr;
  const int i = asset_->findParameter(name);
  if (i < 0) {
    warnOnce("no parameter '" + std::string(name) + "' in content/" + asset_->path);
    return nullptr;
  }
  const ParameterDef& p = asset_->parameters[i];
  if (p.type != want && !(isSwitch(p.type) && isSwitch(want))) {
    warnOnce(std::string(call) + " on " + parameterTypeName(p.type) + " parameter '" + std::string(name) + "' is ignored");
    return nullptr;
  }
  return &p;
}

Animator::Value& Animator::valueOf(const ParameterDef* p) {
  // The distance from the first parameter is the index, so p must point into asset_->parameters,
  // as the pointers from param() do.
  return values_[static_cast<std::size_t>(p - asset_->parameters.data())];
}

void Animator::setBool(std::string_view name, bool value) {
  if (auto* p = param(name, ParameterType::Bool, "setBool")) valueOf(p).b = value;
}
void Animator::setFloat(std::string_view name, float value) {
  if (auto* p = param(name, ParameterType::Float, "setFloat")) valueOf(p).f = value;
}
void Animator::setInt(std::string_view name, std::int32_t value) {
  if (auto* p = param(name, ParameterType::Int, "setInt")) valueOf(p).i = value;
}
void Animator::setTrigger(std::string_view name) {
  if (auto* p = param(name, ParameterType::Trigger, "setTrigger")) valueOf(p).b = true;
}
void Animator::resetTrigger(std::string_view name) {
  if (auto* p = param(name, ParameterType::Trigger, "resetTrigger")) valueOf(p).b = false;
}
bool Animator::getBool(std::string_view name) {
  auto* p = param(name, ParameterType::Bool, "getBool");
  return p && valueOf(p).b;
}
float Animator::getFloat(std::string_view name) {
  auto* p = param(name, ParameterType::Float, "getFloat");
  return p ? valueOf(p).f : 0.0f;
}
std::int32_t Animator::getInt(std::string_view name) {
  auto* p = param(name, ParameterType::Int, "getInt");
  return p ? valueOf(p).i : 0;
}
bool Animator::isTriggerSet(std::string_view name) {
  auto* p = param(name, ParameterType::Trigger, "isTriggerSet");
  return p && valueOf(p).b;
}
// Unlike the getters, this asks without logging a warning for an unknown name.
bool Animator::hasParameter(std::string_view name) { return ready() && asset_->findParameter(name) >= 0; }

// --- layers

int Animator::layerCount() { return ready() ? static_cast<int>(layers_.size()) : 0; }

int Animator::layerIndex(std::string_view name) {
  if (!ready()) return -1;
  for (std::size_t i = 0; i < asset_->layers.size(); ++i)
    if (asset_->layers[i].name == name) return static_cast<int>(i);
  return -1;
}

std::string_view Animator::currentStateName(int layer) {
  if (layer < 0 || layer >= layerCount()) return {};
  const int s = layers_[layer].state;
  return s < 0 ? std::string_view{} : std::string_view(asset_->layers[layer].states[s].name);
}

float Animator::normalizedTime(int layer) { return layer >= 0 && layer < layerCount() ? layers_[layer].time : 0.0f; }

bool Animator::isInTransition(int layer) { return layer >= 0 && layer < layerCount() && layers_[layer].fading(); }

bool Animator::hasState(int layer, std::string_view name) {
  return layer >= 0 && layer < layerCount() && asset_->layers[layer].findState(name) >= 0;
}

float Animator::layerWeight(int layer) { return layer >= 0 && layer < layerCount() ? layers_[layer].weight : 0.0f; }

void Animator::setLayerWeight(int layer, float weight) {
  if (layer >= 0 && layer < layerCount()) layers_[layer].weight = std::clamp(weight, 0.0f, 1.0f);
}

void Animator::setLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
  lookWeight_ = std::clamp(weight, 0.0f, 1.0f);
  lookBody_ = std::clamp(body, 0.0f, 1.0f);
  lookHead_ = std::clamp(head, 0.0f, 1.0f);
  lookEyes_ = std::clamp(eyes, 0.0f, 1.0f);
  lookClamp_ = std::clamp(clamp, 0.0f, 1.0f);
}

// --- evaluation

void Animator::step(float dt) {
  // A zero step (time scale 0) evaluates nothing: states, parameters and pose all hold.
  if (dt <= 0 || !ready()) return;
  // Returns at once when already bound; pose() needs the rest arrays it fills.
  bind();
  for (std::size_t i = 0; i < layers_.size(); ++i) stepLayer(asset_->layers[i], layers_[i], dt);
  pose();
  lookAtPass();
}

bool Animator::conditionsHold(const TransitionDef& t, const LayerRun& run) const {
  // Exit time is in passes and is a lower bound, not a moment: with 0.9 the test holds at 0.9 and
  // at every later time, including 2.3.
  if (t.exitTime && run.time < *t.exitTime) return false;
  for (const Condition& c : t.conditions) {
    const Value& v = values_[c.parameter];
    const bool isFloat = asset_->parameters[c.parameter].type == ParameterType::Float;
    bool ok = false;
    switch (c.op) {
      case ConditionOp::True: ok = v.b; break;
      case ConditionOp::False: ok = !v.b; break;
      case ConditionOp::Set: ok = v.b; break;
      case ConditionOp::Greater: ok = isFloat ? v.f > c.value : v.i > c.intValue; break;
      case ConditionOp::Less: ok = isFloat ? v.f < c.value : v.i < c.intValue; break;
      case ConditionOp::Equals: ok = v.i == c.intValue; break;
      case ConditionOp::NotEquals: ok = v.i != c.intValue; break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::stepLayer(const LayerDef& def, LayerRun& run, float dt) {
  if (run.state < 0) return;
  const StateDef& s = def.states[run.state];
  // Seconds become passes: 0.5 s at speed 1 in a state 2 s long adds 0.25.
  run.time += dt * s.speed / s.length;
  if (run.fading()) {
    const StateDef& f = def.states[run.from];
    run.fromTime += dt * f.speed / f.length;
    run.fadeElapsed += dt;
    // The small margin keeps rounding in the summed steps from stretching the fade by a frame.
    // Once the fade is over, transitions are tried in this same step.
    if (run.fadeElapsed + 1e-6f < run.fadeDuration) return;  // no transition interrupts a cross-fade
    run.from = -1;
  }
  // Order matters: the first transition that holds fires and ends the search, so at most one fires
  // per step.
  for (const TransitionDef& t : def.transitions) {
    // A negative from matches any current state, but re-entering the current state needs toSelf,
    // or a condition that stays true would restart it again and again.
    if (t.from >= 0 ? t.from != run.state : (t.to == run.state && !t.toSelf)) continue;
    if (!conditionsHold(t, run)) continue;
    // Triggers are cleared only after all conditions held, so a partly met transition does not use
    // them up. Layers step in order and share values_, so a later layer already sees the trigger
    // cleared.
    for (const Condition& c : t.conditions)
      if (c.op == ConditionOp::Set) values_[c.parameter].b = false;
    // The old state must be saved before it is overwritten below. With a duration of 0, from stays
    // -1 and the change is a hard cut.
    if (t.duration > 0) {
      run.from = run.state;
      run.fromTime = run.time;
      run.fadeElapsed = 0;
      run.fadeDuration = t.duration;
    }
    run.state = t.to;
    run.time = 0;
    return;
  }
}

void Animator::applyState(const StateDef& s, float time, std::vector<Quat>& rot, std::vector<Vec3>& pos,
                          const std::vector<bool>& drives) const {
  // A state without a clip leaves the arrays as passed in, so the layers below show through.
  if (!s.clip) return;
  const float t = s.clip->timeAt(time, s.loop);
  for (std::size_t i = 0; i < s.clip->tracks.size(); ++i) {
    const int b = s.trackBones[i];
    if (!drives[b]) continue;
    const BoneTrack& track = s.clip->tracks[i];
    if (!track.rotation.empty()) rot[b] = track.rotationAt(t);
    if (!track.position.empty()) pos[b] = track.positionAt(t);
  }
}

// Each layer overrides the ones below on the bones it drives, by its weight; bones that
// no state of a layer keys show the layers below (the rest pose at the bottom).
void Animator::pose() {
  rot_ = restRot_;
  pos_ = restPos_;
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    const LayerRun& run = layers_[i];
    const LayerDef& def = asset_->layers[i];
    // A layer at weight 0 is not posed, but its state machine still steps.
    if (run.state < 0 || run.weight <= 0) continue;
    // Starting from the result so far makes bones this layer does not key blend with themselves,
    // which leaves them unchanged.
    layerRot_ = rot_;
    layerPos_ = pos_;
    applyState(def.states[run.state], run.time, layerRot_, layerPos_, def.drives);
    if (run.fading()) {
      // The old state also starts from the layers below, so a bone keyed by only one of the two
      // states fades to or from them.
      fadeRot_ = rot_;
      fadePos_ = pos_;
      applyState(def.states[run.from], run.fromTime, fadeRot_, fadePos_, def.drives);
      // fadeDuration is above 0 here, as a fade only starts with a positive duration.
      const float t = std::clamp(run.fadeElapsed / run.fadeDuration, 0.0f, 1.0f);
      for (std::size_t b = 0; b < rot_.size(); ++b) {
        layerRot_[b] = glm::slerp(fadeRot_[b], layerRot_[b], t);
        layerPos_[b] = fadePos_[b] + (layerPos_[b] - fadePos_[b]) * t;
      }
    }
    for (std::size_t b = 0; b < rot_.size(); ++b) {
      rot_[b] = glm::slerp(rot_[b], layerRot_[b], run.weight);
      pos_[b] = pos_[b] + (layerPos_[b] - pos_[b]) * run.weight;
    }
  }
  for (std::size_t b = 0; b < bones_.size(); ++b) {
    SceneObject* o = bones_[b].get();
    // The bone was not found at bind.
    if (!o) continue;
    if (asset_->bones[b].rotates) o->transform().setLocalRotation(rot_[b]);
    if (asset_->bones[b].moves) o->transform().setLocalPosition(pos_[b]);
  }
}

// Approximate on purpose: each bone turns its +Z axis toward the target about the axis
// between them, limited by the clamp per bone. Body bones share the body weight (each
// turns the same share of what is left), then the head, then the eyes; no twist limits
// and no joint limits.
void Animator::lookAtPass() {
  for (std::size_t i = 0; i < asset_->layers.size(); ++i) {
    const auto& bones = asset_->layers[i].lookAt;
    if (!bones) continue;
    // The defaults also reset body, head, eyes and clamp; only the target position carries over
    // between calls.
    setLookAtWeight(0);
    // Gathered before any hook runs, so a hook that adds a component does not disturb the walk
    // over the list.
    std::vector<Component*> listeners;
    for (auto& c : object().components())
      if (c.get() != this && c->isLive() && c->started() && (c->type().hooks & hook::LookAt)) listeners.push_back(c.get());
    for (Component* c : listeners) c->onLookAt(static_cast<int>(i));
    if (lookWeight_ <= 0) continue;
    const float maxDegrees = 180.0f * (1.0f - lookClamp_);
    if (!bones->body.empty() && lookBody_ > 0) {
      // Equal shares of the remaining angle that add up to the wanted total: with two bones and a
      // combined weight of 0.75, each share is 1 - sqrt(0.25) = 0.5, so the first turns half and
      // the second half of the rest, 0.75 in all.
      const float share = 1.0f - std::pow(1.0f - lookWeight_ * lookBody_, 1.0f / static_cast<float>(bones->body.size()));
      for (int b : bones->body) turnToward(b, share, maxDegrees);
    }
    if (bones->head >= 0) turnToward(bones->head, lookWeight_ * lookHead_, maxDegrees);
    for (int b : bones->eyes) turnToward(b, lookWeight_ * lookEyes_, maxDegrees);
  }
}

void Animator::turnToward(int bone, float amount, float maxDegrees) {
  SceneObject* o = bones_[bone].get();
  if (!o || amount <= 0) return;
  Transform& t = o->transform();
  Vec3 to = lookAtPosition_ - t.position();
  // A target at the bone itself gives no direction to normalize.
  if (glm::length(to) < 1e-5f) return;
  to = glm::normalize(to);
  const Vec3 forward = t.forward();
  const float angle = std::acos(std::clamp(glm::dot(forward, to), -1.0f, 1.0f));
  if (angle < 1e-5f) return;
  Vec3 axis = glm::cross(forward, to);
  axis = glm::length(axis) < 1e-6f ? t.up() : glm::normalize(axis);  // straight behind: turn about up
  // The limit applies before the weight: at 120 degrees off, a limit of 90 and an amount of 0.5,
  // the bone turns 45.
  const float turn = std::min(angle, glm::radians(maxDegrees)) * amount;
  // The axis is in world space, so the turn is multiplied on the left of the world rotation.
  t.setRotation(glm::angleAxis(turn, axis) * t.rotation());
}

}  // namespace engine
