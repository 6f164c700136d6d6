// roarstrike_bench [NAME] [--benchmark_* flags]
// Runs the registered benchmarks whose name contains NAME (all without it) and prints
// one line per benchmark on stdout, nothing else, so runs can be compared:
//   bench=frame_10k objects=10000 sequences=1000 ms_per_frame=0.213 target_ms=0.5 ok=1
// (one that times itself prints the lines it returns, after the others have run).
// A missed target is reported (ok=0), not an error; a benchmark that could not run is
// named on stderr and makes the exit code 1.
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
        std::snprintf(buf, sizeof buf, " target_ms=%g ok=%d", b.targetMs, ms < b.targetMs ? 1 : 0);
        line += buf;
      }
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
  }

  bool failed() const { return failed_; }

 private:
  const Selected* find(const std::string& name) const {
    for (auto& s : selected_)
      if (s.benchmark->name == name) return &s;
    return nullptr;
  }

  const std::vector<Selected>& selected_;
  bool failed_ = false;
};

std::string names() {
  std::string out;
  for (auto& b : bench::registered()) out += (out.empty() ? "" : ", ") + b.name;
  return out;
}

void usage(std::ostream& out) {
  out << "Usage: roarstrike_bench [NAME] [--benchmark_min_time=S ...]\n"
         "Runs the benchmarks whose name contains NAME (all without it): " << names() << "\n";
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
  for (auto& s : selected) {
    const bench::Benchmark& b = *s.benchmark;
    if (!b.measure) continue;
    try {
      for (const bench::Figures& f : b.measure()) {
        std::string line = "bench=" + b.name;
        for (const auto& [name, value] : f.all()) line += " " + name + "=" + value;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
      }
    } catch (const std::exception& e) {
      std::cerr << "bench " << b.name << ": " << e.what() << "\n";
      selfTimedFailed = true;
    }
  }
  return reporter.failed() || selfTimedFailed ? 1 : 0;
}
