/*
 * Holds the state the benchmarks share and the helpers they measure with. Registrars fill one
 * list, figures are kept as finished text in the order first set, and timings are reduced to a
 * median or percentile. The first call for the temporary content creates its folder on disk, and
 * makeRuntime points a headless runtime at it.
 */
#include "bench/bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>

#include "engine/platform/window.h"
#include "engine/standard/engine_types.h"

namespace bench {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  // The sorted copy {1, 3, 4} gives v[1] = 3; {1, 2, 3, 4} gives the mean of v[1] and v[2], 2.5.
  return n == 0 ? 0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Rank counts from 1, hence the -1: five values at p = 0.5 give ceil(2.5) = 3, so index 2.
  const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

std::optional<bool> windowGles;

std::unique_ptr<engine::Window> openWindow(const std::string& who) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string error;
  engine::WindowSettings ws;
  ws.width = 1280;
  ws.height = 720;
  ws.vsync = false;
  if (windowGles) ws.gles = *windowGles;
  auto window = engine::Window::open(ws, error);
  if (!window) throw std::runtime_error("cannot open a window for the " + who + " benchmark: " + error);
  static std::set<std::string> told;
  // insert reports true only for a name not yet in the set, which keeps the message to one per
  // `who`.
  if (told.insert(who).second)
    std::fprintf(stderr, "%s bench: video driver %s, GL renderer %s, %s\n", who.c_str(), window->videoDriver().c_str(),
                 window->glRenderer().c_str(), window->glVersion().c_str());
  return window;
}


namespace fs = std::filesystem;

void Figures::put(const std::string& name, std::string text) {
  for (auto& [n, t] : items_)
    if (n == name) {
      // Overwriting in place keeps the figure's position in the line when a benchmark function
      // runs again.
      t = std::move(text);
      return;
    }
  items_.emplace_back(name, std::move(text));
}

bool Figures::missed() const {
  for (const auto& [n, t] : items_)
    if (n == "ok") return t == "0";
  // A line without a verdict does not count as missed.
  return false;
}

void Figures::set(const std::string& name, std::int64_t value) { put(name, std::to_string(value)); }

void Figures::set(const std::string& name, double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  put(name, buf);
}

std::vector<Benchmark>& registered() {
  // Function-local, so registrars in any file may run first.
  static std::vector<Benchmark> all;
  return all;
}

TempContent& TempContent::get() {
  static TempContent instance;
  return instance;
}

TempContent::TempContent() {
  std::random_device rd;
  const fs::path base = fs::temp_directory_path();
  for (int i = 0; i < 100 && root_.empty(); ++i) {
    fs::path p = base / ("roarstrike-bench-" + std::to_string(rd()));
    // create_directory returns false when the folder already exists, so a taken name leads to
    // another try and is never adopted, which matters because the destructor deletes root_.
    if (fs::create_directory(p)) root_ = p;
  }
  if (root_.empty()) throw std::runtime_error("cannot make a temp folder under " + base.string());
  content_ = root_ / "content";
  data_ = root_ / "data";
  fs::create_directories(data_);

  write("project.json", R"({
  "scenes": ["empty"],
  "tags": ["Player", "Enemy", "Civilian", "pickable", "healthBar"],
  "layers": {"0": "Default", "5": "UI", "8": "Player", "9": "NPC", "11": "Ground", "12": "Props"}
})");
  write("settings.json", R"({"values": {}})");
  write("scenes/empty.json", R"({"objects": []})");
}

TempContent::~TempContent() {
  // With an error code remove_all reports a failed removal without throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::uintmax_t TempContent::write(const std::string& relative, const std::string& text) const {
  const fs::path p = content_ / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the check, so a failure while flushing the last bytes is caught too.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + p.string());
  return text.size();
}

std::unique_ptr<engine::Runtime> makeRuntime(const engine::Registry& registry) {
  const TempContent& tc = TempContent::get();
  engine::RuntimeOptions o;
  o.contentDir = tc.content();
  o.dataDir = tc.data();
  o.userConfig = tc.data() / "no-user-config.json";
  o.echoLog = false;
  auto rt = std::make_unique<engine::Runtime>(registry, o);
  // Checked before the services are added, with every startup error joined into the exception's
  // message.
  if (!rt->ok()) {
    std::string why;
    for (auto& e : rt->startupErrors()) why += "\n  " + e;
    throw std::runtime_error("the benchmark content folder " + tc.content().string() + " cannot be used:" + why);
  }
  engine::addStandardServices(*rt);
  return rt;
}

}  // namespace bench
