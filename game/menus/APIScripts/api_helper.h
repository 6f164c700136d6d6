#pragma once
// The app-details record and its class-wide fetch. The fetch's web exchange comes with the
// services work; until then it answers none, so the update check shows nothing.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/type_info.h"

namespace game {

struct AppDetails {
  std::int32_t AppId = 0;
  std::string AppName;
  std::string AppPackage;
  float AppVersion = 0;

  static void describe(engine::TypeBuilder<AppDetails>& t) {
    t.field("AppId", &AppDetails::AppId)
        .field("AppName", &AppDetails::AppName)
        .field("AppPackage", &AppDetails::AppPackage)
        .field("AppVersion", &AppDetails::AppVersion);
  }
};

class ApiHelper {
 public:
  static std::optional<AppDetails> GetAppDetails() { return std::nullopt; }
};

}  // namespace game
