// The skirmish scene played headless against a scripted hero who mostly stands his ground:
// soldiers walk up, stop and fire in bursts; the super soldier charges its area attack; the
// robot waits, chases and fires; a civilian hurries while the hero is near; a car blows up.
// Each case silences the kinds it does not watch, so the hero's losses are the watched kind's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/run_binary.h"
#include "tests/support/temp_runtime.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

// Holds the parsed results themselves, so a test can go on reading them after play's temporary
// folder has gone out of scope.
struct Session {
  json dumps, errors;
};

// Runs the steps after loading the skirmish with a hero who can take a long fight.
Session play(const std::vector<std::string>& silenced, const std::string& steps) {
  TempDir dir;
  // Each piece of this prefix ends in a comma because the caller's steps are spliced straight
  // after it. The steps therefore must not be empty, begin with a comma or end with one, or the
  // script is no longer valid JSON.
  std::string pre = R"({"load": "skirmish"},
    {"set": {"object": "Grimhold", "component": "playerHealth", "field": "currentHealth", "value": 100000}},)";
  for (const auto& who : silenced) {
    // rfind with position 0 is a starts-with test. "Gun.L" gets the setting on robotWeapon, while
    // "Soldier A" gets it on enemyAI; both empty the aimLayer list. A new shooter whose name fits
    // neither rule needs a branch of its own.
    if (who.rfind("Gun", 0) == 0)
      pre += R"({"set": {"object": ")" + who + R"(", "component": "robotWeapon", "field": "aimLayer", "value": []}},)";
    else
      pre += R"({"set": {"object": ")" + who + R"(", "component": "enemyAI", "field": "aimLayer", "value": []}},)";
    if (who == "Super Soldier")  // and its blow, which no hero survives
      pre += R"({"set": {"object": "Super Soldier", "component": "enemyAI", "field": "superSoldierParameters/tags", "value": []}},)";
  }
  dir.write("steps.json", R"({"steps": [)" + pre + steps + "]}");
  // EXPECT rather than ASSERT, since gtest's fatal checks only compile in functions returning
  // void. After a failed run the parse below still happens, and it throws if no readable out.json
  // was written.
  EXPECT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, dir.path()), 0);
  json out = json::parse(std::ifstream(dir.path() / "out.json"));
  // out is not const, so a missing key reads as null instead of being undefined. A null has size
  // 0, which the callers' check on the number of dumps then catches.
  return {out["dumps"], out["errors"]};
}

const std::vector<std::string> kSoldiers = {"Soldier A", "Soldier B", "Soldier C"};
const std::vector<std::string> kGuns = {"Gun.L", "Gun.R"};

// Joins lists of names to silence. The left side is taken by value, so the shared constants stay
// as they are. A braced list cannot be an operand of +, which is why callers spell out the vector
// type around "Super Soldier".
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Works only on a dump whose fields include kHero. If it is absent the test is marked failed and 0
// comes back, so a loss computed from that value means nothing.
double heroHealth(const json& dump) {
  for (const auto& f : dump["fields"])
    if (f["object"] == "Grimhold" && f["field"] == "currentHealth") return f["value"].get<double>();
  ADD_FAILURE() << "no hero health in " << dump.dump();
  return 0;
}
// The first entry matching both names wins. A missing one gives a JSON null, which fails a
// comparison with true or false and throws when read as a double, so a misspelt field cannot pass
// unnoticed.
json field(const json& dump, const std::string& object, const std::string& name) {
  for (const auto& f : dump["fields"])
    if (f["object"] == object && f["field"] == name) return f["value"];
  return nullptr;
}
// Counts entries equal to the whole line; one that merely contains the text is not counted.
int count(const json& log, const std::string& line) {
  int n = 0;
  for (const auto& l : log) n += l.get<std::string>() == line;
  return n;
}
// Leaves out y, so characters standing at different heights are compared by ground distance alone:
// (0, 9, 0) and (3, 0, 4) are 5 apart.
double flatDistance(const json& a, const json& b) {
  const double dx = a[0].get<double>() - b[0].get<double>(), dz = a[2].get<double>() - b[2].get<double>();
  return std::sqrt(dx * dx + dz * dz);
}

// A complete field request, closed by its brace, to be joined to others with a comma. The short
// prefixes inside the tests stop midway instead, and each use supplies the field name and the
// closing brace.
const char* kHero = R"({"object": "Grimhold", "component": "playerHealth", "field": "currentHealth"})";

