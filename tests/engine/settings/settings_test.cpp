/*
 * Checks how settings are built up from a content file, a user file and the environment, which
 * faults are reported, what the log may show, and where user values are found and saved. The cases
 * that make up their own files write JSON into a temporary folder, pass Settings a map in place of
 * the process environment, call load, and then read values back or search the log. The log doubles
 * as a result: faults and the one-line summary are found by the pieces of text they must hold. The
 * map and the log are declared before the Settings that uses them, because the lookup function
 * refers to the map instead of copying it.
 */
#include "engine/settings/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

namespace fs = std::filesystem;
using engine::Log;
using engine::Settings;

// The stream is a temporary, so it is flushed and closed at the end of the statement and the text
// is on disk before load opens the file. Binary mode keeps the bytes as given, which matters for
// the deliberately torn files.
void writeText(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// Turns echo off on construction; the lines are still kept, and the tests read them back through
// lines().
struct QuietLog : Log {
  QuietLog() { setEcho(false); }
};

using Env = std::map<std::string, std::string>;

// The returned function holds a reference to env and hands out pointers into its strings, so the
// map must outlive it and stay unchanged while it is in use. An absent name gives nullptr, as
// std::getenv does, while a variable set to empty gives a pointer to "". The layering test relies
// on that difference.
Settings::Getenv fakeEnv(const Env& env) {
  return [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}

// Returns the first log line that holds all the needles, in whatever order they stand in it, or an
// empty string when no line does. Callers therefore compare the result with "" to ask whether such
// a line exists.
std::string lineWith(const Log& log, std::initializer_list<std::string_view> needles) {
  for (const std::string& line : log.lines()) {
    bool all = true;
    for (std::string_view n : needles) all = all && line.find(n) != std::string::npos;
    if (all) return line;
  }
  return {};
}

TEST(Settings, LaterLayersOverrideEarlierOnes) {
  TempDir dir;
  const fs::path content = dir.path() / "content.json";
  const fs::path user = dir.path() / "user.json";
  writeText(content, R"({"values": {"a": "content-a", "b": "content-b", "c": "content-c",
                                     "d": "content-d", "ads.unitId": "content-unit"}})");
  // Here "a" is a number, so it must not replace the content value, and "typo" is a key that the
  // content file lacks.
  writeText(user, R"({"values": {"a": 5, "b": "user-b", "c": "user-c", "typo": "user-typo"}})");
  // ROARSTRIKE_D is present but empty, which the lookup reports differently from a variable that
  // is not there at all.
  const Env env = {{"ROARSTRIKE_C", "env-c"},
                   {"ROARSTRIKE_D", ""},
                   {"ROARSTRIKE_ADS_UNITID", "env-unit"},
                   {"ROARSTRIKE_TYPO", "env-typo"}};
  QuietLog log;
  Settings settings(log, fakeEnv(env));
  // The load succeeds although the user file holds a bad value and an unknown key: such faults are
  // logged and do not stop it.
  ASSERT_TRUE(settings.load(content, user));

  struct Case {
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"a", "content-a"},        // the user's non-string value is ignored
      {"b", "user-b"},           // user beats content
      {"c", "env-c"},            // environment beats user
      {"d", ""},                 // a variable set to empty still overrides
      {"ads.unitId", "env-unit"},  // '.' -> '_', upper-cased
      {"typo", "env-typo"},      // unknown user keys are kept and can be overridden too
      {"missing", "fallback"},
  };
  // "d" must come back as "" and not as "fallback", since an empty value counts as set; the
  // fallback is for keys that no layer holds.
  for (const Case& c : cases) EXPECT_EQ(settings.get(c.key, "fallback"), c.expected) << c.key;
  EXPECT_FALSE(settings.has("missing"));
  EXPECT_EQ(settings.describe("b"), "user-b");
  EXPECT_EQ(settings.describe("missing"), "<unset>");

  EXPECT_TRUE(log.contains("settings: " + user.string() + ": /values/typo: unknown key (the game does not read it)"));
  EXPECT_NE(lineWith(log, {user.string(), "/values/a", "not a string"}), "");
  // The summary is recognised by naming both files and the word "overridden"; the fault lines
  // checked just above are about the user file.
  const std::string summary = lineWith(log, {"settings: ", content.string(), user.string(), "overridden"});
  ASSERT_NE(summary, "") << testing::PrintToString(log.lines());
  // "c" is expected twice because the summary lists an override even when a later layer replaces
  // it: first the user file's, then the variable's.
  for (const char* part : {"b (user)", "c (user)", "c (ROARSTRIKE_C)", "ads.unitId (ROARSTRIKE_ADS_UNITID)"})
    EXPECT_NE(summary.find(part), std::string::npos) << part << " in " << summary;
  // The user's "a" was the number 5 and was ignored, so it must not be counted as an override.
  EXPECT_EQ(summary.find("a (user)"), std::string::npos) << summary;

  // A value set at run time replaces the loaded one, here the "user-b" that came from the user
  // file.
  settings.set("b", "set-b");
  EXPECT_EQ(settings.get("b"), "set-b");
}

