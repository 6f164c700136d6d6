// The device calls: the store link.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "engine/web/web_client.h"
#include "game/common/device_calls.h"
#include "tests/game/support/game_runtime.h"

namespace {

// Checks that the package id is percent-encoded on its way into the store link: dots pass
// unchanged, while '&', '=', the space and '/' become %26, %3D, %20 and %2F, so an id cannot add
// query parameters or path parts of its own.
TEST(Links, TheStoreLinkEncodesThePackageId) {
  EXPECT_EQ(engine::urlEncode("com.roarstrike.game"), "com.roarstrike.game");
  EXPECT_EQ(engine::urlEncode("a&b=c d/e"), "a%26b%3Dc%20d%2Fe");

  game_test::GameRuntime t;
  t.start();
  auto& caller = t.rt->world().create("Caller").addComponent<engine::Text>();
  t.rt->settings().set("storeBaseUrl", "https://store.roarstrike.invalid/");
  t.rt->settings().set("packageId", "a&b=c d/e");
  EXPECT_EQ(game::storeDetailsLink(caller), "https://store.roarstrike.invalid/store/apps/details?id=a%26b%3Dc%20d%2Fe");
  t.rt->settings().set("packageId", "");
  EXPECT_EQ(game::storeDetailsLink(caller), "") << "no id, no link";
}

}  // namespace