// The dumps fall at 0, 6 and 12 seconds. The first interval covers the approach, the second the
// stand and the shooting, so the health lost is taken from the second alone.
TEST(Skirmish, SoldiersWalkUpStopAndFireInBursts) {
  const std::string a = R"({"object": "Soldier A", "component": "enemyAI", "field": )";
  const Session s = play(std::vector<std::string>{"Super Soldier"} + kGuns, std::string(R"(
    {"dump": {"positions": ["Soldier A", "Grimhold"]}},
    {"wait": 6},
    {"dump": {"positions": ["Soldier A"], "fields": [)") + kHero + ", " + a + R"("inRange"}]}},
    {"wait": 6},
    {"dump": {"log": true, "positions": ["Soldier A"], "fields": [)" + kHero + ", " + a + R"("curDistance"}]}}
  )");
  ASSERT_EQ(s.dumps.size(), 3u) << s.errors.dump();
  const json& start = s.dumps[0]["positions"];
  // The hero gets no movement input here, so his starting position serves for both distances. The
  // soldier must have closed more than 3 units of the gap.
  EXPECT_LT(flatDistance(s.dumps[1]["positions"]["Soldier A"], start["Grimhold"]),
            flatDistance(start["Soldier A"], start["Grimhold"]) - 3)
      << "walked toward the hero";
  EXPECT_EQ(field(s.dumps[1], "Soldier A", "inRange"), true);
  EXPECT_LT(flatDistance(s.dumps[2]["positions"]["Soldier A"], s.dumps[1]["positions"]["Soldier A"]), 0.05)
      << "stands while in range";
  const double lost = heroHealth(s.dumps[1]) - heroHealth(s.dumps[2]);
  // Three soldiers, 0.075 a frame each (0.015 times the hero's 5) while they hit: hurt,
  // but with gaps between the bursts.
  EXPECT_GT(lost, 10);
  // 360 frames are the six-second wait at 60 a second. Unbroken fire would cost 0.075 * 3 * 360 =
  // 81, and the factor 0.9 sets the limit at 72.9, so pauses must take up at least a tenth of the
  // time.
  EXPECT_LT(lost, 0.075 * 3 * 360 * 0.9);
  // The line does not say who stopped, so this is a total over the soldiers, not proof that each
  // one paused.
  EXPECT_GE(count(s.dumps[2]["log"], "shooting stopped."), 3);
  EXPECT_LT(field(s.dumps[2], "Soldier A", "curDistance").get<double>(), 13.5);
}

// The first dump, at 10 seconds, has to land inside the charge: started, invincible, blow still to
// come. The second, at 16, has to land after it. Changing the walking distance or the charge time
// can push either dump out of its phase.
TEST(Skirmish, TheSuperSoldierChargesItsAreaAttackAndCannotBeHurtMeanwhile) {
  const std::string ss = R"({"object": "Super Soldier", "component": )";
  const Session s = play(kSoldiers + kGuns, std::string(R"(
    {"wait": 10},
    {"dump": {"log": true, "fields": [)") + kHero + ", " + ss + R"("CharHealth", "field": "invincible"}, )" + ss +
                                               R"("enemyAI", "field": "inRange"}], "active": ["Super Charge"]}},
    {"wait": 6},
    {"dump": {"log": true, "fields": [)" + kHero + ", " + ss + R"("CharHealth", "field": "invincible"}]}}
  )");
  ASSERT_EQ(s.dumps.size(), 2u) << s.errors.dump();
  // Fatal, because the charge checks below say nothing about a super soldier who never arrived.
  ASSERT_EQ(field(s.dumps[0], "Super Soldier", "inRange"), true) << "walked up to the hero";
  EXPECT_EQ(count(s.dumps[0]["log"], "starting Default super attack."), 1);
  EXPECT_EQ(field(s.dumps[0], "Super Soldier", "invincible"), true);
  // The blow lands on a hero who stayed within its reach: two calls of 100 per instance.
  const double lost = heroHealth(s.dumps[0]) - heroHealth(s.dumps[1]);
  // Needed beside the remainder check, which a loss of 0 would also pass.
  EXPECT_GE(lost, 1000);
  // Only whole thousands may be lost between the dumps. A loss of 2000 passes, while 2000.075
  // would show that something other than the blow had also hurt the hero.
  EXPECT_EQ(std::fmod(lost, 1000.0), 0) << lost;
  EXPECT_EQ(field(s.dumps[1], "Super Soldier", "invincible"), false);
}

// Dumps at 2.5 and 3.5 seconds sit on either side of the three-second wait. The 22 seconds that
// follow leave time for the chase, and the last 4 measure standing still and firing. The guns are
// left out of the silenced list, so the hero's loss can be put down to them.
TEST(Skirmish, TheRobotWaitsThreeSecondsThenChasesStopsInRangeAndFires) {
  const std::string r = R"({"object": "Robot", "component": "robotAI", "field": )";
  const Session s = play(kSoldiers + std::vector<std::string>{"Super Soldier"}, std::string(R"(
    {"wait": 2.5},
    {"dump": {"positions": ["Robot"], "fields": [)") + r + R"("initialized"}]}},
    {"wait": 1},
    {"dump": {"fields": [)" + r + R"("initialized"}]}},
    {"wait": 22},
    {"dump": {"positions": ["Robot", "Grimhold"], "fields": [)" + kHero + ", " + r + R"("closeEnough"}]}},
    {"wait": 4},
    {"dump": {"positions": ["Robot"], "fields": [)" + kHero + R"(]}}
  )");
  ASSERT_EQ(s.dumps.size(), 4u) << s.errors.dump();
  EXPECT_EQ(field(s.dumps[0], "Robot", "initialized"), false);
  EXPECT_EQ(field(s.dumps[1], "Robot", "initialized"), true);
  // Fatal, since the distance, the standing still and the damage below all presume that the robot
  // has arrived.
  ASSERT_EQ(field(s.dumps[2], "Robot", "closeEnough"), true);
  EXPECT_LE(flatDistance(s.dumps[2]["positions"]["Robot"], s.dumps[2]["positions"]["Grimhold"]), 11.05);
  EXPECT_LT(flatDistance(s.dumps[3]["positions"]["Robot"], s.dumps[2]["positions"]["Robot"]), 0.05) << "it stands";
  EXPECT_GT(heroHealth(s.dumps[2]) - heroHealth(s.dumps[3]), 1) << "its guns hit the hero";
}

