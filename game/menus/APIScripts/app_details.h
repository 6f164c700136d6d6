#pragma once
// The app-details service's record of one app; each field is also the member name in
// the service's JSON reply.
#include <cstdint>
#include <string>

#include "engine/core/type_info.h"

namespace game {

struct AppDetails {
  std::int32_t AppId = 0;
  std::string AppName;
  std::string AppPackage;
  float AppVersion = 0;  // the latest published version, e.g. 1.2

  static void describe(engine::TypeBuilder<AppDetails>& t) {
    t.field("AppId", &AppDetails::AppId)
        .field("AppName", &AppDetails::AppName)
        .field("AppPackage", &AppDetails::AppPackage)
        .field("AppVersion", &AppDetails::AppVersion);
  }
};

}  // namespace game
