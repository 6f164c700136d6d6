#include "game/menus/APIScripts/gui_data_viewer.h"

#include <iomanip>
#include <sstream>

#include "engine/runtime/runtime.h"
#include "game/common/device_calls.h"
#include "game/menus/APIScripts/api_helper.h"

namespace game {

namespace {

// Shortest decimal text that reads back as the same float ("1.2", not "1.20000005").
std::string decimal(float v) {
  std::ostringstream s;
  s << std::setprecision(9) << v;
  // Tries one digit more each time: 1.2 gives "1", which reads back differently, then "1.2", which
  // matches. A value that never equals itself, such as NaN, falls through to the nine-digit text.
  for (int digits = 1; digits <= 9; ++digits) {
    std::ostringstream t;
    t << std::setprecision(digits) << v;
    if (std::stof(t.str()) == v) return t.str();
  }
  return s.str();
}

}  // namespace

void GUIDataViewer::onStart() { startSequence("checkForUpdate", checkForUpdate()); }

// Labels are optional; an unset one is skipped.
void GUIDataViewer::show(engine::Ref<engine::Text>& label, const std::string& text) {
  if (label) label->text = text;
}

bool GUIDataViewer::received(const ApiHelper::Fetch& fetch) {
  if (fetch.failed) return false;  // the fetch has logged why
  if (!fetch.details) {
    show(AppDetailsValues, "No Data found...");
    return false;
  }
  return true;
}

engine::Sequence GUIDataViewer::checkForUpdate() {
  co_await engine::wait(0.2f);
  ApiHelper::Fetch fetch;
  co_await ApiHelper::GetAppDetails(runtime(), fetch);
  if (!received(fetch)) co_return;
  show(AppDetailsValues, decimal(fetch.details->AppVersion));
  const auto newer = ApiHelper::publishedIsNewer(runtime().app().version, *fetch.details);
  if (!newer) co_return;  // this build's version is not a plain number: never offer
  if (*newer) {
    if (UpdatePanel) UpdatePanel->setActive(true);
  } else {
    show(Result, "Your app is no Need to Update..");
  }
}

engine::Sequence GUIDataViewer::GetData() {
  show(Result, "Asking for the latest data…");
  ApiHelper::Fetch fetch;
  co_await ApiHelper::GetAppDetails(runtime(), fetch);
  // Asked for by the player, so a failure is told on the panel, not only in the log.
  show(Result, fetch.failed ? ApiHelper::failureText(fetch) : std::string());
  if (!received(fetch)) co_return;
  const AppDetails& d = *fetch.details;
  show(AppDetailsValues, "AppId: " + std::to_string(d.AppId) + "\nApp Name: " + d.AppName + "\nApp Package: " +
                             d.AppPackage + "\nApp Version: " + decimal(d.AppVersion) + "\n ");
}

void GUIDataViewer::UpdateNow() {
  openLink(*this, storeDetailsLink(*this));
}

// Declining the update quits the app.
void GUIDataViewer::NoUpdate() { quitApp(*this); }

}  // namespace game