TEST(Settings, SecretValuesNeverReachTheLog) {
  // Each user file tries a different way of getting a secret into a log line:
  // a plain override, a torn file (the parser quotes what it read), a value of
  // the wrong type.
  struct Case {
    const char* name;
    const char* userFile;
    // Differs from row to row, so a failure shows which way of breaking the file let the text
    // through.
    const char* secretInFile;
  };
  const Case cases[] = {
      {"override", R"({"values": {"ads.appKey": "user-secret-1111", "zz": "x"}})", "user-secret-1111"},
      {"torn string", R"({"values": {"ads.appKey": "torn-secret-2222)", "torn-secret-2222"},
      {"torn after value", R"({"values": {"ads.appKey": "torn-secret-3333", )", "torn-secret-3333"},
      {"bad escape", R"({"values": {"ads.appKey": "esc-secret-4444\q"}})", "esc-secret-4444"},
      {"wrong type", R"({"values": {"ads.appKey": {"v": "nested-secret-5555"}}})", "nested-secret-5555"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path content = dir.path() / "content.json";
    const fs::path user = dir.path() / "user.json";
    // "secret" lists keys, not values. "ads.reportKey" is listed without a value in the file, so
    // its value can come from the environment alone.
    writeText(content, R"({"values": {"ads.appKey": "content-secret-0000", "ads.bannerId": "banner"},
                           "secret": ["ads.appKey", "ads.reportKey"]})");
    writeText(user, c.userFile);
    const Env env = {{"ROARSTRIKE_ADS_REPORTKEY", "env-secret-6666"}};
    QuietLog log;
    Settings settings(log, fakeEnv(env));
    // Even the torn files must let the load succeed, otherwise the log checks below would not be
    // reached.
    ASSERT_TRUE(settings.load(content, user));

    EXPECT_EQ(settings.get("ads.reportKey"), "env-secret-6666") << "a secret may come from the environment alone";
    EXPECT_TRUE(settings.isSecret("ads.appKey"));
    EXPECT_FALSE(settings.isSecret("ads.bannerId"));
    EXPECT_EQ(settings.describe("ads.appKey"), "<secret>");
    EXPECT_EQ(settings.describe("ads.reportKey"), "<secret>");
    EXPECT_EQ(settings.describe("ads.bannerId"), "banner");
    // Goes through the whole log, not just the line about the broken file, and looks for the
    // content file's and the variable's secrets as well as the row's own.
    for (const std::string& line : log.lines()) {
      for (const char* secret : {"content-secret-0000", "env-secret-6666", c.secretInFile})
        EXPECT_EQ(line.find(secret), std::string::npos) << "leaked " << secret << " in: " << line;
    }
    EXPECT_NE(lineWith(log, {"ads.reportKey (ROARSTRIKE_ADS_REPORTKEY)"}), "") << "names are fine to log";
  }
}

