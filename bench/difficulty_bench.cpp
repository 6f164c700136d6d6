// The difficulty curve: every level played by each skill of bot over a fixed set of
// seeds, one line per level and skill:
//   bench=difficulty level=1 skill=novice runs=20 win_rate=0.95 median_win_s=71.3
//     fastest_win_s=62.0 median_health=88.4 median_kills=4 target=win>=0.9,win_s>=60 ok=1
// Seconds and health are those of the wins. A line whose level and skill have a target
// on the curve says whether it was met. The runs go in child processes, at most four at
// a time (the machine is shared). ROARSTRIKE_DIFFICULTY_SEEDS (1 to 20) and
// ROARSTRIKE_DIFFICULTY_LEVELS ("1,4,8") cut a run down while tuning.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/autoplay_run.h"
#include "bench/bench.h"

namespace {

using game::autoplay::Skill;

constexpr int kSeeds = 20;
constexpr int kParallel = 4;
constexpr Skill kSkills[] = {Skill::novice, Skill::average, Skill::expert};

struct Job {
  int level;
  Skill skill;
  int seed;
};

struct Outcome {
  bool ok = false;  // the run finished and reported
  bool won = false;
  double seconds = 0, health = 0;
  int kills = 0;
  std::string error;
};

// The curve the shipped levels aim at: win rates in [low, high], and for level 1 the
// novice's fastest win no quicker than a minute.
struct Target {
  double low = 0, high = 1, fastestWin = 0;
  std::string text;
};

std::optional<Target> target(int level, Skill skill) {
  if (level == 1 && skill == Skill::novice) return Target{0.9, 1, 60, "win>=0.9,win_s>=60"};
  if (level == 4 && skill == Skill::novice) return Target{0.4, 0.7, 0, "win=0.4..0.7"};
  if (level == 4 && skill == Skill::average) return Target{0.85, 1, 0, "win>=0.85"};
  if (level == 8 && skill == Skill::novice) return Target{0, 0.3, 0, "win<=0.3"};
  if (level == 8 && skill == Skill::average) return Target{0.4, 0.7, 0, "win=0.4..0.7"};
  if (level == 8 && skill == Skill::expert) return Target{1, 1, 0, "win=1"};
  return std::nullopt;
}

int envCount(const char* name, int fallback, int most) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  if (*end || n < 1 || n > most)
    throw std::runtime_error(std::string(name) + " takes a whole number from 1 to " + std::to_string(most) + ", not '" + v + "'");
  return static_cast<int>(n);
}

std::vector<int> levels() {
  const int shipped = bench::shippedLevels();
  const char* v = std::getenv("ROARSTRIKE_DIFFICULTY_LEVELS");
  std::vector<int> out;
  if (!v || !*v) {
    for (int l = 1; l <= shipped; ++l) out.push_back(l);
    return out;
  }
  std::stringstream in(v);
  std::string item;
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    const long l = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end || l < 1 || l > shipped)
      throw std::runtime_error("ROARSTRIKE_DIFFICULTY_LEVELS lists levels 1 to " + std::to_string(shipped) +
                               " by commas, not '" + v + "'");
    out.push_back(static_cast<int>(l));
  }
  return out;
}

// In the child: play, write one line to `fd`, and leave without running the parent's
// clean-ups (the shared data folder belongs to the parent).
[[noreturn]] void runChild(const Job& job, int fd) {
  std::string line;
  try {
    const game::BotSetup setup{.skill = job.skill};
    const std::string folder = "difficulty-" + std::to_string(job.level) + "-" +
                               std::string(game::autoplay::skillName(job.skill)) + "-" + std::to_string(job.seed);
    const game::AutoplayResult r = bench::playBotLevel(job.level, setup, static_cast<std::uint64_t>(job.seed), folder).result;
    char buf[128];
    std::snprintf(buf, sizeof buf, "ok %d %.3f %.3f %d\n", r.decided && r.won ? 1 : 0, r.seconds, r.heroHealth, r.kills);
    line = buf;
  } catch (const std::exception& e) {
    line = std::string("error ") + e.what() + "\n";
  }
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  _exit(0);
}

