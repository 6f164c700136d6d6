#pragma once
// The level's word on the controls, built from the moves the placed hero has: the
// keyboard hint bar, the help text and the touch buttons offered. A move names the
// component type a hero must carry to have it ("" for every hero), so aiming is offered
// only to heroes with an aim behaviour and flight only to those that fly. In touch mode
// the hint bar is hidden: the buttons say it themselves. While a gamepad was the last
// device used, the bar and the help name the pad's buttons instead of the keys.
//
// Sits under the level's player controls, so it goes away with them under dialogues.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/ui/text.h"

namespace game {

class heroManager;

class controlsHint : public engine::Component {
 public:
  struct move {
    std::string needs;               // component type on the hero's root; "": every hero
    std::string hint;                // its words in the hint bar ("": none)
    std::string help;                // its words in the help text ("": none)
    std::vector<std::string> touch;  // touch buttons it offers (ids in content/input.json)
    std::string padHint, padHelp;    // the same on a gamepad ("": none)

    static void describe(engine::TypeBuilder<move>& t) {
      t.field("needs", &move::needs)
          .field("hint", &move::hint)
          .field("help", &move::help)
          .field("touch", &move::touch)
          .field("padHint", &move::padHint)
          .field("padHelp", &move::padHelp);
    }
  };

  std::vector<move> moves;
  engine::Ref<engine::Text> hintText;
  engine::Ref<engine::SceneObject> hintBar;  // hidden in touch mode
  engine::Ref<engine::Text> helpText;
  std::string helpBefore, helpAfter;  // around the moves' help
  std::string padHelpBefore;          // helpBefore on a gamepad ("": helpBefore)
  std::string hintSeparator = "   ", helpSeparator = "  ";

  static void describe(engine::TypeBuilder<controlsHint>& t) {
    t.field("moves", &controlsHint::moves)
        .field("hintText", &controlsHint::hintText)
        .field("hintBar", &controlsHint::hintBar)
        .field("helpText", &controlsHint::helpText)
        .field("helpBefore", &controlsHint::helpBefore)
        .field("helpAfter", &controlsHint::helpAfter)
        .field("padHelpBefore", &controlsHint::padHelpBefore)
        .field("hintSeparator", &controlsHint::hintSeparator)
        .field("helpSeparator", &controlsHint::helpSeparator);
  }

  // Whether the hero has the move.
  bool has(const engine::SceneObject& hero, const move& m) const;

  void onEnable() override { dirty_ = true; }
  void onDisable() override;
  void onUpdate() override;

 private:
  void apply(engine::SceneObject* hero);

  engine::Ref<heroManager> roster_;
  engine::Ref<engine::SceneObject> hero_;
  bool dirty_ = true;
  bool pad_ = false;  // the words are the gamepad's
  std::vector<std::string> unknown_;  // type names already reported
};

}  // namespace game