// What the modules declare they read: any other key of the content file, and a value of
// the wrong kind, is a fault naming the file and the key (a secret's value stays hidden).
TEST(Settings, DeclaredKeysAndKindsAreChecked) {
  TempDir dir;
  const fs::path content = dir.path() / "content.json";
  // Mixes wrong kinds with right ones: "good.flag" and "good.version" must stay out of the fault
  // list. "ads.key" is both secret and of the wrong kind, so its fault has to be reported without
  // showing "k".
  writeText(content, R"({"values": {"appVersion": "1.0-beta", "ads.enabled": "maybe", "ads.key": "k", "typo": "x",
                                    "good.flag": "false", "good.version": "12.05"},
                        "secret": ["ads.key", "ads.apKey", "ads.envOnly"]})");
  QuietLog log;
  const Env env;
  Settings settings(log, fakeEnv(env));
  ASSERT_TRUE(settings.load(content, {}));
  // The same content yields five faults once the declarations below are made, so a check made
  // before the modules have declared their keys reports nothing.
  EXPECT_TRUE(settings.checkDeclared().empty()) << "nothing declared, nothing to check";
  settings.declare("appVersion", engine::SettingKind::Decimal);
  settings.declare("good.version", engine::SettingKind::Decimal);
  settings.declare("ads.enabled", engine::SettingKind::Boolean);
  settings.declare("good.flag", engine::SettingKind::Boolean);
  settings.declare("ads.key", engine::SettingKind::Boolean);
  // Declared without naming a kind. The key is listed as secret but has no value in the file, and
  // that is no fault: only "ads.apKey", which nobody declares, is reported.
  settings.declare("ads.envOnly");
  const std::string at = "settings: " + content.string() + ": /values/";
  // The comparison fixes the order too. Faults in the values come first, sorted by key and not in
  // file order ("appVersion" is written first but reported third), then those of the secret list.
  // Its positions count from zero, so "/secret/1" is the second entry.
  EXPECT_EQ(settings.checkDeclared(), (std::vector<std::string>{
                                          at + "ads.enabled: \"maybe\" is neither true nor false",
                                          at + "ads.key: \"<secret>\" is neither true nor false",
                                          at + "appVersion: \"1.0-beta\" is not a plain decimal like 1.2",
                                          at + "typo: unknown key; nothing in the game reads it",
                                          "settings: " + content.string() + ": /secret/1: \"ads.apKey\" names no key the game reads",
                                      }));
}

TEST(Settings, BrokenFilesAreNamedInTheLog) {
  // The rows below keep pointers into this string, so it has to live as long as they do.
  const std::string goodContent = R"({"values": {"a": "content-a"}})";
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    const char* user;     // nullptr: no file
    // Tells apart the two kinds of failure: a bad user file is ignored and load returns true,
    // while a bad or absent content file makes it return false.
    bool loads;
    const char* brokenFile;   // "content", "user" or "" for none
    const char* logNeedle;    // must appear in the line naming brokenFile
  };
  const Case cases[] = {
      {"no user file", goodContent.c_str(), nullptr, true, "", ""},
      {"user file not JSON", goodContent.c_str(), R"({"values": {"a": "x",)", true, "user", "not valid JSON at line 1"},
      {"user file wrong shape", goodContent.c_str(), R"(["a"])", true, "user", "not shaped like"},
      {"user values not an object", goodContent.c_str(), R"({"values": "a"})", true, "user", "not shaped like"},
      {"user number beyond a double", goodContent.c_str(), R"({"values": {"a": 1e400}})", true, "user",
       "not valid JSON: number overflow parsing '1e400'; ignored it"},
      {"content number beyond a double", R"({"values": {"a": "content-a"}, "x": -1e400})", nullptr, false, "content",
       "number overflow"},
      {"no content file", nullptr, nullptr, false, "content", "missing file"},
      {"content file not JSON", "{\"values\": {", nullptr, false, "content", "not valid JSON at line 1"},
      {"content value not a string", R"({"values": {"a": "content-a", "n": 3}})", nullptr, false, "content", "/values/n: number, not a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path content = dir.path() / "content.json";
    const fs::path user = dir.path() / "user.json";
    // A null text leaves the file off the disk, yet its path is still given to load, so the absent
    // file is something load has to find out for itself.
    if (c.content) writeText(content, c.content);
    if (c.user) writeText(user, c.user);
    QuietLog log;
    const Env env;
    Settings settings(log, fakeEnv(env));
    EXPECT_EQ(settings.load(content, user), c.loads);
    // Only an absent content file may be left out; a broken one stops the game.
    EXPECT_EQ(settings.contentMissing(), c.content == nullptr);
    if (c.loads) {
      EXPECT_EQ(settings.get("a"), "content-a") << "a broken user file changes nothing";
      // Picks what must follow the user path in the summary: without a user file " (not present)",
      // with a broken one " (ignored)".
      const char* state = !c.user ? " (not present)" : std::string_view(c.brokenFile) == "user" ? " (ignored)" : ";";
      EXPECT_NE(lineWith(log, {"; user config " + user.string() + state}), "") << testing::PrintToString(log.lines());
    }
    if (std::string_view(c.brokenFile).empty()) {
      // A missing user file is normal, so it must add no line beyond the summary.
      EXPECT_EQ(log.size(), 1u) << "only the summary: " << testing::PrintToString(log.lines());
    } else {
      const fs::path& broken = std::string_view(c.brokenFile) == "content" ? content : user;
      EXPECT_NE(lineWith(log, {broken.string(), c.logNeedle}), "") << testing::PrintToString(log.lines());
    }
  }
}

