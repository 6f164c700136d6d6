#pragma once
// How well the bot plays. The expert sees every live enemy the minimap marks, turns at
// once and presses each attack the frame it is due. The lesser skills play as people do:
// they answer what they saw a reaction time ago, turn the camera at a limited speed and
// aim off by a little, know only what the camera shows and what the minimap's near ring
// marks (a mark pinned to the rim is no more than "somewhere over there"), press a blow a
// little early or late, and now and then do not notice a danger disc at all.
#include <optional>
#include <string>
#include <string_view>

namespace game::autoplay {

enum class Skill { novice, average, expert };

struct SkillProfile {
  Skill skill = Skill::expert;
  float reactionSeconds = 0;      // what is acted on was seen this long ago
  float turnDegreesPerSecond = 0; // the fastest the camera is turned; 0: as fast as the look axis goes
  float aimErrorDegrees = 0;      // spread of the aim around the target, redrawn now and then
  float aimRedrawSeconds = 1.5f;  // how long one aim error lasts
  bool seesEverything = true;     // every live mark, near or far, on screen or not
  float nearRingFraction = 1;     // the part of the minimap's radius whose marks are read
  float viewDistance = 0;         // metres the camera shows an enemy clearly
  float memorySeconds = 0;        // an enemy out of sight is remembered where it was seen
  float earlyChance = 0;          // a blow pressed early: the enemy still a little out of reach
  float earlyMetres = 0;          // how far out of reach, at most
  float lateSeconds = 0;          // a blow pressed late: up to this long after it was due
  float discMissChance = 0;       // a danger disc not noticed at all
  float lionRange = 0;            // metres within which the lion is sent; 0: the bot's own lionRange
  float blowSpacingSeconds = 1;   // at least this long between two blows: a person looks what the last one did
  float retargetSeconds = 0;      // a new enemy to go for is chosen only after this long
  bool sprints = true;            // holds the sprint button on the way to a far enemy (out of a disc, anyone does)
  float firstLookSeconds = 0;     // standing at the start to take in the street and the controls
  float pausesPerMinute = 0;      // a person stops now and then to look at the screen...
  float pauseSeconds = 0;         // ...for about this long (not while leaving a disc)
};

const SkillProfile& skillProfile(Skill skill);

std::string_view skillName(Skill skill);
// The skill called `name` ("novice", "average", "expert"), or nothing.
std::optional<Skill> parseSkill(std::string_view name);

}  // namespace game::autoplay
