#pragma once
// What a benchmark group needs: registration, workload figures, and a headless
// runtime on a throwaway content folder.
//
// A group is one file (add it to bench/CMakeLists.txt) with one registrar per benchmark:
//
//   void frame10k(benchmark::State& state, bench::Figures& figures) {
//     ...set up outside the loop...
//     figures.set("objects", 10000);
//     for (auto _ : state) rt.frame(1.0 / 60);
//   }
//   const bench::Registrar reg{{.name = "frame_10k", .timeFigure = "ms_per_frame",
//                               .targetMs = 0.5, .run = frame10k}};
//
// main.cpp runs the ones whose name contains the NAME argument and prints one line each:
//   bench=<name> <figures...> <timeFigure>=<real ms per iteration> target_ms=<t> ok=<1|0>
// (a self-timed one, with `measure` set, prints the lines it returns instead; a line with
// a target says whether it met it with Figures::verdict). Any ok=0 makes the exit code 1.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/runtime.h"

namespace engine {
class Window;
}

namespace bench {

// Numbers that say what was measured (objects=10000, file_kb=812.4), printed in the
// order first set. The benchmark function runs several times; the last value stands.
class Figures {
 public:
  void set(const std::string& name, std::int64_t value);
  void set(const std::string& name, int value) { set(name, static_cast<std::int64_t>(value)); }
  void set(const std::string& name, double value, int decimals);
  void setText(const std::string& name, std::string text) { put(name, std::move(text)); }
  // ok=1 or ok=0; set it last, after the figure and its target.
  void verdict(bool met) { put("ok", met ? "1" : "0"); }
  bool missed() const;  // a verdict of ok=0
  const std::vector<std::pair<std::string, std::string>>& all() const { return items_; }

 private:
  void put(const std::string& name, std::string text);
  std::vector<std::pair<std::string, std::string>> items_;
};

struct Benchmark {
  std::string name;                        // what the NAME filter matches, and the line's bench=
  std::string timeFigure = "ms_per_iter";  // how the line names the time per iteration
  double targetMs = 0;                     // real time per iteration to stay under; 0: none
  std::function<void(benchmark::State&, Figures&)> run{};
  // Instead of `run`, for a benchmark that times itself (medians, or several worlds
  // measured by turns so that machine noise hits them alike): it runs once and returns
  // its lines, each printed as bench=<name> <figures...>.
  std::function<std::vector<Figures>()> measure{};
};

// The middle of the timings (the mean of the two middle ones for an even count), and the
// nearest-rank percentile p (0..1); 0 for none.
double median(std::vector<double> v);
double percentile(std::vector<double> v, double p);

// A 1280x720 window without vsync on SDL's offscreen driver (unless SDL_VIDEODRIVER says
// otherwise), its driver and renderer told on stderr once per `who`; throws when none opens.
// The context is OpenGL ES 3.0 when windowGles says so (--gles), else the build's default.
std::unique_ptr<engine::Window> openWindow(const std::string& who);
extern std::optional<bool> windowGles;

// Every registered benchmark, in registration order.
std::vector<Benchmark>& registered();

struct Registrar {
  explicit Registrar(Benchmark b) { registered().push_back(std::move(b)); }
};

// A content folder with project.json (tags Player, Enemy, Civilian, pickable, healthBar;
// layers Default, UI, Player, NPC, Ground, Props), settings.json and scenes/empty.json,
// plus a data folder; removed again when the program ends. Shared by every benchmark.
class TempContent {
 public:
  static TempContent& get();
  ~TempContent();
  const std::filesystem::path& content() const { return content_; }
  const std::filesystem::path& data() const { return data_; }
  // Writes content()/relative, creating folders; returns the size in bytes.
  std::uintmax_t write(const std::string& relative, const std::string& text) const;

 private:
  TempContent();
  std::filesystem::path root_, content_, data_;
};

// A quiet headless runtime on TempContent. `registry` must outlive it.
std::unique_ptr<engine::Runtime> makeRuntime(const engine::Registry& registry);

}  // namespace bench