// The dumps fall at 1, 5 and 16 seconds. The hero leaves somewhere between the first two, so a
// ten-second calm-down ends between 11 and 15: after the second dump, which must still show the
// hurry, and before the third.
TEST(Skirmish, ACivilianHurriesWhileTheHeroIsNearAndCalmsDownTenSecondsAfter) {
  const std::string c = R"({"object": "Civilian A", "component": )";
  // Asks for both values in one string, so the three dumps stay alike. The threat flag and the
  // speed come from different components because the speed is meant to outlast the threat.
  const std::string fields = c + R"("WanderingAI", "field": "threat"}, )" + c + R"("NavAgent", "field": "speed"})";
  // Its wandering is pinned to where it stands, so only the hero's moves change its threat.
  const Session s = play(kSoldiers + kGuns + std::vector<std::string>{"Super Soldier"}, R"(
    {"set": {"object": "Civilian A", "component": "WanderingAI", "field": "wanderRadius", "value": 0}},
    {"wait": 1},
    {"dump": {"fields": [)" + fields + R"(]}},
    {"axis": "Vertical", "value": -1, "for": 3},
    {"wait": 1},
    {"dump": {"log": true, "fields": [)" + fields + R"(]}},
    {"wait": 11},
    {"dump": {"log": true, "fields": [)" + fields + R"(]}}
  )");
  ASSERT_EQ(s.dumps.size(), 3u) << s.errors.dump();
  EXPECT_EQ(field(s.dumps[0], "Civilian A", "threat"), true);
  EXPECT_NEAR(field(s.dumps[0], "Civilian A", "speed").get<double>(), 1.8, 1e-5) << "twice its walking pace";
  EXPECT_EQ(field(s.dumps[1], "Civilian A", "threat"), false) << "the hero walked off";
  EXPECT_NEAR(field(s.dumps[1], "Civilian A", "speed").get<double>(), 1.8, 1e-5) << "still hurrying";
  EXPECT_EQ(count(s.dumps[1]["log"], "being normal."), 0);
  EXPECT_NEAR(field(s.dumps[2], "Civilian A", "speed").get<double>(), 0.9, 1e-5);
  EXPECT_EQ(count(s.dumps[2]["log"], "being normal."), 1);
}

// The explosion is called directly, so no damage has to be dealt first. The wheel is looked at one
// second later, while it still exists, and again at six seconds, past its removal at five.
TEST(Skirmish, ACarBlowsUpAndItsWheelsFlyOffAndVanish) {
  const Session s = play(kSoldiers + kGuns + std::vector<std::string>{"Super Soldier"}, R"(
    {"wait": 1},
    {"dump": {"positions": ["Wheel FL"]}},
    {"call": {"object": "Car", "component": "pickableObject", "method": "explode"}},
    {"wait": 1},
    {"dump": {"positions": ["Wheel FL"], "fields": [{"object": "Car", "component": "pickableObject", "field": "exploded"}]}},
    {"wait": 5},
    {"dump": {"active": ["Wheel FL"]}}
  )");
  ASSERT_EQ(s.dumps.size(), 3u) << s.errors.dump();
  EXPECT_EQ(field(s.dumps[1], "Car", "exploded"), true);
  EXPECT_GT(flatDistance(s.dumps[0]["positions"]["Wheel FL"], s.dumps[1]["positions"]["Wheel FL"]), 0.5)
      << "thrown off";
  // The last dump deliberately asks for a wheel that is gone, so one error is the expected result.
  // Requiring exactly one also exposes any other step that failed.
  ASSERT_EQ(s.errors.size(), 1u) << s.errors.dump();
  EXPECT_NE(s.errors[0]["message"].get<std::string>().find("Wheel FL"), std::string::npos) << "removed after 5 s";
}

}  // namespace
