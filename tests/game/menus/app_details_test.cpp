// The app-details record, the version rule, and the viewer against a real HTTPS service.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/menus/APIScripts/api_helper.h"
#include "game/menus/APIScripts/gui_data_viewer.h"
#include "tests/game/support/game_runtime.h"
#include "tests/support/https_server.h"

namespace {

using game::ApiHelper;
using game::AppDetails;
using testing_support::HttpsServer;

TEST(AppDetails, RepliesMapOntoTheRecordByExactMemberNames) {
  struct Case {
    const char* body;
    bool record;
    const char* error;
    AppDetails expected;
  } cases[] = {
      {"null", false, "", {}},
      {R"({"AppId": 7, "AppName": "Roar", "AppPackage": "com.x", "AppVersion": 1.2, "Extra": [1]})", true, "",
       {7, "Roar", "com.x", 1.2f}},
      {R"({"appversion": 3, "AppName": "Roar"})", true, "", {0, "Roar", "", 0}},  // case matters
      {R"({})", true, "", {}},
      {"Null", false, "the reply is not JSON", {}},
      {"<html>", false, "the reply is not JSON", {}},
      {"[1, 2]", false, "the reply is neither null nor an object", {}},
      {R"({"AppVersion": "1.2"})", false, "member 'AppVersion' is not a number", {}},
      {R"({"AppId": 1.5})", false, "member 'AppId' is not a 32-bit integer", {}},
      {R"({"AppId": 4294967296})", false, "member 'AppId' is not a 32-bit integer", {}},
      {R"({"AppName": 3})", false, "member 'AppName' is not text", {}},
      {R"({"AppVersion": 1e400})", false, "the reply is not JSON", {}},
      {R"({"AppVersion": 1e39})", false, "member 'AppVersion' is not a version from 0 to 1000000", {}},
      {R"({"AppVersion": -1})", false, "member 'AppVersion' is not a version from 0 to 1000000", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::string error;
    auto d = ApiHelper::parse(c.body, error);
    EXPECT_EQ(error, c.error);
    ASSERT_EQ(d.has_value(), c.record);
    if (!d) continue;
    EXPECT_EQ(d->AppId, c.expected.AppId);
    EXPECT_EQ(d->AppName, c.expected.AppName);
    EXPECT_EQ(d->AppPackage, c.expected.AppPackage);
    EXPECT_EQ(d->AppVersion, c.expected.AppVersion);
  }
}

TEST(AppDetails, OnlyANewerPublishedVersionCallsForAnUpdate) {
  struct Case {
    const char* installed;
    float published;
    std::optional<bool> newer;
  } cases[] = {
      {"1.2", 1.2f, false}, {"1.2", 1.3f, true},       {"1.3", 1.2f, false},        {"1.0", 0.0f, false},
      {"0.9", 1.0f, true},  {"2", 10.0f, true},
      {"1", 1.0f, false},   {"1.0.1", 1.0f, std::nullopt}, {"", 1.0f, std::nullopt}, {"v1.0", 1.0f, std::nullopt},
      {"1.0 ", 1.0f, std::nullopt},
  };
  for (const auto& c : cases) {
    AppDetails d;
    d.AppVersion = c.published;
    EXPECT_EQ(ApiHelper::publishedIsNewer(c.installed, d), c.newer) << c.installed << " vs " << c.published;
  }
}

// The viewer on a panel, the service answering `reply`, this build at `installed`.
struct Viewer {
  // `url` empty: the server's own address.
  Viewer(HttpsServer& server, const std::string& installed, const std::string& url = "") {
    t.content.write("settings.json", R"({"values": {"appDetailsUrl": ")" + (url.empty() ? server.url("") : url) +
                                         R"(", "appDetails.caFile": ")" + server.caFile() +
                                         R"(", "packageId": "com.roarstrike.game", "appVersion": ")" + installed +
                                         R"("}})");
    t.start();
    auto& w = t.rt->world();
    values = &w.create("AppDetailsValues").addComponent<engine::Text>();
    result = &w.create("Result").addComponent<engine::Text>();
    panel = &w.create("UpdatePanel");
    panel->setActive(false);
    auto& v = w.create("About").addComponent<game::GUIDataViewer>();
    v.AppDetailsValues = values;
    v.Result = result;
    v.UpdatePanel = panel;
    viewer = &v;
  }
  // Frames of 1/60 s until the service has answered and one more frame passed.
  int runUntilAnswered(HttpsServer& server, int answers = 1) {
    int frames = 0;
    for (; frames < 2000 && server.requests() < answers; ++frames) {
      t.frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < 30; ++i) {
      t.frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return frames;
  }
  game_test::GameRuntime t;
  engine::Text* values = nullptr;
  engine::Text* result = nullptr;
  engine::SceneObject* panel = nullptr;
  game::GUIDataViewer* viewer = nullptr;
};

