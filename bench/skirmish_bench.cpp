// The city skirmish at three sizes, each measured on the engine and on the raw libraries
// by turns, so that whatever else the machine does lands on both alike:
//   bench=skirmish world=engine bodies=200 agents=100 ms_per_frame_median=1.234 vs_raw=0.85 target_vs_raw=1.1 ok=1
//   bench=skirmish world=raw bodies=200 agents=100 ms_per_frame_median=1.456
// The engine should stay within 1.1x of the raw world; its line carries the verdict, and
// stderr the details that explain a miss.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "bench/bench.h"
#include "bench/skirmish.h"

namespace bench::skirmish {

using engine::Vec3;

std::vector<StaticBox> staticBoxes() {
  std::vector<StaticBox> out;
  out.push_back({{0, -0.5f, 0}, {2 * kGroundHalf, 1, 2 * kGroundHalf}});
  for (int row = 0; row < kBlocksPerSide; ++row)
    for (int col = 0; col < kBlocksPerSide; ++col) {
      const float x = -kGroundHalf + (static_cast<float>(col) + 0.5f) * kBlockPitch;
      const float z = -kGroundHalf + (static_cast<float>(row) + 0.5f) * kBlockPitch;
      out.push_back({{x, kBlockHeight / 2, z}, {kBlockWidth, kBlockHeight, kBlockWidth}});
    }
  return out;
}

namespace {

// Street centres between the blocks: -75, -50 ... 75.
float street(int k) { return -kGroundHalf + static_cast<float>(k + 1) * kBlockPitch; }
constexpr int kStreets = kBlocksPerSide - 1;

}  // namespace

std::vector<Vec3> crateSpots(int count) {
  // Seven lanes 1.5 m apart on each north-south street, a crate every 2 m along them.
  std::vector<Vec3> spots;
  for (int k = 0; k < kStreets; ++k)
    for (int lane = -3; lane <= 3; ++lane)
      for (float z = -96; z <= 96; z += 2) spots.emplace_back(street(k) + 1.5f * lane, kCrateSize / 2 + 0.01f, z);
  if (count > static_cast<int>(spots.size()))
    throw std::runtime_error("skirmish: " + std::to_string(count) + " crates do not fit the " +
                             std::to_string(spots.size()) + " spots on the streets");
  std::mt19937 rng(7);
  std::shuffle(spots.begin(), spots.end(), rng);
  spots.resize(static_cast<std::size_t>(count));
  return spots;
}

std::vector<Vec3> agentSpots(int count) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> along(-95, 95), across(-4, 4);
  std::vector<Vec3> spots;
  for (int i = 0; i < count; ++i) {
    const float x = along(rng);
    const float z = street(i % kStreets) + across(rng);
    spots.emplace_back(x, 0, z);
  }
  return spots;
}

Vec3 circlingPoint(std::int64_t frame) {
  const double a = glm::two_pi<double>() * static_cast<double>(frame) * kDt / kCirclePeriod;
  return {kCircleRadius * static_cast<float>(std::cos(a)), 0, kCircleRadius * static_cast<float>(std::sin(a))};
}

Vec3 crateImpulse(int crate, std::int64_t push) {
  // A hash rather than a generator, so the worlds need not draw in the same order.
  std::uint64_t h = static_cast<std::uint64_t>(crate) * 0x9e3779b97f4a7c15ull ^ static_cast<std::uint64_t>(push) * 0xbf58476d1ce4e5b9ull;
  h ^= h >> 31;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 29;
  const float a = static_cast<float>(h % 3600) / 3600.0f * glm::two_pi<float>();
  return kCrateMass * Vec3(4 * std::cos(a), 3, 4 * std::sin(a));  // 4 m/s sideways, 3 m/s up
}

