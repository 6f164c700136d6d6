#pragma once
// The damage contract: what every health component offers whatever hurts it. A blow finds
// it on the struck object and needs to know only whose side the object is on (a hero's
// blast spares the hero, a soldier's gun hurts only the hero).
#include "engine/core/types.h"

namespace engine {
class SceneObject;
}

namespace game {

class Damageable {
 public:
  enum class Side { hero, npc };

  virtual ~Damageable() = default;
  virtual Side side() const = 0;
  // `from`: where the blow came from (world), so the hurt hero's screen edge on that side
  // can flash; null for a blow with no source of its own.
  virtual void takeDamage(float amount, const engine::Vec3* from = nullptr) = 0;
  virtual bool isDead() const = 0;
};

// The health on `o` when it is on `side`, else null.
Damageable* healthOf(const engine::SceneObject& o, Damageable::Side side);

}  // namespace game
