#include "game/game_services.h"

#include <memory>

#include "engine/runtime/runtime.h"
#include "engine/settings/settings.h"
#include "engine/web/web_client.h"
#include "game/flow/level_checks.h"
#include "game/menus/hero_manager.h"
#include "game/menus/options_menu.h"
#include "game/records/game_records.h"
#include "kits/ads/house_ads.h"

namespace game {

namespace {

// Each hero's and level's own ad, in roster and level order; a hero ad's id is the hero's
// saved name, so one the player owns is passed over.
std::vector<kits::ads::HouseAds::Creative> houseAdCreatives(const GameRecords& records) {
  std::vector<kits::ads::HouseAds::Creative> out;
  for (const HeroRecord& h : records.heroes())
    if (h.ad) out.push_back({h.name, h.ad->title, filledIn(h.ad->text, {{"price", std::to_string(h.price)}})});
  const std::string levels = std::to_string(records.levels().size());
  for (std::size_t i = 0; i < records.levels().size(); ++i)
    if (const auto& ad = records.levels()[i].ad)
      out.push_back({"", ad->title, filledIn(ad->text, {{"number", std::to_string(i + 1)}, {"levels", levels}})});
  return out;
}

}  // namespace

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
  // The level and hero records. --validate reports their faults and any scene that no
  // longer says what they say; a level scene whose records, enemy groups and start points
  // disagree with each other is refused at load.
  auto records = std::make_shared<const GameRecords>(runtime.content());
  runtime.addService(std::make_unique<RecordsService>(records));
  runtime.content().addFileCheck(GameRecords::kLevelsFile, [records](const std::string&, std::vector<std::string>& errors) {
    errors.insert(errors.end(), records->levelFaults().begin(), records->levelFaults().end());
  });
  runtime.content().addFileCheck(GameRecords::kHeroesFile, [records](const std::string&, std::vector<std::string>& errors) {
    errors.insert(errors.end(), records->heroFaults().begin(), records->heroFaults().end());
  });
  addLevelChecks(runtime.content(), records);
  // The app-details check asks its service over HTTPS.
  runtime.addService(std::make_unique<engine::WebClient>());
  // The player's options, read back from the user's config file.
  runtime.addService(std::make_unique<OptionsService>(runtime));
  // Our own ads promote our own heroes and levels, as their records say.
  if (auto* ads = runtime.service<kits::ads::HouseAds>()) ads->setCreatives(houseAdCreatives(*records));
  // A hero ad's id is the hero's saved name: one the player owns is not offered again.
  if (auto* ads = runtime.service<kits::ads::HouseAds>())
    ads->setSkip([&runtime](const std::string& hero) { return heroManager::ownedIn(runtime.prefs(), hero); });
}

}  // namespace game
