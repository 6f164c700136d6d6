#pragma once
// Draws the house ads on top of everything: the banner, the medium rectangle and the
// full-screen ad with its countdown. Lives on an object the house-ads SDK keeps across
// scene loads.
#include "engine/core/component.h"

namespace kits::ads {

class HouseAdsView : public engine::Component {
 public:
  void onInterface() override;
};

}  // namespace kits::ads
