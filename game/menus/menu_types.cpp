/*
 * Ties the component classes of the menus to the string names scenes use for them. A renamed
 * string no longer matches scenes that carry the old one, and a new menu component needs its line
 * here.
 */
#include "game/menus/menu_types.h"

#include "engine/scene/registry.h"
#include "game/menus/APIScripts/gui_data_viewer.h"
#include "game/menus/ad_manager.h"
#include "game/menus/audio_player.h"
#include "game/menus/hero_manager.h"
#include "game/menus/options_menu.h"
#include "game/menus/turntable.h"
#include "game/menus/ui_manager.h"

namespace game {

void registerMenuTypes(engine::Registry& r) {
  r.add<heroManager>("heroManager");
  r.add<GUIDataViewer>("GUIDataViewer");
  r.add<AdManager>("AdManager");
  r.add<uiManager>("uiManager");
  r.add<audioPlayer>("audioPlayer");
  r.add<turntable>("turntable");
  r.add<optionsMenu>("optionsMenu");
}

}  // namespace game
