/*
 * Exercises the key-value store through its public calls and through the bytes it leaves on disk.
 * Most tests take one path: make a temporary directory, put files there by hand or with save(),
 * then construct a fresh Prefs on it, since loading happens in the constructor and a new object
 * shows what really reached the disk. Reports are checked by searching the collected log lines,
 * and broken files that were moved away are found by their name prefix. The number and order of
 * saves matter, because a second save leaves the first one's contents in prefs.prev.json. The last
 * test kills a saving child process and compares what loads with what the child acknowledged.
 */
#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

namespace fs = std::filesystem;
using engine::Log;
using engine::Prefs;

// The parent directories come first because ofstream does not create them. Binary mode keeps odd
// bytes as given, and the temporary stream closes at the end of its statement, so the text is in
// the file before a caller constructs Prefs.
void writeText(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as "", the same as an empty one, so callers check existence
// separately where it matters.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The line that contains every needle, or "" when none does.
std::string lineWith(const Log& log, std::initializer_list<std::string_view> needles) {
  for (const std::string& line : log.lines()) {
    // Every needle must be in this one line, in any order, so a file name in one report and a
    // reason in another do not add up to a match.
    bool all = true;
    for (std::string_view n : needles) all = all && line.find(n) != std::string::npos;
    if (all) return line;
  }
  return {};
}

// Looks only in dir itself, not below it. The order of the results is unspecified, so callers
// check the count before they use the first one.
std::vector<fs::path> filesStartingWith(const fs::path& dir, std::string_view prefix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
  return found;
}

// Turns echo off before any store can log to it; the lines are still collected for lineWith.
struct QuietLog : Log {
  QuietLog() { setEcho(false); }
};

TEST(PrefsApi, ReadsWritesAndDeletesAlsoAfterReload) {
  // Every case ends with an expectation on key "k", checked on the live store and
  // again on a fresh store after save(). Saves in the middle make sure deletes and
  // type changes reach the disk, not only new keys.
  struct Case {
    const char* name;
    // Starts from an empty store and may save on the way; the loop below adds the final save.
    std::function<void(Prefs&)> act;
    // Separate from the two reads because a value of the other type gives the fallback: the string
    // "7" has has = true, yet asInt is -5.
    bool has;
    int32_t asInt;         // getInt("k", -5)
    std::string asString;  // getString("k", "fb")
  };
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {"missing", [](Prefs&) {}, false, -5, "fb"},
      {"int", [](Prefs& p) { p.setInt("k", 42); }, true, 42, "fb"},
      {"int min", [&](Prefs& p) { p.setInt("k", kMin); }, true, kMin, "fb"},
      {"int max", [&](Prefs& p) { p.setInt("k", kMax); }, true, kMax, "fb"},
      {"string", [](Prefs& p) { p.setString("k", "purchased"); }, true, -5, "purchased"},
      {"empty string is a value", [](Prefs& p) { p.setString("k", ""); }, true, -5, ""},
      {"string that looks like a number", [](Prefs& p) { p.setString("k", "7"); }, true, -5, "7"},
      {"int replaced by string",
       [](Prefs& p) {
         p.setInt("k", 1);
         p.save();
         p.setString("k", "x");
       },
       true, -5, "x"},
      {"string replaced by int",
       [](Prefs& p) {
         p.setString("k", "x");
         p.save();
         p.setInt("k", 9);
       },
       true, 9, "fb"},
      {"delete one",
       [](Prefs& p) {
         p.setInt("k", 1);
         p.setInt("other", 2);
         p.save();
         p.deleteKey("k");
       },
       false, -5, "fb"},
      {"deleting another key keeps this one",
       [](Prefs& p) {
         p.setInt("k", 1);
         p.setInt("other", 2);
         p.save();
         p.deleteKey("other");
         // Deleting a key that does not exist must leave the stored ones alone.
         p.deleteKey("never-set");
       },
       true, 1, "fb"},
      {"delete all",
       [](Prefs& p) {
         p.setInt("k", 1);
         p.setString("other", "y");
         p.save();
         p.deleteAll();
       },
       false, -5, "fb"},
      {"set after delete all",
       [](Prefs& p) {
         p.setInt("k", 1);
         // No save between the delete and the next set: the delete has to act at once, or it would
         // also take the new value with it.
         p.deleteAll();
         p.setString("k", "back");
       },
       true, -5, "back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    QuietLog log;
    // Takes a const reference so that it accepts both the live store and the temporary one made
    // after the save.
    auto check = [&](const Prefs& p) {
      EXPECT_EQ(p.hasKey("k"), c.has);
      EXPECT_EQ(p.getInt("k", -5), c.asInt);
      EXPECT_EQ(p.getString("k", "fb"), c.asString);
    };
    Prefs live(log, dir.path());
    c.act(live);
    check(live);
    // For the "missing" case nothing was ever set, and save() must still report success.
    ASSERT_TRUE(live.save());
    check(Prefs(log, dir.path()));
  }
}

TEST(PrefsApi, OnlySaveMakesWritesDurable) {
  TempDir dir;
  QuietLog log;
  Prefs prefs(log, dir.path());
  EXPECT_FALSE(prefs.dirty());
  prefs.setInt("level", 3);
  prefs.setString("Hero", "purchased");
  prefs.setInt("coins", -7);
  EXPECT_TRUE(prefs.dirty());
  // A second store on the same directory knows only the disk, so it shows what the first one has
  // not written yet.
  EXPECT_FALSE(Prefs(log, dir.path()).hasKey("level"));

  ASSERT_TRUE(prefs.save());
  EXPECT_FALSE(prefs.dirty());
  prefs.setInt("level", 3);
  EXPECT_FALSE(prefs.dirty()) << "writing the same value changes nothing";
  prefs.setInt("level", 4);
  EXPECT_TRUE(prefs.dirty());

  Prefs reloaded(log, dir.path());
  EXPECT_EQ(reloaded.getInt("level"), 3) << "the unsaved 4 must not be on disk";
  EXPECT_FALSE(reloaded.dirty());
  using Entries = std::vector<std::pair<std::string, Prefs::Value>>;
  // Entries come sorted by key in byte order, not in the order they were set: 'H' sorts before 'c'
  // and 'l', so Hero leads although level was set first.
  EXPECT_EQ(reloaded.entries(), (Entries{{"Hero", "purchased"}, {"coins", -7}, {"level", 3}}));

  // Other tools read this file, so its shape is fixed.
  EXPECT_EQ(nlohmann::json::parse(readText(dir.path() / "prefs.json")),
            nlohmann::json::parse(R"({"format": 1, "values": {"level": 3, "Hero": "purchased", "coins": -7}})"));
}

TEST(PrefsLoad, BrokenFileIsSetAsideAndPreviousCopyLoaded) {
  struct Case {
    const char* name;
    // Receives the intact prefs.json text; only the torn write uses it, the other cases replace it
    // completely.
    std::function<std::string(const std::string& good)> broken;
  };
  // The garbage string needs its explicit length of 5, since it begins with a zero byte that would
  // otherwise end it. The file without a format holds level 9, a number that would show up if the
  // file were accepted. The 100000 open brackets must end in a reported failure, not in exhausted
  // stack.
  const Case cases[] = {
      {"torn write", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
      {"empty", [](const std::string&) { return std::string(); }},
      {"garbage", [](const std::string&) { return std::string("\0\xff\x13zz", 5); }},
      {"top level not an object", [](const std::string&) { return std::string("[1, 2]"); }},
      {"no format", [](const std::string&) { return std::string(R"({"values": {"level": 9}})"); }},
      {"newer format", [](const std::string&) { return std::string(R"({"format": 2, "values": {}})"); }},
      {"values not an object", [](const std::string&) { return std::string(R"({"format": 1, "values": [1]})"); }},
      {"values not a whole object",
       [](const std::string&) { return std::string(R"({"format": 1, "values": {"level": 3, "x": [1}})"); }},
      {"nested too deep", [](const std::string&) { return std::string(100000, '['); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path main = dir.path() / "prefs.json";
    const fs::path prev = dir.path() / "prefs.prev.json";
    {
      QuietLog log;
      Prefs prefs(log, dir.path());
      prefs.setInt("level", 1);
      ASSERT_TRUE(prefs.save());
      // The second save pushes level 1 into the previous copy and leaves level 2 in prefs.json.
      // Loading 1 later therefore proves which of the two files was used.
      prefs.setInt("level", 2);
      ASSERT_TRUE(prefs.save());
    }
    // Kept in a variable because the set-aside file is compared with it after prefs.json has gone.
    const std::string broken = c.broken(readText(main));
    writeText(main, broken);

    QuietLog log;
    Prefs prefs(log, dir.path());
    EXPECT_EQ(prefs.getInt("level"), 1) << "the previous copy is loaded";
    EXPECT_TRUE(prefs.dirty()) << "prefs.json no longer holds what is loaded";

    auto asides = filesStartingWith(dir.path(), "prefs.json.corrupt-");
    ASSERT_EQ(asides.size(), 1u);
    EXPECT_EQ(readText(asides[0]), broken) << "the broken file is kept byte for byte";
    EXPECT_FALSE(fs::exists(main));
    EXPECT_NE(lineWith(log, {main.string() + " could not be read (", "kept it as " + asides[0].string(),
                             "loaded the previous copy " + prev.string()}),
              "")
        << testing::PrintToString(log.lines());

    // Saving puts a good prefs.json back and later loads are quiet.
    ASSERT_TRUE(prefs.save());
    // A fresh log is needed, as the earlier one already holds the "could not" line.
    QuietLog later;
    EXPECT_EQ(Prefs(later, dir.path()).getInt("level"), 1);
    EXPECT_EQ(lineWith(later, {"could not"}), "");
  }
}

TEST(PrefsLoad, BrokenFileWithoutGoodPreviousCopyStartsEmptyAndKeepsEverything) {
  TempDir dir;
  const fs::path main = dir.path() / "prefs.json";
  const fs::path prev = dir.path() / "prefs.prev.json";

  // No previous copy; broken twice within a second, so both asides need distinct names.
  for (int n = 1; n <= 2; ++n) {
    // The closing braces are missing, so the whole file is unreadable; the level in it is not
    // rescued and the store starts empty. The number makes the two broken files differ.
    writeText(main, "{\"format\": 1, \"values\": {\"level\": " + std::to_string(n));
    QuietLog log;
    Prefs prefs(log, dir.path());
    EXPECT_TRUE(prefs.entries().empty());
    EXPECT_NE(lineWith(log, {main.string(), "could not be read", "no previous copy", "starting empty"}), "");
    // Grows by one each round, so the second broken file must not replace the first one's copy.
    EXPECT_EQ(filesStartingWith(dir.path(), "prefs.json.corrupt-").size(), static_cast<std::size_t>(n));
  }

  // Both files broken: both are kept aside.
  writeText(main, "not json");
  writeText(prev, "{\"format\": 1");
  QuietLog log;
  Prefs prefs(log, dir.path());
  EXPECT_TRUE(prefs.entries().empty());
  // Two from the loop above and one from this load.
  EXPECT_EQ(filesStartingWith(dir.path(), "prefs.json.corrupt-").size(), 3u);
  auto prevAside = filesStartingWith(dir.path(), "prefs.prev.json.corrupt-");
  ASSERT_EQ(prevAside.size(), 1u);
  EXPECT_EQ(readText(prevAside[0]), "{\"format\": 1");
  EXPECT_NE(lineWith(log, {main.string(), prev.string() + " could not be read either",
                           "kept it as " + prevAside[0].string(), "starting empty"}),
            "")
      << testing::PrintToString(log.lines());
}

TEST(PrefsLoad, MissingFileFallsBackToPreviousCopy) {
  TempDir dir;
  writeText(dir.path() / "prefs.prev.json", R"({"format": 1, "values": {"level": 5}})");
  QuietLog log;
  Prefs prefs(log, dir.path());
  EXPECT_EQ(prefs.getInt("level"), 5);
  EXPECT_NE(lineWith(log, {(dir.path() / "prefs.json").string() + " is missing", "loaded the previous copy"}), "");
  // There is no prefs.json to turn into the previous copy here, and the save must succeed all the
  // same.
  ASSERT_TRUE(prefs.save());
  EXPECT_EQ(Prefs(log, dir.path()).getInt("level"), 5);
}

TEST(PrefsLoad, KeepsGoodValuesAndHoldsBackTheRest) {
  TempDir dir;
  const fs::path main = dir.path() / "prefs.json";
  // The limits are tested from both sides: 2147483647 and -2147483648 load, while one step beyond
  // either is held back. A fraction is not cut to an int and true does not become 1.
  writeText(main, R"({"format": 1, "values": {
      "level": 3, "Hero": "purchased", "low": -2147483648, "high": 2147483647,
      "float": 1.5, "flag": true, "nothing": null, "list": [1], "obj": {},
      "big": 2147483648, "small": -2147483649}})");
  QuietLog log;
  Prefs prefs(log, dir.path());
  using Entries = std::vector<std::pair<std::string, Prefs::Value>>;
  // Held-back keys are left out of entries(), although hasKey() says yes to them below.
  EXPECT_EQ(prefs.entries(), (Entries{{"Hero", "purchased"},
                                      {"high", std::numeric_limits<int32_t>::max()},
                                      {"level", 3},
                                      {"low", std::numeric_limits<int32_t>::min()}}));
  for (const char* key : {"float", "flag", "nothing", "list", "obj", "big", "small"}) {
    EXPECT_NE(lineWith(log, {main.string(), "key '" + std::string(key) + "'", "kept it as it is"}), "") << key;
    // These three checks belong together: the key exists, but getInt gives the fallback and
    // intValue has no number to offer.
    EXPECT_TRUE(prefs.hasKey(key)) << key;
    EXPECT_EQ(prefs.getInt(key, -5), -5) << key;
    EXPECT_FALSE(prefs.intValue(key)) << key;
  }
  EXPECT_EQ(prefs.intValue("level"), 3);
  EXPECT_FALSE(prefs.intValue("Hero"));
  EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.json.corrupt-").empty()) << "a readable file is not set aside";
}

// A value the store cannot hold must survive every later save, in both copies, until the
// game writes the key itself; one such value never costs the other keys.
TEST(PrefsLoad, HeldBackValueIsWrittenBackAsTheFileHadIt) {
  struct Case {
    const char* name;
    // Raw JSON text, with the quotes for a string. It is compared character by character, so 1e300
    // must not come back as 1e+300.
    std::string coins;         // the value's text in the file
    // Kept apart from coins because the log may print a value in its own way, such as 1e+300 for
    // 1e300.
    std::string_view logSays;  // part of the report
  };
  // The brackets are balanced, so this is well-formed JSON and costs only its own key, unlike the
  // unclosed brackets that make a whole file broken.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const Case cases[] = {
      {"beyond a double", "1e400", "number overflow"},
      {"huge float", "1e300", "number 1e+300"},
      {"beyond int32", "9999999999", "outside int32"},
      {"fraction", "1.5", "number 1.5"},
      {"null", "null", "null"},
      {"object", R"({"gold": 5})", "object"},
      {"invalid UTF-8", "\"\xff\xfe\"", "UTF-8"},
      {"nested 100000 deep", deep, "deeper than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path main = dir.path() / "prefs.json";
    // The odd value sits between two good keys, so loading must find where it ends to reach Hero.
    writeText(main, "{\"format\": 1, \"values\": {\"level\": 4, \"coins\": " + c.coins + ", \"Hero\": \"purchased\"}}");
    QuietLog log;
    Prefs prefs(log, dir.path());
    EXPECT_EQ(prefs.getInt("level"), 4) << "the other keys load";
    EXPECT_EQ(prefs.getString("Hero"), "purchased");
    EXPECT_TRUE(prefs.hasKey("coins"));
    // heldBack returns null for a key without held-back text, so this must stop the test before
    // the next line dereferences it.
    ASSERT_NE(prefs.heldBack("coins"), nullptr);
    EXPECT_EQ(*prefs.heldBack("coins"), c.coins);
    EXPECT_NE(lineWith(log, {main.string(), "key 'coins'", c.logSays, "kept it as it is in the file"}), "")
        << testing::PrintToString(log.lines());
    EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.json.corrupt-").empty());

    // Two saves: the value is in prefs.json and in the previous copy.
    prefs.setInt("level", 5);
    ASSERT_TRUE(prefs.save());
    // After this second save the previous copy is the file written with level 5, no longer the one
    // made by hand. Finding the value there shows that the store itself wrote it.
    prefs.setInt("level", 6);
    ASSERT_TRUE(prefs.save());
    for (const char* name : {"prefs.json", "prefs.prev.json"})
      EXPECT_NE(readText(dir.path() / name).find("\"coins\": " + c.coins), std::string::npos) << name;
    QuietLog again;
    Prefs reloaded(again, dir.path());
    EXPECT_EQ(reloaded.getInt("level"), 6);
    ASSERT_NE(reloaded.heldBack("coins"), nullptr);
    EXPECT_EQ(*reloaded.heldBack("coins"), c.coins);

    // Writing the key is the game's decision, and then the held-back text is gone.
    reloaded.setInt("coins", 7);
    // The new int replaces the raw text already in memory, before any save.
    EXPECT_EQ(reloaded.heldBack("coins"), nullptr);
    ASSERT_TRUE(reloaded.save());
    QuietLog last;
    EXPECT_EQ(Prefs(last, dir.path()).getInt("coins"), 7);
    EXPECT_EQ(lineWith(last, {"coins"}), "");
  }
}

TEST(PrefsLoad, KeyThatIsNotUtf8AndRepeatedKeysAreReported) {
  TempDir dir;
  const fs::path main = dir.path() / "prefs.json";
  // The hex escape stops at r, which is not a hex digit, so the key holds the single byte 0xff,
  // which never occurs in valid UTF-8.
  const std::string badKey = "\"he\xffro\"";
  writeText(main, "{\"format\": 1, \"values\": {\"coins\": 5, " + badKey + ": 1, \"level\": 2, \"coins\": 80}}");
  QuietLog log;
  Prefs prefs(log, dir.path());
  EXPECT_EQ(prefs.getInt("coins"), 80) << "the last of a repeated key counts";
  EXPECT_EQ(prefs.getInt("level"), 2);
  EXPECT_NE(lineWith(log, {main.string(), "key 'coins' appears more than once"}), "") << testing::PrintToString(log.lines());
  EXPECT_NE(lineWith(log, {main.string(), "is not valid UTF-8", "kept it and its value"}), "");
  prefs.setInt("level", 3);
  ASSERT_TRUE(prefs.save());
  // Here the key's own bytes must survive as well as its value, so the search covers the pair as
  // it stood in the file.
  EXPECT_NE(readText(main).find(badKey + ": 1"), std::string::npos) << readText(main);
  QuietLog again;
  EXPECT_EQ(Prefs(again, dir.path()).getInt("level"), 3);
  EXPECT_EQ(lineWith(again, {"appears more than once"}), "") << "the save wrote the key once";
}

TEST(PrefsSave, FailureNamesTheFileAndTheReason) {
  struct Case {
    const char* name;
    // Sets up the obstacle under root before the store is constructed.
    std::function<fs::path(const fs::path& root)> prepare;  // returns the prefs directory
    // Taken from strerror, so the test does not depend on the exact wording of the C library.
    std::string reason;
  };
  const Case cases[] = {
      {"directory path runs through a file",
       [](const fs::path& root) {
         writeText(root / "file", "x");
         return root / "file" / "sub";
       },
       std::strerror(ENOTDIR)},
      {"temporary file name taken by a directory",
       [](const fs::path& root) {
         fs::create_directories(root / "data" / "prefs.json.tmp");
         return root / "data";
       },
       std::strerror(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    const fs::path dir = c.prepare(root.path());
    QuietLog log;
    // Constructing the store on an unusable directory must work; the trouble is reported when it
    // saves.
    Prefs prefs(log, dir);
    prefs.setInt("level", 3);
    // A failed save keeps both the value and the dirty flag, so a later try still has everything
    // to write.
    EXPECT_FALSE(prefs.save());
    EXPECT_TRUE(prefs.dirty());
    EXPECT_EQ(prefs.getInt("level"), 3);
    EXPECT_NE(lineWith(log, {"cannot save " + (dir / "prefs.json").string(), c.reason}), "")
        << testing::PrintToString(log.lines());
    EXPECT_NE(prefs.saveError().find(c.reason), std::string::npos) << prefs.saveError();
    // Told once however often it fails; every save still tries.
    EXPECT_EQ(prefs.unreportedSaveFailure(), prefs.saveError());
    // The call above returned the reason and marked it as told, so this second failure in the same
    // run leaves nothing new to report.
    EXPECT_FALSE(prefs.save());
    EXPECT_EQ(prefs.unreportedSaveFailure(), "");
  }
}

TEST(PrefsSave, SaveThatWorksAgainClearsTheFailure) {
  TempDir root;
  const fs::path dir = root.path() / "data";
  fs::create_directories(dir / "prefs.json.tmp");
  QuietLog log;
  Prefs prefs(log, dir);
  prefs.setInt("coins", 60);
  EXPECT_FALSE(prefs.save());
  // Reading the failure also marks it as told. The last check of this test can therefore pass only
  // if the successful save in between reset that mark.
  EXPECT_NE(prefs.unreportedSaveFailure(), "");

  // The directory in the way is empty, so a plain remove is enough to free the temporary file's
  // name.
  fs::remove(dir / "prefs.json.tmp");
  EXPECT_TRUE(prefs.save()) << "the next save tries again";
  EXPECT_EQ(prefs.saveError(), "");
  EXPECT_NE(lineWith(log, {"saved " + (dir / "prefs.json").string() + " again"}), "");
  EXPECT_EQ(Prefs(log, dir).getInt("coins"), 60);

  fs::create_directories(dir / "prefs.json.tmp");
  prefs.setInt("coins", 70);
  EXPECT_FALSE(prefs.save());
  EXPECT_NE(prefs.unreportedSaveFailure(), "") << "a new run of failures is told again";
}

TEST(Prefs, DefaultDirectoryFollowsXdgThenHome) {
  struct Saved {
    const char* name;
    // Empty means the variable was not set, which differs from being set to "".
    std::optional<std::string> value;
  };
  Saved saved[] = {{"XDG_DATA_HOME", {}}, {"HOME", {}}};
  // The value is copied into a string because the pointer from getenv may stop being valid once
  // setenv changes the variable.
  for (Saved& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;

  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* app;
    fs::path expected;
  };
  // An absolute XDG_DATA_HOME wins. When it is unset, empty or relative, .local/share under HOME
  // is used, and when HOME is unset or empty too, a directory relative to the working directory.
  const Case cases[] = {
      {"/x/data", "/h", "roarstrike", "/x/data/roarstrike"},
      {"/x/data", "/h", "other", "/x/data/other"},
      {nullptr, "/h", "roarstrike", "/h/.local/share/roarstrike"},
      {"", "/h", "roarstrike", "/h/.local/share/roarstrike"},
      {"relative/data", "/h", "roarstrike", "/h/.local/share/roarstrike"},
      {nullptr, nullptr, "roarstrike", "./roarstrike-data"},
      {"", "", "roarstrike", "./roarstrike-data"},
  };
  auto put = [](const char* name, const char* value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  for (const Case& c : cases) {
    put("XDG_DATA_HOME", c.xdg);
    put("HOME", c.home);
    EXPECT_EQ(Prefs::defaultDirectory(c.app), c.expected)
        << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
  }
  // The environment belongs to the whole process, so it is put back for the other tests. The loop
  // uses EXPECT and not ASSERT, so a mismatch does not return before this line.
  for (const Saved& s : saved) put(s.name, s.value ? s.value->c_str() : nullptr);
}

// A child saves in a loop and is killed at random moments; every load after a
// kill must see a consistent state that is the last acknowledged save or the
// one in flight, and must never have to fall back on recovery.
TEST(PrefsDurability, KilledAtAnyMomentLeavesOldOrNewState) {
  TempDir dir;
  // The seed appears in the trace of a failure. It fixes the delays, but where a kill lands also
  // depends on scheduling.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // The value loaded in the round before. The directory is shared by all rounds, so the count goes
  // on from there.
  int32_t counter = 0;
  int roundsWithProgress = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      QuietLog log;
      Prefs prefs(log, dir.path());
      // Has no end condition: the child leaves this loop only by the kill or through one of the
      // _exit calls.
      for (int32_t k = prefs.getInt("counter") + 1;; ++k) {
        prefs.setInt("counter", k);
        // Ties the three keys to one k: for k = 3 they are 3, 22 and "3". A state mixed from two
        // saves would break the relation.
        prefs.setInt("check", k * 7 + 1);
        prefs.setString("text", std::to_string(k));
        // _exit skips the destructors and exit handlers that the child copied from the parent. The
        // codes 2 and 3 tell a failed save from a failed pipe write.
        if (!prefs.save()) ::_exit(2);
        // Sent only after save() returned true, so each number in the pipe is an acknowledged
        // save. A pipe write this small is atomic, so the kill cannot leave half a number.
        if (::write(fds[1], &k, sizeof k) != sizeof k) ::_exit(3);
      }
    }
    ::close(fds[1]);
    // Waits 0 to 29999 microseconds, so the kill may come before the first save, during one or
    // between two.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with status " << WEXITSTATUS(status);

    // If the child died before it acknowledged anything, the pipe is empty and the last round's
    // value still stands.
    int32_t acked = counter;
    // Reads until end of file and keeps the last number. The end comes only because the child is
    // dead and the parent has closed its own write end; with that end open, read would block for
    // good.
    for (int32_t k; ::read(fds[0], &k, sizeof k) == static_cast<ssize_t>(sizeof k);) acked = k;
    ::close(fds[0]);

    QuietLog log;
    Prefs prefs(log, dir.path());
    ASSERT_EQ(lineWith(log, {"could not"}), "") << testing::PrintToString(log.lines());
    // Killed before the very first save, the child leaves no files at all; that counts as a normal
    // first start and must not be reported as a missing file.
    ASSERT_EQ(lineWith(log, {"is missing"}), "") << testing::PrintToString(log.lines());
    const int32_t loaded = prefs.getInt("counter");
    // Example: 41 was acknowledged and the kill came after save 42 reached the disk but before its
    // pipe write, so 42 loads. Anything lower is a lost save.
    ASSERT_TRUE(loaded == acked || loaded == acked + 1) << "loaded " << loaded << ", acknowledged " << acked;
    // A count of 0 means that nothing has been saved yet, so the other two keys do not exist.
    if (loaded > 0) {
      ASSERT_EQ(prefs.getInt("check"), loaded * 7 + 1);
      ASSERT_EQ(prefs.getString("text"), std::to_string(loaded));
    }
    roundsWithProgress += loaded > counter;
    // Takes the loaded value and not the acknowledged one, because the next child starts at loaded
    // + 1.
    counter = loaded;
  }
  EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.json.corrupt-").empty());
  // Guards against a test that passes only because nothing was ever saved.
  EXPECT_GT(roundsWithProgress, 10) << "final counter " << counter;
}

}  // namespace
