#pragma once
// Lets a player try several heroes in one scene: one of them at a time takes the input
// and the orbit camera, the others stand. A key (Tab by default) or a named button
// moves on to the next hero.
//
// A hero's input is whichever of its components have a type named in `inputTypes`
// (registered names, so controller kinds this kit does not know work too); they are
// enabled on the hero in charge and disabled on the others. The hero in charge also
// carries `activeTag`, so whatever looks for the player by tag finds it, and becomes what
// the `followers` follow: every object-reference field named in `followFields` on their
// components (an orbit camera's "target", a minimap's "player") is pointed at it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"

namespace kits {

class SandboxHeroSwitch : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> heroes;
  std::vector<engine::Ref<engine::SceneObject>> followers;  // empty: the object tagged "MainCamera"
  std::vector<std::string> followFields{"target", "player"};
  std::int32_t switchKey = 9;               // engine key code; Tab
  std::string switchButton;                 // a named button as well (pads, touch); empty: none
  std::int32_t activeHero = 0;              // index into heroes
  std::vector<std::string> inputTypes{"CharacterPlayerInput", "LocomotionManager", "GroundBehaviour",
                                      "FlightBehaviour"};
  engine::Tag activeTag = "Player";
  bool showHint = true;                     // a line in the corner naming the hero and the key

  static void describe(engine::TypeBuilder<SandboxHeroSwitch>& t);

  // Hands input and camera to heroes[index % count].
  void select(int index);
  void next() { select(activeHero + 1); }
  engine::SceneObject* current() const;

  void onStart() override;
  void onUpdate() override;
  void onInterface() override;

 private:
  void apply();
  bool isInput(const engine::Component& c) const;
  // Points the follow fields of `o`'s components at `hero`; false when it has none.
  bool follow(engine::SceneObject& o, engine::SceneObject* hero) const;

};

}  // namespace kits
