#pragma once
// Grows its object from `startScale` to `endScale` over `duration` seconds of game time
// while the meshes below it fade from `startAlpha` to `endAlpha` (times their own
// alpha): shockwave rings, flashes, pulses. The growth eases out (fast, then settling)
// by `easeOut` (1: even). Once played through it holds the end, with the meshes switched
// off when they ended invisible; with `loop` it starts over. play() starts it again,
// for effects kept in a scene and set off later.
#include "engine/core/scene_object.h"

namespace kits {

class ExpandRing : public engine::Component {
 public:
  engine::Vec3 startScale{0.2f, 1, 0.2f};
  engine::Vec3 endScale{6, 1, 6};
  float duration = 0.6f;
  float startAlpha = 1;
  float endAlpha = 0;
  float easeOut = 2;
  bool loop = false;
  bool playOnStart = true;

  static void describe(engine::TypeBuilder<ExpandRing>& t) {
    t.field("startScale", &ExpandRing::startScale, {.min = 0, .max = 10000})
        .field("endScale", &ExpandRing::endScale, {.min = 0, .max = 10000})
        .field("duration", &ExpandRing::duration, {.min = 0, .max = 3600, .unit = "s"})
        .field("startAlpha", &ExpandRing::startAlpha, {.min = 0, .max = 1})
        .field("endAlpha", &ExpandRing::endAlpha, {.min = 0, .max = 1})
        .field("easeOut", &ExpandRing::easeOut, {.min = 0.01, .max = 100})
        .field("loop", &ExpandRing::loop)
        .field("playOnStart", &ExpandRing::playOnStart)
        .method("play", &ExpandRing::play);
  }

  void play();
  bool isPlaying() const { return playing_; }
  // 0..1 through the current run.
  float progress() const;

  void onStart() override;
  void onUpdate() override;

 private:
  void capture();
  void apply(float t);

  struct Faded {
    engine::Ref<engine::Component> renderer;
    float alpha;  // the mesh's own
  };
  std::vector<Faded> faded_;
  bool captured_ = false;
  bool playing_ = false;
  float elapsed_ = 0;
};

}  // namespace kits
