#pragma once
// Small building blocks for the sound generator: seeded noise, oscillators, envelopes,
// filters and a buffer that can wrap (so music tails land at the loop's start).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundgen {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;

// xorshift32: the same numbers on every machine, unlike std distributions.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : s_(seed ? seed : 0x9e3779b9u) {}
  std::uint32_t bits() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  double uniform() { return (bits() >> 8) * (1.0 / 16777216.0); }  // [0, 1)
  double white() { return uniform() * 2 - 1; }                        // [-1, 1)

 private:
  std::uint32_t s_;
};

struct Buffer {
  std::vector<double> s;
  bool wrap = false;  // a loop: writes past the end continue at the start

  static Buffer seconds(double len, bool loop = false) {
    Buffer b;
    b.s.assign(static_cast<std::size_t>(std::llround(len * kRate)), 0.0);
    b.wrap = loop;
    return b;
  }
  std::size_t size() const { return s.size(); }
  void add(std::size_t i, double v) {
    if (i < s.size()) s[i] += v;
    else if (wrap && !s.empty()) s[i % s.size()] += v;
  }
  void addAt(double t, double v) { add(static_cast<std::size_t>(t * kRate), v); }
};

inline double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Exponential decay with time constant tau; 0 before the start.
inline double decay(double t, double tau) { return t < 0 ? 0 : std::exp(-t / tau); }

// Attack, then hold at 1, then release; `len` is the whole note.
inline double arEnv(double t, double attack, double release, double len) {
  if (t < 0 || t >= len) return 0;
  if (t < attack) return t / attack;
  if (t > len - release) return (len - t) / release;
  return 1;
}

// One-pole low-pass; cutoff may change per sample.
class LowPass {
 public:
  double operator()(double x, double cutoffHz) {
    const double a = 1 - std::exp(-kTau * cutoffHz / kRate);
    y_ += a * (x - y_);
    return y_;
  }

 private:
  double y_ = 0;
};

class HighPass {
 public:
  double operator()(double x, double cutoffHz) { return x - lp_(x, cutoffHz); }

 private:
  LowPass lp_;
};

// Band-pass biquad (constant peak gain), for formants and grit.
class BandPass {
 public:
  BandPass(double centreHz, double q) { set(centreHz, q); }
  void set(double centreHz, double q) {
    const double w = kTau * centreHz / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0_ = alpha / a0;
    b2_ = -alpha / a0;
    a1_ = -2 * std::cos(w) / a0;
    a2_ = (1 - alpha) / a0;
  }
  double operator()(double x) {
    const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// An oscillator that follows a changing frequency without clicks.
class Phase {
 public:
  double step(double hz) {
    p_ += hz / kRate;
    p_ -= std::floor(p_);
    return p_;
  }
  double sine(double hz) { return std::sin(kTau * step(hz)); }
  double saw(double hz) { return 2 * step(hz) - 1; }

 private:
  double p_ = 0;
};

// Scales to the given peak (silence stays silence).
inline void normalize(Buffer& b, double peak) {
  double m = 0;
  for (double v : b.s) m = std::max(m, std::abs(v));
  if (m <= 0) return;
  for (double& v : b.s) v *= peak / m;
}

// Short fades at both ends so one-shots start and stop without a click.
inline void fadeEnds(Buffer& b, double inSeconds, double outSeconds) {
  const std::size_t in = static_cast<std::size_t>(inSeconds * kRate);
  const std::size_t out = static_cast<std::size_t>(outSeconds * kRate);
  for (std::size_t i = 0; i < in && i < b.size(); ++i) b.s[i] *= static_cast<double>(i) / in;
  for (std::size_t i = 0; i < out && i < b.size(); ++i) b.s[b.size() - 1 - i] *= static_cast<double>(i) / out;
}

// Folds the last `overlap` seconds of b over its start and drops them, so a sound of
// steady texture (noise) loops without a seam. Equal power: the halves are uncorrelated.
inline void foldLoop(Buffer& b, double overlap) {
  const std::size_t f = static_cast<std::size_t>(overlap * kRate);
  if (f == 0 || f >= b.size()) return;
  const std::size_t n = b.size() - f;
  for (std::size_t i = 0; i < f; ++i) {
    const double x = static_cast<double>(i) / f;
    b.s[i] = b.s[i] * std::sin(x * kPi / 2) + b.s[n + i] * std::cos(x * kPi / 2);
  }
  b.s.resize(n);
}

}  // namespace soundgen
