#include "game/game_services.h"

#include <memory>

#include "engine/runtime/runtime.h"
#include "engine/settings/settings.h"
#include "engine/web/web_client.h"
#include "game/flow/level_checks.h"
#include "game/menus/hero_manager.h"
#include "game/menus/options_menu.h"
#include "kits/ads/house_ads.h"

namespace game {

void addGameServices(engine::Runtime& runtime) {
  // The settings the game reads; --validate reports any other key of the content file.
  for (const char* key : {"privacyPolicyUrl", "developerPageUrl", "storePageUrl", "storeBaseUrl", "appDetailsUrl",
                          "appDetails.caFile", "packageId", "ads.appKey", "ads.interstitialId", "ads.rewardedId",
                          "ads.rewardedInterstitialId", "ads.bannerId", "ads.mrecId", "ads.appOpenId",
                          "options.musicVolume", "options.effectsVolume", "options.shadows", "options.drawDistance",
                          "options.particles", "options.frameCap", "options.renderScale", "options.look",
                          "options.touchControls"})
    runtime.settings().declare(key);
  runtime.settings().declare("ads.enabled", engine::SettingKind::Boolean);
  // A level scene whose records, enemy groups and start points disagree is refused.
  addLevelChecks(runtime.content());
  // The app-details check asks its service over HTTPS.
  runtime.addService(std::make_unique<engine::WebClient>());
  // The player's options, read back from the user's config file.
  runtime.addService(std::make_unique<OptionsService>(runtime));
  // Our own ads promote our own heroes and levels.
  if (auto* ads = runtime.service<kits::ads::HouseAds>())
    ads->setCreatives({
        {"Skyforge", "Meet Skyforge", "Fly over the rooftops and strike from above. In the hero shop for 1500 coins."},
        {"Tessa Vale", "Tessa Vale joins the fight", "Quick feet, quicker fists. Yours for 500 coins."},
        {"Nightreed", "Nightreed waits in the shadows", "The silent hero, for 3000 coins. Save up!"},
        {"", "The Iron Captain is coming", "Reach level 4 and bring him down before the clock runs out."},
        {"", "The Last Stand", "Eight levels, one city, one Warlord. Can you win them all?"},
    });
  // A hero ad's id is the hero's saved name: one the player owns is not offered again.
  if (auto* ads = runtime.service<kits::ads::HouseAds>())
    ads->setSkip([&runtime](const std::string& hero) { return heroManager::ownedIn(runtime.prefs(), hero); });
}

}  // namespace game
