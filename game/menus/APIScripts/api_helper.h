#pragma once
// Asks the app-details service for this app's record: an HTTPS GET of the service's root
// with the query key `package`. The request runs off the main thread; the caller's timed
// sequence waits for it:
//
//   ApiHelper::Fetch fetch;
//   co_await ApiHelper::GetAppDetails(runtime(), fetch);
//   if (fetch.failed) co_return;        // logged already
//   if (!fetch.details) ...             // the service knows no such app ("null")
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/sequence.h"
#include "game/menus/APIScripts/app_details.h"

namespace engine {
class Runtime;
}

namespace game {

class ApiHelper {
 public:
  struct Fetch {
    enum class Fault { none, noConnection, badStatus, badReply };
    bool failed = false;  // no usable reply: the check ends, nothing changes
    Fault fault = Fault::none;
    std::string error;    // why it failed, as logged
    std::optional<AppDetails> details;
  };

  // A failed fetch in words for a player: what kind of fault, then the detail.
  static std::string failureText(const Fetch& fetch);

  // Done when the reply (or the failure) is in `out`. `out` must outlive the wait.
  static engine::WaitUntil GetAppDetails(engine::Runtime& runtime, Fetch& out);

  // The reply body as the service sends it: "null", or a JSON object. Empty `error` on
  // success; otherwise the fault, and the fetch failed.
  static std::optional<AppDetails> parse(std::string_view body, std::string& error);
  // Whether the published version is above the installed one, both as 32-bit floats: an
  // older published record (a rollback, a stale server) must not push the player to
  // "update" backwards. None when the installed version text is not one plain decimal
  // number ("1.0.1").
  static std::optional<bool> publishedIsNewer(std::string_view installed, const AppDetails& published);
};

}  // namespace game
