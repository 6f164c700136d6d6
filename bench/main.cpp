// roarstrike_bench [NAME] [--gles | --desktop-gl] [--benchmark_* flags]
// Runs the registered benchmarks whose name contains NAME (all without it) and prints
// one line per benchmark on stdout, nothing else, so runs can be compared:
//   bench=frame_10k objects=10000 sequences=1000 ms_per_frame=0.213 target_ms=0.5 ok=1
// (one that times itself prints the lines it returns, after the others have run).
// A benchmark that misses its target prints ok=0; one that could not run is named on
// stderr. Either makes the exit code 1 (and stderr names the misses), so a script or CI
// step running the benchmarks sees the regression.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench.h"

namespace {

struct Selected {
  const bench::Benchmark* benchmark;
  bench::Figures figures;
};

class LineReporter final : public benchmark::BenchmarkReporter {
 public:
  explicit LineReporter(const std::vector<Selected>& selected) : selected_(selected) {}

  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;  // repetition aggregates repeat the runs
      const Selected* s = find(r.run_name.function_name);
      if (!s) continue;
      const bench::Benchmark& b = *s->benchmark;
      if (r.error_occurred) {
        std::cerr << "bench " << b.name << ": " << r.error_message << "\n";
        failed_ = true;
        continue;
      }
      const double ms = r.iterations > 0 ? r.real_accumulated_time * 1e3 / static_cast<double>(r.iterations) : 0;
      std::string line = "bench=" + b.name;
      for (const auto& [name, value] : s->figures.all()) line += " " + name + "=" + value;
      char buf[160];
      std::snprintf(buf, sizeof buf, " %s=%.3f", b.timeFigure.c_str(), ms);
      line += buf;
      if (b.targetMs > 0) {
        const bool met = ms < b.targetMs;
        std::snprintf(buf, sizeof buf, " target_ms=%g ok=%d", b.targetMs, met ? 1 : 0);
        line += buf;
        if (!met) missed_.push_back(b.name);
      }
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
  }

  bool failed() const { return failed_; }
  const std::vector<std::string>& missed() const { return missed_; }

 private:
  const Selected* find(const std::string& name) const {
    for (auto& s : selected_)
      if (s.benchmark->name == name) return &s;
    return nullptr;
  }

  const std::vector<Selected>& selected_;
  bool failed_ = false;
  std::vector<std::string> missed_;
};

std::string names() {
  std::string out;
  for (auto& b : bench::registered()) out += (out.empty() ? "" : ", ") + b.name;
  return out;
}

void usage(std::ostream& out) {
  out << "Usage: roarstrike_bench [NAME] [--gles | --desktop-gl] [--benchmark_min_time=S ...]\n"
         "Runs the benchmarks whose name contains NAME (all without it): " << names() << "\n"
         "Windows get an OpenGL ES 3.0 context with --gles, a desktop 3.3 core one with --desktop-gl\n"
         "(default: the build's).\n";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(std::cout);
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);  // takes the --benchmark_* flags out of argv

  std::string filter;
  bool haveFilter = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--gles" || a == "--desktop-gl") {
      bench::windowGles = a == "--gles";
      continue;
    }
    if (a.starts_with("-")) {
      std::cerr << "roarstrike_bench: unknown option '" << a << "'\n";
      usage(std::cerr);
      return 2;
    }
    if (haveFilter) {
      std::cerr << "roarstrike_bench: one NAME at most (got '" << filter << "' and '" << a << "')\n";
      return 2;
    }
    filter = a;
    haveFilter = true;
  }

  // Sized once, so the registered lambdas may hold references into it.
  std::vector<Selected> selected;
  for (auto& b : bench::registered())
    if (b.name.find(filter) != std::string::npos) selected.push_back({&b, {}});
  if (selected.empty()) {
    std::cerr << "roarstrike_bench: no benchmark name contains '" << filter << "' (benchmarks: " << names() << ")\n";
    return 2;
  }
  int timedHere = 0;
  for (auto& s : selected) {
    if (s.benchmark->measure) continue;  // times itself; run after the others, below
    ++timedHere;
    benchmark::RegisterBenchmark(s.benchmark->name.c_str(), [&s](benchmark::State& state) {
      try {
        s.benchmark->run(state, s.figures);
      } catch (const std::exception& e) {
        state.SkipWithError(e.what());
      }
    })->UseRealTime()->Unit(benchmark::kMillisecond);
  }

  LineReporter reporter(selected);
  if (timedHere > 0) benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bool selfTimedFailed = false;
  std::vector<std::string> missed = reporter.missed();
  for (auto& s : selected) {
    const bench::Benchmark& b = *s.benchmark;
    if (!b.measure) continue;
    try {
      for (const bench::Figures& f : b.measure()) {
        std::string line = "bench=" + b.name;
        for (const auto& [name, value] : f.all()) line += " " + name + "=" + value;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (f.missed()) missed.push_back(b.name);
      }
    } catch (const std::exception& e) {
      std::cerr << "bench " << b.name << ": " << e.what() << "\n";
      selfTimedFailed = true;
    }
  }
  if (!missed.empty()) {
    std::string list;
    for (const auto& m : missed) list += (list.empty() ? "" : ", ") + m;
    std::cerr << "roarstrike_bench: missed target: " << list << "\n";
  }
  return reporter.failed() || selfTimedFailed || !missed.empty() ? 1 : 0;
}
