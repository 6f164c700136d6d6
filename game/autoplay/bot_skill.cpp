#include "game/autoplay/bot_skill.h"

#include <array>

namespace game::autoplay {

namespace {

// A person's reaction to something seen is a quarter to half a second; turning a camera
// by stick or mouse tops out at a few hundred degrees a second. The novice reads only the
// middle of the minimap and forgets an enemy gone from view after a few seconds.
const std::array<SkillProfile, 3> kProfiles = {{
    {.skill = Skill::novice,
     .reactionSeconds = 0.4f,
     .turnDegreesPerSecond = 150,
     .aimErrorDegrees = 8,
     .seesEverything = false,
     .nearRingFraction = 0.35f,
     .viewDistance = 35,
     .memorySeconds = 4,
     .earlyChance = 0.35f,
     .earlyMetres = 1.4f,
     .lateSeconds = 0.6f,
     .discMissChance = 0.15f,
     .lionRange = 15,
     .blowSpacingSeconds = 2.5f,
     .retargetSeconds = 1.5f,
     .sprints = false,
     .firstLookSeconds = 5,
     .pausesPerMinute = 15,
     .pauseSeconds = 2},
    {.skill = Skill::average,
     .reactionSeconds = 0.25f,
     .turnDegreesPerSecond = 300,
     .aimErrorDegrees = 4,
     .seesEverything = false,
     .nearRingFraction = 0.6f,
     .viewDistance = 50,
     .memorySeconds = 6,
     .earlyChance = 0.2f,
     .earlyMetres = 0.9f,
     .lateSeconds = 0.3f,
     .discMissChance = 0.05f,
     .lionRange = 25,
     .blowSpacingSeconds = 1.5f,
     .retargetSeconds = 0.6f,
     .firstLookSeconds = 2,
     .pausesPerMinute = 6,
     .pauseSeconds = 0.7f},
    {.skill = Skill::expert},
}};

constexpr std::array<std::string_view, 3> kNames = {"novice", "average", "expert"};

}  // namespace

const SkillProfile& skillProfile(Skill skill) { return kProfiles[static_cast<std::size_t>(skill)]; }

std::string_view skillName(Skill skill) { return kNames[static_cast<std::size_t>(skill)]; }

std::optional<Skill> parseSkill(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<Skill>(i);
  return std::nullopt;
}

}  // namespace game::autoplay
