/*
 * Fetches the app's published record and judges whether it is newer than the installed version.
 * GetAppDetails starts the request and returns a wait whose condition, once the reply is in,
 * parses it and fills the caller's Fetch. An empty details without failed is a valid answer, so
 * callers test failed first. The text for players and the version comparison are separate steps,
 * run on the finished result.
 */
#include "game/menus/APIScripts/api_helper.h"

#include <charconv>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/runtime/runtime.h"
#include "engine/web/web_client.h"

namespace game {

namespace {

std::string requestUrl(const engine::Settings& settings) {
  // All trailing slashes go and one is put back, so the setting works with or without them.
  // Encoding keeps a special character in the id from breaking the query.
  std::string base = settings.get("appDetailsUrl");
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/?package=" + engine::urlEncode(settings.get("packageId"));
}

}  // namespace

engine::WaitUntil ApiHelper::GetAppDetails(engine::Runtime& runtime, Fetch& out) {
  // Clears what an earlier fetch left, so a reused Fetch can't show an old record or fault.
  out = Fetch{};
  engine::Log* log = &runtime.log();
  auto* web = runtime.service<engine::WebClient>();
  if (!web) {
    out.failed = true;
    out.fault = Fetch::Fault::noConnection;
    out.error = "no web client in this run";
    log->write("app details: " + out.error);
    // Already true, so the caller waits on this failure in the same way as on a real request.
    return engine::waitUntil([] { return true; });
  }
  engine::WebOptions options;
  options.caFile = runtime.settings().get("appDetails.caFile");
  std::shared_ptr<engine::WebRequest> request = web->get(requestUrl(runtime.settings()), options);
  // The condition runs after this function has returned: the shared pointer keeps the request
  // alive, while out and the log are only referred to and must still exist.
  return engine::waitUntil([request, &out, log] {
    if (!request->done()) return false;
    const engine::WebReply& reply = request->reply();
    std::string error = reply.ok ? std::string() : reply.error;
    if (reply.ok) out.details = parse(reply.body, error);
    if (!error.empty()) {
      out.failed = true;
      // A good reply that fails to parse is badReply; a failed one with a status, such as 404, is
      // badStatus; status 0 means that no answer came.
      out.fault = reply.ok ? Fetch::Fault::badReply : reply.status != 0 ? Fetch::Fault::badStatus
                                                                       : Fetch::Fault::noConnection;
      out.error = error;
      out.details.reset();
      log->write("app details: " + error);
    }
    return true;
  });
}

std::string ApiHelper::failureText(const Fetch& fetch) {
  std::string what;
  switch (fetch.fault) {
    case Fetch::Fault::none: return {};
    case Fetch::Fault::noConnection: what = "no network, or the service cannot be reached"; break;
    case Fetch::Fault::badStatus: what = "the service refused the request"; break;
    case Fetch::Fault::badReply: what = "the service's reply could not be read"; break;
  }
  return "Could not get the data: " + what + " (" + fetch.error + ").";
}

std::optional<AppDetails> ApiHelper::parse(std::string_view body, std::string& error) {
  error.clear();
  // Returns none with an empty error, which is how an unknown app differs from a fault. The match
  // is exact: null with spaces round it parses as JSON but fails the object test below.
  if (body == "null") return std::nullopt;
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception&) {
    error = "the reply is not JSON";
    return std::nullopt;
  }
  if (!j.is_object()) {
    error = "the reply is neither null nor an object";
    return std::nullopt;
  }
  AppDetails d;
  // Members by their exact names; others are ignored, missing ones keep the default.
  auto wrong = [&](const char* member, const char* kind) {
    error = "member '" + std::string(member) + "' is not " + kind;
  };
  if (auto it = j.find("AppId"); it != j.end()) {
    // The value must survive the trip through 32 bits: 3000000000 would turn into -1294967296, so
    // it is refused.
    if (!it->is_number_integer() || it->get<std::int64_t>() != static_cast<std::int32_t>(it->get<std::int64_t>()))
      wrong("AppId", "a 32-bit integer");
    else
      d.AppId = it->get<std::int32_t>();
  }
  for (auto [member, field] : {std::pair{"AppName", &d.AppName}, std::pair{"AppPackage", &d.AppPackage}}) {
    if (auto it = j.find(member); it != j.end()) {
      if (!it->is_string()) wrong(member, "text");
      else *field = it->get<std::string>();
    }
  }
  if (auto it = j.find("AppVersion"); it != j.end()) {
    // Read wide: a double beyond a float's range would become infinity and differ from every version.
    const double v = it->is_number() ? it->get<double>() : 0;
    if (!it->is_number()) wrong("AppVersion", "a number");
    else if (!(v >= 0 && v <= 1e6)) wrong("AppVersion", "a version from 0 to 1000000");
    else d.AppVersion = static_cast<float>(v);
  }
  // One bad member discards the whole record, including the fields already read.
  if (!error.empty()) return std::nullopt;
  return d;
}

std::optional<bool> ApiHelper::publishedIsNewer(std::string_view installed, const AppDetails& published) {
  float v = 0;
  const char* end = installed.data() + installed.size();
  auto [p, ec] = std::from_chars(installed.data(), end, v, std::chars_format::fixed);
  // The number must use up the whole text: "1.0.1" stops at the second dot and gives none. "1.2"
  // is read whole, and a published 1.3 is then newer while 1.1 is not.
  if (ec != std::errc() || p != end || installed.empty()) return std::nullopt;
  return published.AppVersion > v;
}

}  // namespace game