// `--config user.json` names a file in the current folder: saving goes there, with the
// player's other members kept.
TEST(Settings, SavingReachesAUserFileNamedWithoutAFolder) {
  TempDir dir;
  const fs::path content = dir.path() / "content.json";
  writeText(content, R"({"values": {"a": "content-a", "b": "content-b"}})");
  writeText(dir.path() / "user.json", R"({"values": {"b": "user-b"}, "note": "mine"})");
  // The current folder belongs to the whole process. It is put back before the first ASSERT, which
  // would leave the function at once and keep later tests in a folder that is about to go; until
  // then the results wait in loaded and why.
  const fs::path was = fs::current_path();
  fs::current_path(dir.path());
  QuietLog log;
  const Env env;
  Settings settings(log, fakeEnv(env));
  const bool loaded = settings.load(content, "user.json");
  // Returns the reason for a failure, or an empty string when the file was saved. It must run
  // while the current folder is still the temporary one, because "user.json" is relative.
  const std::string why = settings.saveUserValues({{"a", "saved"}});
  fs::current_path(was);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(why, "");
  // A second Settings reads the file afresh, so "saved" can only have come from disk and not from
  // the first object's memory.
  Settings again(log, fakeEnv(env));
  ASSERT_TRUE(again.load(content, dir.path() / "user.json"));
  EXPECT_EQ(again.get("a"), "saved");
  // "b" was not among the saved values, so saving must merge into the file instead of replacing
  // its contents.
  EXPECT_EQ(again.get("b"), "user-b");
  EXPECT_NE(lineWith(log, {"/note: ignoring it"}), "") << "the player's own member is still there";
}

TEST(Settings, ShippedContentFileHasEveryKey) {
  QuietLog log;
  // Left empty so that variables on the machine running the test cannot hide a key the shipped
  // file lacks.
  const Env env;
  Settings settings(log, fakeEnv(env));
  ASSERT_TRUE(settings.load(fs::path(ROARSTRIKE_CONTENT_DIR) / "settings.json", {}))
      << testing::PrintToString(log.lines());
  // A single line means that the summary is all there is: a fault in the shipped file would add
  // another.
  EXPECT_EQ(log.size(), 1u) << testing::PrintToString(log.lines());
  // Without a fallback an unset key reads as "", so an absent key and an empty one both fail here.
  for (const char* key : {"privacyPolicyUrl", "developerPageUrl", "storePageUrl", "appDetailsUrl", "packageId",
                          "appVersion", "ads.appKey", "ads.interstitialId", "ads.rewardedId",
                          "ads.rewardedInterstitialId", "ads.bannerId", "ads.mrecId", "ads.appOpenId"})
    EXPECT_NE(settings.get(key), "") << key;
  for (const char* key : {"privacyPolicyUrl", "developerPageUrl", "storePageUrl", "appDetailsUrl"})
    EXPECT_TRUE(settings.get(key).starts_with("https://")) << key;
  EXPECT_TRUE(settings.isSecret("ads.appKey"));
}

// XDG_CONFIG_HOME counts only when it is a non-empty absolute path; otherwise the path is built
// from HOME and ".config". With neither variable the result is an empty path.
TEST(Settings, UserConfigPathFollowsXdgThenHome) {
  struct Case {
    // Stored in the row itself, so the reference taken by fakeEnv stays valid during the call.
    Env env;
    fs::path expected;
  };
  const Case cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "/h"}}, "/x/config/roarstrike/settings.json"},
      {{{"HOME", "/h"}}, "/h/.config/roarstrike/settings.json"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "/h/.config/roarstrike/settings.json"},
      {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/h"}}, "/h/.config/roarstrike/settings.json"},
      {{}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Settings::userConfigPath(fakeEnv(c.env)), c.expected) << testing::PrintToString(c.env);
}

}  // namespace
