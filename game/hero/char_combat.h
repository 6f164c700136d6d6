#pragma once
// The hero's attacks: punch, jump attack, fire-breathing roar and the lion.
// On the placed hero's object (only the placed hero is active), or found by type.
#include "engine/animation/animator.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace game {

class charCombat : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> winEffect;  // shown by the level's win sequence
  engine::Ref<engine::Animator> anim;

  static void describe(engine::TypeBuilder<charCombat>& t) {
    t.field("winEffect", &charCombat::winEffect).field("anim", &charCombat::anim);
  }
};

}  // namespace game
