#pragma once
// An explosive prop (a parked car, a barrel): breaks apart when it hits or is hit hard
// enough. The lion's blast and particle hits call explode().
#include "engine/core/component.h"

namespace game {

class pickableObject : public engine::Component {
 public:
  bool exploded = false;

  static void describe(engine::TypeBuilder<pickableObject>& t) { t.field("exploded", &pickableObject::exploded); }

  void explode();
};

}  // namespace game
