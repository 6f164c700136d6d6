#pragma once
// An animation controller asset: parameters and layers of state machines, read from
// JSON under content/ (conventionally animation/<name>.controller.json):
//   {"parameters": [{"name": "roar", "type": "bool", "default": false},
//                   {"name": "Speed", "type": "float"}, {"name": "punch", "type": "trigger"}],
//    "layers": [{"name": "Base", "weight": 1, "bones": "all", "defaultState": "Idle",
//                "lookAt": {"body": ["Spine"], "head": "Head", "eyes": ["Eye.L", "Eye.R"]},
//                "states": [{"name": "Idle", "clip": "animation/idle.clip.json", "speed": 1},
//                           {"name": "Wait", "length": 0.5}],
//                "transitions": [{"from": "any", "to": "Punch", "duration": 0.1,
//                                 "conditions": [{"param": "punch"}]},
//                                {"from": "Punch", "to": "Idle", "exitTime": 0.9,
//                                 "conditions": [{"param": "Speed", "op": "less", "value": 0.1}]}]}]}
// A state without a clip (no "clip", or null) still has a "length" (default 1 s) so its
// normalized time runs; it leaves the bones to the layers below.
// Conditions: {"param", "op", "value"}; ops "true"/"false" (bool), "greater"/"less"
// (float, int), "equals"/"notEquals" (int), "set" (trigger, the default for one). A
// transition fires when all its conditions hold and, with "exitTime", once the state's
// normalized time has reached it (reached stays reached: it does not re-arm per loop);
// "duration" is the cross-fade in seconds; "toSelf" lets an any-state transition
// restart the state it leads to. A layer's "bones" limits which bones its clips write;
// "lookAt" names the bones its look-at pass turns.
// The controller is read-only once loaded and shared by every animator that uses it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/clip.h"

namespace engine {

enum class ParameterType { Bool, Float, Int, Trigger };
const char* parameterTypeName(ParameterType t);  // "bool", "float" … for messages

struct ParameterDef {
  std::string name;
  ParameterType type = ParameterType::Bool;
  bool boolDefault = false;  // bool and trigger
  float floatDefault = 0;
  std::int32_t intDefault = 0;
};

// How a condition tests its parameter. Bool: True/False. Float: Greater/Less. Int:
// Equals/NotEquals/Greater/Less. Trigger: Set (the default for triggers).
enum class ConditionOp { True, False, Greater, Less, Equals, NotEquals, Set };

struct Condition {
  int parameter = 0;  // index into ControllerAsset::parameters
  ConditionOp op = ConditionOp::Set;
  float value = 0;          // Greater/Less on floats
  std::int32_t intValue = 0;  // on ints
};

struct StateDef {
  std::string name;
  std::shared_ptr<const Clip> clip;  // may be null
  float speed = 1;    // 0 holds the state; never negative
  bool loop = false;  // the clip's own flag unless the state sets one
  float length = 1;   // seconds of one pass: the clip's length, or the state's "length"
  // Per clip track, the controller bone it drives (index into ControllerAsset::bones).
  std::vector<int> trackBones;
};

struct TransitionDef {
  int from = -1;  // a state index, or -1 for any state
  int to = 0;
  std::vector<Condition> conditions;  // all must hold
  std::optional<float> exitTime;      // normalized time the source must have reached
  float duration = 0;                 // seconds of cross-fade
  bool toSelf = false;                // an any-state transition may restart its own target
};

struct LookAtBones {
  std::vector<int> body;  // from the root outwards
  int head = -1;
  std::vector<int> eyes;
};

struct LayerDef {
  std::string name;
  float weight = 1;
  std::vector<bool> drives;  // per controller bone: whether this layer writes it
  std::optional<LookAtBones> lookAt;  // present: the layer runs the look-at pass
  int defaultState = 0;
  std::vector<StateDef> states;
  std::vector<TransitionDef> transitions;  // any-state ones are tried first, then in file order

  int findState(std::string_view n) const;
};

struct ControllerBone {
  std::string name;
  bool rotates = false;  // some clip keys its rotation, or the look-at turns it
  bool moves = false;    // some clip keys its position
};

struct ControllerAsset {
  std::string path;  // relative to content/
  std::vector<ParameterDef> parameters;
  std::vector<LayerDef> layers;
  std::vector<ControllerBone> bones;  // every bone a clip or the look-at names

  int findParameter(std::string_view n) const;
};

// Finds a clip by its path under content/, loading it at most once.
using ClipSource = std::function<std::shared_ptr<const Clip>(const std::string& relative, std::vector<std::string>& errors)>;

// Loads content/<relative> and the clips it names. Null, with every fault as
// "content/<file>: /json/path: what", when anything is wrong: a broken controller is
// refused whole.
std::shared_ptr<const ControllerAsset> loadController(const std::filesystem::path& contentRoot,
                                                      const std::string& relative, const ClipSource& clips,
                                                      std::vector<std::string>& errors);

}  // namespace engine