TEST(GUIDataViewer, TheCheckAtStartShowsWhatTheServiceSaid) {
  struct Case {
    const char* what;
    const char* installed;
    HttpsServer::Reply reply;
    const char* values;
    const char* result;
    bool panel;
  } cases[] = {
      {"unknown app", "1.2", {200, "null"}, "No Data found...", "", false},
      {"same version", "1.2", {200, R"({"AppVersion": 1.2})"}, "1.2", "Your app is no Need to Update..", false},
      {"newer published", "1.2", {200, R"({"AppVersion": 1.3})"}, "1.3", "", true},
      {"older published", "1.3", {200, R"({"AppVersion": 1.2})"}, "1.2", "Your app is no Need to Update..", false},
      {"three-part installed version", "1.0.1", {200, R"({"AppVersion": 2})"}, "2", "", false},
      {"no AppVersion", "1.0", {200, R"({"AppName": "Roar"})"}, "0", "Your app is no Need to Update..", false},
      {"not JSON", "1.0", {200, "<html>"}, "", "", false},
      {"error status", "1.0", {500, R"({"AppVersion": 2})"}, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string package;
    HttpsServer server([&](const std::string&, const HttpsServer::Query& q) {
      if (auto it = q.find("package"); it != q.end()) package = it->second;
      return c.reply;
    });
    ASSERT_TRUE(server.ok());
    Viewer v(server, c.installed);
    v.runUntilAnswered(server);
    EXPECT_EQ(package, "com.roarstrike.game");
    EXPECT_EQ(v.values->text, c.values);
    EXPECT_EQ(v.result->text, c.result);
    EXPECT_EQ(v.panel->activeSelf(), c.panel);
  }
}

// The reply is held back for 0.5 s. If the request blocked the frame, one frame would swallow that
// wait and the count would stay near one instead of passing 20.
TEST(GUIDataViewer, FramesGoOnWhileTheServiceIsSlowAndFailuresAreLoggedOnce) {
  HttpsServer server([](const std::string&, const HttpsServer::Query&) { return HttpsServer::Reply{500, "", 0.5}; });
  ASSERT_TRUE(server.ok());
  Viewer v(server, "1.0");
  // The log's size is noted after start-up, so only lines written from here on are counted.
  const std::size_t before = v.t.rt->log().size();
  const int frames = v.runUntilAnswered(server);
  EXPECT_GT(frames, 20) << "the request waits off the main thread";
  int lines = 0;
  for (const auto& l : v.t.rt->log().lines(before)) lines += l.starts_with("app details: ");
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(v.t.rt->log().contains("app details: status 500"));
}

// Installed and published are both 1.5. The check at start makes the first request and GetData,
// called by its registered name, makes the second, hence the wait for a total of 2.
TEST(GUIDataViewer, GetDataListsTheRecord) {
  HttpsServer server([](const std::string&, const HttpsServer::Query&) {
    return HttpsServer::Reply{200, R"({"AppId": 42, "AppName": "Roarstrike", "AppPackage": "com.roarstrike.game",
                                       "AppVersion": 1.5})"};
  });
  ASSERT_TRUE(server.ok());
  Viewer v(server, "1.5");
  v.runUntilAnswered(server);
  ASSERT_TRUE(v.viewer->callMethod("GetData"));
  v.runUntilAnswered(server, 2);
  EXPECT_EQ(v.values->text, "AppId: 42\nApp Name: Roarstrike\nApp Package: com.roarstrike.game\nApp Version: 1.5\n ");
}

// Asked for by the player, a failure is told on the panel with its kind and detail.
TEST(GUIDataViewer, GetDataShowsWhyItFailedOnThePanel) {
  struct Case {
    const char* what;
    HttpsServer::Reply reply;
    bool unreachable;  // the service's address answers nothing
    const char* result;
  } cases[] = {
      {"no network", {200, "{}"}, true,
       "Could not get the data: no network, or the service cannot be reached (connection refused)."},
      {"error status", {500, ""}, false, "Could not get the data: the service refused the request (status 500)."},
      {"not JSON", {200, "<html>"}, false, "Could not get the data: the service's reply could not be read (the reply is not JSON)."},
      {"success clears it", {200, R"({"AppVersion": 1.5})"}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpsServer server([&](const std::string&, const HttpsServer::Query&) { return c.reply; });
    ASSERT_TRUE(server.ok());
    Viewer v(server, "1.0.1", c.unreachable ? "https://127.0.0.1:1" : "");  // never "no need to update"
    v.t.frames(30);  // the check at start: says nothing on the panel when it fails
    EXPECT_EQ(v.result->text, "");
    ASSERT_TRUE(v.viewer->callMethod("GetData"));
    EXPECT_EQ(v.result->text, "Asking for the latest data…");
    for (int f = 0; f < 600 && v.result->text.starts_with("Asking"); ++f) {
      v.t.frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(v.result->text, c.result);
  }
}

}  // namespace