namespace {

constexpr int kWarmFrames = 60;
constexpr int kRounds = 10;
constexpr int kFramesPerTurn = 30;  // each world's turn in a round
constexpr double kTargetVsRaw = 1.1;  // engine time over raw time

struct Size {
  int crates, agents;
};
constexpr Size kSizes[] = {{200, 100}, {500, 300}, {1000, 1000}};

void timeFrames(World& w, int frames, std::vector<double>& ms) {
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    w.frame();
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
}

// A world that skipped part of the work would look fast.
void check(const World& w, const char* name, const Size& s, std::int64_t frames) {
  const std::string where = std::string("skirmish ") + name + " (" + std::to_string(s.crates) + " crates, " +
                            std::to_string(s.agents) + " agents): ";
  if (w.agentsOnMesh() != s.agents)
    throw std::runtime_error(where + std::to_string(w.agentsOnMesh()) + " agents on the navigation mesh, expected " +
                             std::to_string(s.agents));
  const Tally& t = w.tally();
  if (t.rays != frames * s.agents)
    throw std::runtime_error(where + std::to_string(t.rays) + " rays cast, expected " + std::to_string(frames * s.agents));
  if (t.overlaps != (frames + kOverlapEvery - 1) / kOverlapEvery)
    throw std::runtime_error(where + std::to_string(t.overlaps) + " overlap queries, expected one every " +
                             std::to_string(kOverlapEvery) + " frames");
  if (t.pushed == 0) throw std::runtime_error(where + "no crate was pushed");
}

std::vector<Figures> measureSkirmish() {
  std::vector<Figures> lines;
  for (const Size& s : kSizes) {
    auto eng = makeEngineWorld(s.crates, s.agents);
    auto raw = makeRawWorld(s.crates, s.agents);
    if (eng->navPolygons() != raw->navPolygons())
      std::fprintf(stderr, "skirmish: the engine's mesh has %d polygons, the raw one %d\n", eng->navPolygons(),
                   raw->navPolygons());
    for (int i = 0; i < kWarmFrames; ++i) {
      eng->frame();
      raw->frame();
    }
    std::vector<double> engMs, rawMs;
    for (int r = 0; r < kRounds; ++r) {
      // Who goes first swaps each round: the second of a pair runs on caches the first cooled.
      if (r % 2 == 0) {
        timeFrames(*eng, kFramesPerTurn, engMs);
        timeFrames(*raw, kFramesPerTurn, rawMs);
      } else {
        timeFrames(*raw, kFramesPerTurn, rawMs);
        timeFrames(*eng, kFramesPerTurn, engMs);
      }
    }
    const std::int64_t frames = kWarmFrames + kRounds * kFramesPerTurn;
    check(*eng, "engine", s, frames);
    check(*raw, "raw", s, frames);

    const double e = bench::median(engMs), w = bench::median(rawMs);
    for (auto [name, ms] : {std::pair{"engine", e}, std::pair{"raw", w}}) {
      Figures f;
      f.setText("world", name);
      f.set("bodies", s.crates);
      f.set("agents", s.agents);
      f.set("ms_per_frame_median", ms, 3);
      if (std::string_view(name) == "engine") {
        f.set("vs_raw", e / w, 2);
        f.set("target_vs_raw", kTargetVsRaw, 1);
        f.verdict(e / w <= kTargetVsRaw);
      }
      lines.push_back(std::move(f));
    }
    const Tally& te = eng->tally();
    const Tally& tr = raw->tally();
    auto pct = [](std::int64_t a, std::int64_t b) { return b > 0 ? 100.0 * static_cast<double>(a) / static_cast<double>(b) : 0.0; };
    std::fprintf(stderr,
                 "skirmish bodies=%d agents=%d: engine/raw %.2f (target %.1f) | engine vs raw: ray hits %.0f%%/%.0f%%, "
                 "overlap hits %lld/%lld, awake crates %d/%d, chase distance %.1f/%.1f m\n",
                 s.crates, s.agents, e / w, kTargetVsRaw, pct(te.rayHits, te.rays), pct(tr.rayHits, tr.rays),
                 static_cast<long long>(te.overlapHits), static_cast<long long>(tr.overlapHits), eng->awakeCrates(),
                 raw->awakeCrates(), eng->meanChaseDistance(), raw->meanChaseDistance());
  }
  return lines;
}

const Registrar reg{{.name = "skirmish", .measure = measureSkirmish}};

}  // namespace
}  // namespace bench::skirmish
