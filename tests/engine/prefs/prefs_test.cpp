/*
 * Exercises a small key/value store that lives in prefs.json, with prefs.prev.json as the copy to
 * fall back on. Most tests prepare or damage files in a temporary directory, build a Prefs on it,
 * and judge the outcome by the getters, the files left behind and the lines collected in the log.
 * Loading happens in the constructor, so a second Prefs on the same directory shows what is on
 * disk, as opposed to what the first holds in memory. The last test forks a child that saves until
 * it is killed, and checks what the parent can then load.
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

// Creates missing parent directories first, so a test can name a file in a directory that does not
// exist yet. The temporary stream closes at the end of its statement, so the text is on file
// before a Prefs is built.
void writeText(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Binary mode keeps bytes such as \0 and \xff intact for exact comparison. A file that cannot be
// opened reads as "".
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The line that contains every needle, or "" when none does.
std::string lineWith(const Log& log, std::initializer_list<std::string_view> needles) {
  for (const std::string& line : log.lines()) {
    bool all = true;
    // Needles may appear in any order, but all in the same line: two messages that each hold half
    // of them do not match.
    for (std::string_view n : needles) all = all && line.find(n) != std::string::npos;
    if (all) return line;
  }
  // Tests compare the result with "": EXPECT_NE means the message must be there, EXPECT_EQ that it
  // must not.
  return {};
}

// Looks at the directory itself, not below it. The iteration order is unspecified, so callers
// check the size before they use element 0.
std::vector<fs::path> filesStartingWith(const fs::path& dir, std::string_view prefix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
  return found;
}

// Turns off the echo but still collects lines, which lineWith searches.
struct QuietLog : Log {
  QuietLog() { setEcho(false); }
};

TEST(PrefsApi, ReadsWritesAndDeletesAlsoAfterReload) {
  // Every case ends with an expectation on key "k", checked on the live store and
  // again on a fresh store after save(). Saves in the middle make sure deletes and
  // type changes reach the disk, not only new keys.
  struct Case {
    const char* name;
    std::function<void(Prefs&)> act;
    // A row that shows -5 or "fb" expects the getter's fallback: the key is absent or holds the
    // other type. With has true and asInt -5, the key exists as a string, so "7" is not converted
    // to 7.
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
         // Deleting a key that was never set must do no harm; "k" still reads 1 afterwards.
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
         // No save comes before this, so deleteAll has to drop the pending 1 as well, and must not
         // swallow the string set after it.
         p.deleteAll();
         p.setString("k", "back");
       },
       true, -5, "back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    QuietLog log;
    auto check = [&](const Prefs& p) {
      EXPECT_EQ(p.hasKey("k"), c.has);
      EXPECT_EQ(p.getInt("k", -5), c.asInt);
      EXPECT_EQ(p.getString("k", "fb"), c.asString);
    };
    Prefs live(log, dir.path());
    c.act(live);
    check(live);
    // Also runs for the "missing" row, where nothing was set, so saving an untouched store must
    // succeed too.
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
  // Opened before the first save, this store finds nothing, which shows that setInt alone does not
  // write.
  EXPECT_FALSE(Prefs(log, dir.path()).hasKey("level"));

  ASSERT_TRUE(prefs.save());
  EXPECT_FALSE(prefs.dirty());
  prefs.setInt("level", 3);
  EXPECT_FALSE(prefs.dirty()) << "writing the same value changes nothing";
  // Never saved, so disk and memory differ from here on: 3 on disk, 4 in prefs.
  prefs.setInt("level", 4);
  EXPECT_TRUE(prefs.dirty());

  Prefs reloaded(log, dir.path());
  EXPECT_EQ(reloaded.getInt("level"), 3) << "the unsaved 4 must not be on disk";
  EXPECT_FALSE(reloaded.dirty());
  using Entries = std::vector<std::pair<std::string, Prefs::Value>>;
  // Entries come back in byte order of their keys, not in the order they were set: 'H' sorts
  // before 'c', so "Hero" precedes "coins".
  EXPECT_EQ(reloaded.entries(), (Entries{{"Hero", "purchased"}, {"coins", -7}, {"level", 3}}));

  // Other tools read this file, so its shape is fixed.
  EXPECT_EQ(nlohmann::json::parse(readText(dir.path() / "prefs.json")),
            nlohmann::json::parse(R"({"format": 1, "values": {"level": 3, "Hero": "purchased", "coins": -7}})"));
}

TEST(PrefsLoad, BrokenFileIsSetAsideAndPreviousCopyLoaded) {
  struct Case {
    const char* name;
    // Gets the text of a valid prefs.json and returns what replaces it. The torn write keeps the
    // first half; the other rows ignore the argument.
    std::function<std::string(const std::string& good)> broken;
  };
  const Case cases[] = {
      {"torn write", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
      {"empty", [](const std::string&) { return std::string(); }},
      {"garbage", [](const std::string&) { return std::string("\0\xff\x13zz", 5); }},
      {"top level not an object", [](const std::string&) { return std::string("[1, 2]"); }},
      {"no format", [](const std::string&) { return std::string(R"({"values": {"level": 9}})"); }},
      {"newer format", [](const std::string&) { return std::string(R"({"format": 2, "values": {}})"); }},
      {"values not an object", [](const std::string&) { return std::string(R"({"format": 1, "values": [1]})"); }},
      // Used to abort the process on every start.
      {"number beyond a double", [](const std::string&) { return std::string(R"({"format": 1, "values": {"a": 1e400}})"); }},
      {"nested too deep", [](const std::string&) { return std::string(100000, '['); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path main = dir.path() / "prefs.json";
    const fs::path prev = dir.path() / "prefs.prev.json";
    {
      // The second save turns the first file into prefs.prev.json, so the main file holds level 2
      // and the copy level 1. Reading 1 later therefore proves that the copy was used. The scope
      // ends this store before its file is damaged.
      QuietLog log;
      Prefs prefs(log, dir.path());
      prefs.setInt("level", 1);
      ASSERT_TRUE(prefs.save());
      prefs.setInt("level", 2);
      ASSERT_TRUE(prefs.save());
    }
    const std::string broken = c.broken(readText(main));
    writeText(main, broken);

    QuietLog log;
    Prefs prefs(log, dir.path());
    EXPECT_EQ(prefs.getInt("level"), 1) << "the previous copy is loaded";
    EXPECT_TRUE(prefs.dirty()) << "prefs.json no longer holds what is loaded";

    auto asides = filesStartingWith(dir.path(), "prefs.json.corrupt-");
    ASSERT_EQ(asides.size(), 1u);
    EXPECT_EQ(readText(asides[0]), broken) << "the broken file is kept byte for byte";
    // The broken file is moved, not copied, and loading alone writes no replacement; prefs.json
    // returns with the next save.
    EXPECT_FALSE(fs::exists(main));
    EXPECT_NE(lineWith(log, {main.string() + " could not be read (", "kept it as " + asides[0].string(),
                             "loaded the previous copy " + prev.string()}),
              "")
        << testing::PrintToString(log.lines());

    // Saving puts a good prefs.json back and later loads are quiet.
    ASSERT_TRUE(prefs.save());
    // A fresh log is needed because the first one already holds the "could not be read" line.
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
    // The text stops after the number, with both braces unclosed, so it cannot be parsed.
    writeText(main, "{\"format\": 1, \"values\": {\"level\": " + std::to_string(n));
    QuietLog log;
    Prefs prefs(log, dir.path());
    EXPECT_TRUE(prefs.entries().empty());
    EXPECT_NE(lineWith(log, {main.string(), "could not be read", "no previous copy", "starting empty"}), "");
    // Both rounds share the directory, so the count grows to 1 and then 2; the broken main file
    // below makes it 3.
    EXPECT_EQ(filesStartingWith(dir.path(), "prefs.json.corrupt-").size(), static_cast<std::size_t>(n));
  }

  // Both files broken: both are kept aside.
  writeText(main, "not json");
  writeText(prev, "{\"format\": 1");
  QuietLog log;
  Prefs prefs(log, dir.path());
  EXPECT_TRUE(prefs.entries().empty());
  EXPECT_EQ(filesStartingWith(dir.path(), "prefs.json.corrupt-").size(), 3u);
  // The prefix "prefs.json.corrupt-" does not match "prefs.prev.json.corrupt-", so the two counts
  // stay separate.
  auto prevAside = filesStartingWith(dir.path(), "prefs.prev.json.corrupt-");
  ASSERT_EQ(prevAside.size(), 1u);
  EXPECT_EQ(readText(prevAside[0]), "{\"format\": 1");
  EXPECT_NE(lineWith(log, {main.string(), prev.string() + " could not be read either",
                           "kept it as " + prevAside[0].string(), "starting empty"}),
            "")
      << testing::PrintToString(log.lines());
}

// An absent main file is logged as "is missing" and not as "could not be read". The kill test
// searches for both wordings, so keep them in step.
TEST(PrefsLoad, MissingFileFallsBackToPreviousCopy) {
  TempDir dir;
  writeText(dir.path() / "prefs.prev.json", R"({"format": 1, "values": {"level": 5}})");
  QuietLog log;
  Prefs prefs(log, dir.path());
  EXPECT_EQ(prefs.getInt("level"), 5);
  EXPECT_NE(lineWith(log, {(dir.path() / "prefs.json").string() + " is missing", "loaded the previous copy"}), "");
  ASSERT_TRUE(prefs.save());
  EXPECT_EQ(Prefs(log, dir.path()).getInt("level"), 5);
}

TEST(PrefsLoad, KeepsGoodValuesAndRejectsTheRest) {
  TempDir dir;
  const fs::path main = dir.path() / "prefs.json";
  // The low and high values are the ends of int32_t and are kept. One step past either end,
  // 2147483648 or -2147483649, is dropped and not clamped.
  writeText(main, R"({"format": 1, "values": {
      "level": 3, "Hero": "purchased", "low": -2147483648, "high": 2147483647,
      "float": 1.5, "flag": true, "nothing": null, "list": [1], "obj": {},
      "big": 2147483648, "small": -2147483649}})");
  QuietLog log;
  Prefs prefs(log, dir.path());
  using Entries = std::vector<std::pair<std::string, Prefs::Value>>;
  // Comparing the whole list also catches a rejected value that slips in converted, such as true
  // as 1 or 1.5 as 1.
  EXPECT_EQ(prefs.entries(), (Entries{{"Hero", "purchased"},
                                      {"high", std::numeric_limits<int32_t>::max()},
                                      {"level", 3},
                                      {"low", std::numeric_limits<int32_t>::min()}}));
  for (const char* key : {"float", "flag", "nothing", "list", "obj", "big", "small"})
    EXPECT_NE(lineWith(log, {main.string(), "key '" + std::string(key) + "'", "ignored"}), "") << key;
  EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.json.corrupt-").empty()) << "a readable file is not set aside";
}

TEST(PrefsSave, FailureNamesTheFileAndTheReason) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& root)> prepare;  // returns the prefs directory
    std::string reason;
  };
  const Case cases[] = {
      {"directory path runs through a file",
       [](const fs::path& root) {
         // No directory can be created below a regular file. Neither obstacle in this table relies
         // on permission bits, which root would bypass.
         writeText(root / "file", "x");
         return root / "file" / "sub";
       },
       std::strerror(ENOTDIR)},
      {"temporary file name taken by a directory",
       [](const fs::path& root) {
         // Ties the test to the name of the temporary file: if save() writes under another name,
         // this directory no longer blocks it.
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
    // Building the store on an unusable directory must work; the failure shows up in save().
    Prefs prefs(log, dir);
    prefs.setInt("level", 3);
    EXPECT_FALSE(prefs.save());
    // A failed save keeps the value and the dirty flag, so a later save can try again.
    EXPECT_TRUE(prefs.dirty());
    EXPECT_EQ(prefs.getInt("level"), 3);
    EXPECT_NE(lineWith(log, {"cannot save " + (dir / "prefs.json").string(), c.reason}), "")
        << testing::PrintToString(log.lines());
  }
}

TEST(Prefs, DefaultDirectoryFollowsXdgThenHome) {
  // The environment belongs to the whole process, so the old values are put back at the end. The
  // optional tells an unset variable from an empty one.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  Saved saved[] = {{"XDG_DATA_HOME", {}}, {"HOME", {}}};
  for (Saved& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;

  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* app;
    fs::path expected;
  };
  // XDG_DATA_HOME counts only when it is an absolute path; empty and relative values are treated
  // as unset. Next comes HOME with .local/share, and without either a directory relative to the
  // current one.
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
    // A failed EXPECT does not leave the function, so the loop finishes and the variables are
    // still restored.
    EXPECT_EQ(Prefs::defaultDirectory(c.app), c.expected)
        << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
  }
  for (const Saved& s : saved) put(s.name, s.value ? s.value->c_str() : nullptr);
}

// A child saves in a loop and is killed at random moments; every load after a
// kill must see a consistent state that is the last acknowledged save or the
// one in flight, and must never have to fall back on recovery.
TEST(PrefsDurability, KilledAtAnyMomentLeavesOldOrNewState) {
  TempDir dir;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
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
      // Continues from what the previous round left on disk: after a loaded 12 the first save here
      // is 13.
      for (int32_t k = prefs.getInt("counter") + 1;; ++k) {
        prefs.setInt("counter", k);
        // Ties the three values together: k = 5 gives 36 and "5". A file that mixes two saves
        // would break the relation.
        prefs.setInt("check", k * 7 + 1);
        prefs.setString("text", std::to_string(k));
        // _exit skips destructors and exit handlers, so the child neither removes the shared
        // directory nor returns into the test runner.
        if (!prefs.save()) ::_exit(2);
        // Acknowledges k only after save() has returned. A kill between the two leaves the disk
        // one ahead of the pipe, which is why acked + 1 is accepted below.
        if (::write(fds[1], &k, sizeof k) != sizeof k) ::_exit(3);
      }
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with status " << WEXITSTATUS(status);

    int32_t acked = counter;
    // Reads until end of file, which arrives because the child is dead and the parent has closed
    // its own write end; with that end open, this would block forever. If nothing was
    // acknowledged, acked stays at the previous counter.
    for (int32_t k; ::read(fds[0], &k, sizeof k) == static_cast<ssize_t>(sizeof k);) acked = k;
    ::close(fds[0]);

    QuietLog log;
    Prefs prefs(log, dir.path());
    ASSERT_EQ(lineWith(log, {"could not"}), "") << testing::PrintToString(log.lines());
    // Replacing the file must never leave a moment without prefs.json. A kill before the very
    // first save leaves no files at all, and that must not be logged as missing either.
    ASSERT_EQ(lineWith(log, {"is missing"}), "") << testing::PrintToString(log.lines());
    const int32_t loaded = prefs.getInt("counter");
    ASSERT_TRUE(loaded == acked || loaded == acked + 1) << "loaded " << loaded << ", acknowledged " << acked;
    // 0 means no save has reached the disk yet, so the other two keys do not exist.
    if (loaded > 0) {
      ASSERT_EQ(prefs.getInt("check"), loaded * 7 + 1);
      ASSERT_EQ(prefs.getString("text"), std::to_string(loaded));
    }
    roundsWithProgress += loaded > counter;
    // Takes the loaded value, not the acknowledged one, because the next child resumes from the
    // disk.
    counter = loaded;
  }
  EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.json.corrupt-").empty());
  // Guards against a test that passes only because nothing was ever saved.
  EXPECT_GT(roundsWithProgress, 10) << "final counter " << counter;
}

}  // namespace