Outcome readOutcome(int fd) {
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  Outcome o;
  std::istringstream in(text);
  std::string kind;
  in >> kind;
  if (kind == "ok") {
    int won = 0;
    in >> won >> o.seconds >> o.health >> o.kills;
    o.ok = !in.fail();
    o.won = won == 1;
  } else {
    std::getline(in, o.error);
    if (o.error.empty()) o.error = "the run ended without a result";
  }
  return o;
}

// Runs every job in child processes, at most kParallel at once.
std::vector<Outcome> runAll(const std::vector<Job>& jobs) {
  bench::TempContent::get();  // made once here, shared by the children
  std::vector<Outcome> out(jobs.size());
  std::map<pid_t, std::pair<std::size_t, int>> running;  // pid → job, read end
  std::size_t next = 0;
  auto reap = [&] {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    auto it = running.find(pid);
    if (it == running.end()) return;
    out[it->second.first] = readOutcome(it->second.second);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out[it->second.first].error = "the run crashed";
    close(it->second.second);
    running.erase(it);
  };
  while (next < jobs.size() || !running.empty()) {
    if (next < jobs.size() && static_cast<int>(running.size()) < kParallel) {
      int fds[2];
      if (pipe(fds) != 0) throw std::runtime_error("no pipe for a difficulty run");
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid < 0) throw std::runtime_error("no process for a difficulty run");
      if (pid == 0) {
        close(fds[0]);
        runChild(jobs[next], fds[1]);
      }
      close(fds[1]);
      running[pid] = {next, fds[0]};
      ++next;
    } else {
      reap();
    }
  }
  return out;
}

std::vector<bench::Figures> measure() {
  const int seeds = envCount("ROARSTRIKE_DIFFICULTY_SEEDS", kSeeds, kSeeds);
  std::vector<Job> jobs;
  for (int level : levels())
    for (Skill skill : kSkills)
      for (int seed = 1; seed <= seeds; ++seed) jobs.push_back({level, skill, seed});
  const std::vector<Outcome> outcomes = runAll(jobs);

  std::vector<bench::Figures> lines;
  for (std::size_t first = 0; first < jobs.size(); first += static_cast<std::size_t>(seeds)) {
    const Job& job = jobs[first];
    int wins = 0;
    std::vector<double> winSeconds, health, kills;
    for (std::size_t i = first; i < first + static_cast<std::size_t>(seeds); ++i) {
      const Outcome& o = outcomes[i];
      if (!o.ok) throw std::runtime_error("level " + std::to_string(job.level) + ": " + o.error);
      kills.push_back(o.kills);
      if (!o.won) continue;
      ++wins;
      winSeconds.push_back(o.seconds);
      health.push_back(o.health);
    }
    const double rate = static_cast<double>(wins) / seeds;
    const double fastest = winSeconds.empty() ? 0 : *std::min_element(winSeconds.begin(), winSeconds.end());
    bench::Figures f;
    f.set("level", job.level);
    f.setText("skill", std::string(game::autoplay::skillName(job.skill)));
    f.set("runs", seeds);
    f.set("win_rate", rate, 2);
    f.set("median_win_s", bench::median(winSeconds), 1);
    f.set("fastest_win_s", fastest, 1);
    f.set("median_health", bench::median(health), 1);
    f.set("median_kills", bench::median(kills), 1);
    if (const auto t = target(job.level, job.skill)) {
      f.setText("target", t->text);
      const bool met = rate >= t->low - 1e-9 && rate <= t->high + 1e-9 && (wins == 0 || fastest >= t->fastestWin);
      f.verdict(met);
    }
    lines.push_back(f);
  }
  return lines;
}

const bench::Registrar reg{{.name = "difficulty", .measure = measure}};

}  // namespace
