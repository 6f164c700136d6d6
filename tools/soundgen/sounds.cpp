// The game's sounds, each a few lines of synthesis. Every sound draws its noise from its
// own seed, so changing one never changes another.
#include "tools/soundgen/sounds.h"

#include <array>

#include "tools/soundgen/synth.h"

namespace soundgen {

namespace {

// Squeezes any level into -1..1: small values pass almost unchanged, while loud peaks flatten
// gradually instead of being cut off.
double softClip(double x) { return std::tanh(x); }

Buffer gunshot() {
  Buffer b = Buffer::seconds(0.45);
  Noise n(11);
  LowPass body, tail;
  HighPass crack;
  Phase thump;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate, w = n.white();
    double v = crack(w, 1200) * decay(t, 0.010) * 1.2;
    // The cutoff slides with the decay: 4300 Hz at t = 0, about 1770 Hz at 0.04 s, then towards
    // 300 Hz, so the blast darkens as it fades.
    v += body(w, 300 + 4000 * decay(t, 0.04)) * decay(t, 0.07) * 1.6;
    v += thump.sine(45 + 90 * decay(t, 0.03)) * decay(t, 0.06) * 0.9;
    v += tail(w, 900) * decay(t, 0.22) * 0.5;  // the room answering
    b.s[i] = softClip(v * 1.5);
  }
  // Fading comes before normalize, so the peak is measured on the samples that are kept, even if
  // the fade lowered the loudest one.
  fadeEnds(b, 0.001, 0.05);
  normalize(b, 0.9);
  return b;
}

Buffer punch() {
  Buffer b = Buffer::seconds(0.25);
  Noise n(23);
  LowPass smack;
  Phase thump;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Pitch drops from 185 Hz towards 55 Hz with a 25 ms time constant; Phase accumulates the
    // steps, so the glide has no jumps.
    double v = thump.sine(55 + 130 * decay(t, 0.025)) * decay(t, 0.05);
    v += smack(n.white(), 1800) * decay(t, 0.012) * 1.5;
    b.s[i] = softClip(v * 1.3);
  }
  fadeEnds(b, 0.001, 0.04);
  normalize(b, 0.85);
  return b;
}

// decay() is 0 for negative time, so no debris tick falls in the first 0.05 s. The chance then
// starts at 0.004 per sample, about 176 ticks a second, and drops to about 65 a second 0.18 s
// later. Between ticks the grit filter is fed zeros, so each tick dies away instead of the
// filter's state freezing until the next one.
Buffer slam() {
  Buffer b = Buffer::seconds(0.7);
  Noise n(37);
  LowPass dull, grit;
  Phase boom;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate, w = n.white();
    double v = boom.sine(32 + 45 * decay(t, 0.06)) * decay(t, 0.16) * 1.2;
    v += dull(w, 500) * decay(t, 0.10) * 2.0;
    // Debris settling: sparse ticks that thin out.
    if (n.uniform() < 0.004 * decay(t - 0.05, 0.18)) v += grit(n.white(), 2500) * 4;
    else v += grit(0, 2500);
    b.s[i] = softClip(v * 1.4);
  }
  fadeEnds(b, 0.001, 0.08);
  normalize(b, 0.9);
  return b;
}

// A voiced growl: a buzzing source through mouth-like resonances, plus breath.
Buffer voice(double len, std::uint32_t seed, double (*pitch)(double), double rattleHz, double rattleDepth,
             std::array<double, 3> formants, double attack, double release) {
  Buffer b = Buffer::seconds(len);
  Noise n(seed);
  Phase src, rattle, drift;
  // The second argument is Q: the formants are narrow enough to ring, while the breath band is
  // wide and shares the second formant's centre.
  BandPass f1(formants[0], 4), f2(formants[1], 5), f3(formants[2], 6), breath(formants[1], 1.5);
  LowPass jitter;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Pitch moves by 3% at 5.5 Hz, plus noise low-passed at 30 Hz, which drifts irregularly
    // instead of hissing.
    const double wobble = 1 + 0.03 * drift.sine(5.5) + 0.4 * jitter(n.white(), 30);
    const double s = src.saw(pitch(t) * wobble);
    // Swings between 1 - rattleDepth and 1, so a depth of 0.6 dips the level to 0.4 and never
    // inverts it.
    const double am = 1 - rattleDepth * (0.5 + 0.5 * rattle.sine(rattleHz));
    double v = (f1(s) * 1.0 + f2(s) * 0.7 + f3(s) * 0.35) * am;
    v += breath(n.white()) * 0.35;
    // The envelope is applied after the clip, so attack and release keep their shape; it also
    // brings both ends to silence, which is why there is no fadeEnds here.
    b.s[i] = softClip(v * 2.5) * arEnv(t, attack, release, len);
  }
  normalize(b, 0.9);
  return b;
}

// Pitch climbs from 95 to 130 Hz in 0.5 s, then sinks to 91.5 Hz at 1.6 s. Both branches give 130
// at the join; keep them equal there or the pitch jumps.
Buffer roar() {
  return voice(1.6, 41, [](double t) { return t < 0.5 ? 95 + 70 * t : 130 - 35 * (t - 0.5); }, 18, 0.25,
               {650, 1150, 2500}, 0.12, 0.6);
}

// Half a sine lifts the pitch from 62 to 76 Hz at 0.65 s and back. The 1.3 inside the lambda
// repeats the length argument, so change both together.
Buffer lion() {
  return voice(1.3, 43, [](double t) { return 62 + 14 * std::sin(kPi * t / 1.3); }, 26, 0.6, {420, 880, 2100}, 0.2,
               0.5);
}

// Flames: a low rush with slow swells and sparse crackles; seamless when looped.
Buffer fire() {
  // The extra 0.15 s is used up by foldLoop below, leaving a 2 s loop; the two 0.15 values must
  // match.
  Buffer b = Buffer::seconds(2.0 + 0.15);
  Noise n(53);
  LowPass rush, rush2;
  BandPass crackle(3200, 2);
  Phase swell, swell2;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double w = n.white();
    // Over the 2 s loop the swells make 3 and 7 whole cycles, so the level meets itself at the
    // seam. A rate that is not a multiple of 0.5 Hz would not.
    const double level = 0.7 + 0.2 * swell.sine(1.5) + 0.1 * swell2.sine(3.5);
    double v = rush2(rush(w, 700), 1400) * level * 2.5;
    // About 53 pops a second on average; each is a single-sample impulse that makes the crackle
    // filter ring.
    const double pop = n.uniform() < 0.0012 ? n.white() * 6 : 0;
    v += crackle(pop);
    b.s[i] = v;
  }
  // No fadeEnds here, since it would put a dip in every pass of the loop.
  foldLoop(b, 0.15);
  normalize(b, 0.7);
  return b;
}

Buffer explosion() {
  Buffer b = Buffer::seconds(2.2);
  Noise n(67);
  LowPass blast, blast2, rumble;
  Phase sub;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate, w = n.white();
    const double cutoff = 150 + 6000 * decay(t, 0.12);
    // Two filters in series at the same falling cutoff (6150 Hz towards 150 Hz) give a steeper
    // roll-off than one. The last factor ramps the blast in over 4 ms.
    double v = blast2(blast(w, cutoff), cutoff) * (decay(t, 0.45) * 2.2) * std::min(1.0, t / 0.004);
    v += sub.sine(28 + 40 * decay(t, 0.15)) * decay(t, 0.4) * 1.3;
    // The slowest layer: about 9% of its envelope is left at 2.2 s, so the long closing fade has
    // to bring it to zero.
    v += rumble(w, 120) * decay(t, 0.9) * 3;
    b.s[i] = softClip(v * 1.6);
  }
  fadeEnds(b, 0.001, 0.3);
  normalize(b, 0.95);
  return b;
}

// A blow landing on a body: a dull, padded thump with a short slap on top, lower and
// shorter than the punch's swing so the two read apart when they overlap.
Buffer hit() {
  Buffer b = Buffer::seconds(0.2);
  Noise n(83);
  LowPass pad;
  BandPass slap(1400, 1.5);
  Phase thump;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate, w = n.white();
    double v = thump.sine(70 + 60 * decay(t, 0.02)) * decay(t, 0.045) * 1.2;
    v += pad(w, 600) * decay(t, 0.03) * 1.8;
    v += slap(w) * decay(t, 0.006) * 1.2;
    b.s[i] = softClip(v * 1.2);
  }
  fadeEnds(b, 0.0005, 0.03);
  normalize(b, 0.8);
  return b;
}

// The hero struck by a shot: a hard knock and a short breath pushed out of him.
Buffer hurt() {
  Buffer b = Buffer::seconds(0.32);
  Noise n(89);
  HighPass knock;
  BandPass breath(900, 2);
  Phase low;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate, w = n.white();
    double v = knock(w, 2500) * decay(t, 0.008) * 1.0;
    v += low.sine(110 - 40 * t) * decay(t, 0.06) * 0.7;
    v += breath(w) * arEnv(t, 0.02, 0.15, 0.3) * 1.4;
    b.s[i] = softClip(v * 1.3);
  }
  fadeEnds(b, 0.0005, 0.05);
  normalize(b, 0.7);
  return b;
}

// A shoe on asphalt: a dull heel tap, then a short gritty scuff.
Buffer footstep(std::uint32_t seed, double heelHz, double scuff) {
  Buffer b = Buffer::seconds(0.18);
  Noise n(seed);
  // The tap sits at six times the heel tone, so a heelHz of 90 centres it on 540 Hz and one
  // argument shifts both.
  BandPass tap(heelHz * 6, 1.2);
  HighPass grit;
  Phase low;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate, w = n.white();
    double v = tap(w) * decay(t, 0.018) * 1.5;
    v += low.sine(heelHz) * decay(t, 0.025) * 0.6;
    // The scuff starts 0.03 s after the tap, but the filter runs on every sample, so its state has
    // settled by then.
    v += grit(w, 3000) * decay(t - 0.03, 0.035) * (t > 0.03 ? scuff : 0);
    b.s[i] = v;
  }
  fadeEnds(b, 0.001, 0.03);
  normalize(b, 0.6);
  return b;
}

Buffer uiClick() {
  Buffer b = Buffer::seconds(0.06);
  Phase tone;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // A chirp from 1600 Hz down towards 1100 Hz, nearly over within the first 50 ms.
    b.s[i] = tone.sine(1100 + 500 * decay(t, 0.006)) * decay(t, 0.012);
  }
  fadeEnds(b, 0.0005, 0.01);
  normalize(b, 0.5);
  return b;
}

// A bell-like tone: a few inharmonic-free partials that fade at their own pace.
void bell(Buffer& b, double at, double note, double len, double gain) {
  const double f = midiHz(note);
  const std::size_t start = static_cast<std::size_t>(at * kRate), n = static_cast<std::size_t>(len * kRate);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The 4 ms ramp is the real attack; arEnv's own is only a few samples long and is there for
    // the 50 ms release.
    const double env = std::min(1.0, t / 0.004) * arEnv(t, 0.0001, 0.05, len);
    const double v = std::sin(kTau * f * t) * decay(t, 0.5) + 0.4 * std::sin(kTau * 2 * f * t) * decay(t, 0.25) +
                     0.15 * std::sin(kTau * 3 * f * t) * decay(t, 0.12);
    // In a buffer that does not wrap, samples past the end are dropped.
    b.add(start + i, v * env * gain);
  }
}

Buffer win() {
  Buffer b = Buffer::seconds(1.8);
  const double notes[] = {72, 76, 79, 84};  // C E G C, rising
  // Each length is cut by its start time so all four end together at 1.8 s: the last starts at
  // 0.33 s and lasts 1.47 s.
  for (int k = 0; k < 4; ++k) bell(b, 0.11 * k, notes[k], 1.8 - 0.11 * k, 0.6);
  // Enters one 0.11 s step after the last rising note and ends with it, at 0.44 + 1.36 = 1.8 s.
  for (double chord : {60.0, 64.0, 67.0}) bell(b, 0.44, chord, 1.36, 0.35);
  normalize(b, 0.8);
  return b;
}

// A soft, slightly hollow voice: odd harmonics, gently low-passed.
void hollow(Buffer& b, double at, double note, double len, double gain, double vibrato = 0) {
  const std::size_t start = static_cast<std::size_t>(at * kRate), n = static_cast<std::size_t>(len * kRate);
  Phase p, vib;
  LowPass soft;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Vibrato grows to full depth over the first 0.3 s, so the note starts on pitch.
    const double f = midiHz(note) * (1 + vibrato * vib.sine(5) * std::min(1.0, t / 0.3));
    // step() wraps its phase at 1, which stays smooth only because the harmonics below are whole
    // multiples; a factor such as 2.5 would click at each wrap.
    const double ph = kTau * p.step(f);
    const double v = std::sin(ph) + std::sin(3 * ph) / 3 + std::sin(5 * ph) / 6;
    // The release is capped at half the note: a 0.34 s note releases over 0.17 s, not 0.25 s.
    b.add(start + i, soft(v, 1800) * arEnv(t, 0.02, std::min(0.25, len / 2), len) * gain);
  }
}

Buffer lose() {
  Buffer b = Buffer::seconds(2.0);
  const double notes[] = {67, 66, 65};  // G, F#, F: sinking
  // Notes last 0.34 s but start 0.32 s apart, so each overlaps the next one's 20 ms attack.
  for (int k = 0; k < 3; ++k) hollow(b, 0.32 * k, notes[k], 0.34, 0.5);
  hollow(b, 0.96, 64, 1.0, 0.5, 0.012);  // E, held and wavering
  hollow(b, 0.96, 52, 1.0, 0.25);
  normalize(b, 0.75);
  return b;
}

// Music. Notes are MIDI numbers; every loop is a whole number of bars, and notes that ring
// past the end wrap to the start, so the loop has no seam.
struct Chord {
  double root;             // bass note
  std::array<double, 3> tones;  // voicing for pad and arpeggio
};

// The second harmonic dies faster than the fundamental, so a note starts bright and mellows. Both
// decays scale with len: 0.9 s gives 0.3 s overall.
void pluck(Buffer& b, double at, double note, double len, double gain, double bright) {
  const double f = midiHz(note);
  const std::size_t start = static_cast<std::size_t>(at * kRate), n = static_cast<std::size_t>(len * kRate);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = std::min(1.0, t / 0.003) * decay(t, len / 3) * arEnv(t, 0.0001, 0.02, len);
    const double v = std::sin(kTau * f * t) + bright * std::sin(kTau * 2 * f * t) * decay(t, len / 6);
    b.add(start + i, v * env * gain);
  }
}

void pad(Buffer& b, double at, const Chord& c, double len, double gain) {
  const std::size_t start = static_cast<std::size_t>(at * kRate), n = static_cast<std::size_t>(len * kRate);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = arEnv(t, 0.25, 0.35, len);
    double v = 0;
    for (double tone : c.tones) {
      // Played an octave below the written voicing, leaving the arpeggio's range clearer.
      const double f = midiHz(tone - 12);
      // The detuned copy beats slowly with the first: for tone 60, played at 130.8 Hz, about once
      // every 2.5 s.
      v += std::sin(kTau * f * t) + std::sin(kTau * f * 1.003 * t);  // a slow chorus
    }
    b.add(start + i, v * env * gain);
  }
}

void bass(Buffer& b, double at, double note, double len, double gain) {
  const double f = midiHz(note);
  const std::size_t start = static_cast<std::size_t>(at * kRate), n = static_cast<std::size_t>(len * kRate);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double v = std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t);
    // The decay leaves about 37% by the end of the note, and the 0.08 s release takes that to
    // zero.
    b.add(start + i, v * arEnv(t, 0.01, 0.08, len) * decay(t, len) * gain);
  }
}

// Calm: 120 bpm, C – Am – F – G, one bar each; pad, a rolling arpeggio and a soft bass.
Buffer musicMenu() {
  constexpr double beat = 0.5;
  const Chord chords[] = {{48, {60, 64, 67}}, {45, {60, 64, 69}}, {41, {60, 65, 69}}, {43, {59, 62, 67}}};
  // 16 beats make 8 s. The last bar's pad starts at 6 s and lasts 2.3 s, so its final 0.3 s is
  // added to the loop's start.
  Buffer b = Buffer::seconds(16 * beat, true);
  const int pattern[] = {0, 1, 2, 1, 0, 1, 2, 1};  // up and down through the chord
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = chords[bar];
    const double t0 = bar * 4 * beat;
    pad(b, t0, c, 4 * beat + 0.3, 0.10);
    for (int k = 0; k < 8; ++k) {
      // The second half of the bar repeats the figure an octave up: the first bar plays 60 64 67
      // 64 72 76 79 76.
      const double note = c.tones[pattern[k]] + (k >= 4 ? 12 : 0);
      // Notes start 0.25 s apart but last 0.9 s, so several ring at once.
      pluck(b, t0 + k * beat / 2, note, 0.9, 0.22, 0.3);
    }
    bass(b, t0, c.root, 2 * beat, 0.35);
    bass(b, t0 + 2 * beat, c.root, 2 * beat, 0.28);
  }
  normalize(b, 0.6);
  return b;
}

// Brighter and quicker: 150 bpm, Am – F – C – G, eighth-note arpeggio, pulsing bass and
// light off-beat ticks.
Buffer musicLevelSelect() {
  constexpr double beat = 0.4;
  const Chord chords[] = {{45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}}};
  Buffer b = Buffer::seconds(16 * beat, true);
  const int pattern[] = {0, 1, 2, 1, 2, 0, 1, 2};
  Noise n(97);
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = chords[bar];
    const double t0 = bar * 4 * beat;
    pad(b, t0, c, 4 * beat + 0.2, 0.07);
    for (int k = 0; k < 8; ++k) {
      const double note = c.tones[pattern[k]] + 12;
      pluck(b, t0 + k * beat / 2, note, 0.45, 0.2, 0.6);
    }
    // Alternates the root and its octave on each beat: 45 57 45 57 in the first bar.
    for (int k = 0; k < 4; ++k) bass(b, t0 + k * beat, c.root + (k % 2 ? 12 : 0), beat, 0.3);
    for (int k = 0; k < 4; ++k) {  // a hat on each off-beat
      HighPass hp;
      // The first hat falls at 0.2 s. Its 1800 samples are about 41 ms, by which time the 8 ms
      // decay has left under 1%, so the cut is not heard as a click.
      const std::size_t s = static_cast<std::size_t>((t0 + k * beat + beat / 2) * kRate);
      for (std::size_t i = 0; i < 1800; ++i)
        b.add(s + i, hp(n.white(), 6000) * decay(static_cast<double>(i) / kRate, 0.008) * 0.12);
    }
  }
  normalize(b, 0.6);
  return b;
}

// The fight's own loop, darker and driving beside the menus': 132 bpm, Dm – Bb – C – A,
// a kick on every beat, a snare on two and four, a low ostinato and a sparse lead.
Buffer musicLevel() {
  constexpr double beat = 60.0 / 132;
  const Chord chords[] = {{38, {62, 65, 69}}, {34, {62, 65, 70}}, {36, {60, 64, 67}}, {33, {61, 64, 69}}};
  Buffer b = Buffer::seconds(16 * beat, true);
  Noise n(101);
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = chords[bar];
    const double t0 = bar * 4 * beat;
    pad(b, t0, c, 4 * beat + 0.2, 0.05);
    for (int k = 0; k < 8; ++k) bass(b, t0 + k * beat / 2, c.root + (k % 4 == 3 ? 7 : 0), beat / 2, 0.26);
    pluck(b, t0 + 1.5 * beat, c.tones[2] + 12, 0.5, 0.12, 0.5);
    pluck(b, t0 + 3 * beat, c.tones[1] + 12, 0.7, 0.12, 0.5);
    for (int k = 0; k < 4; ++k) {
      const std::size_t at = static_cast<std::size_t>((t0 + k * beat) * kRate);
      Phase kick;
      for (std::size_t i = 0; i < 9000; ++i) {
        const double t = static_cast<double>(i) / kRate;
        b.add(at + i, kick.sine(48 + 110 * decay(t, 0.02)) * decay(t, 0.09) * 0.5);
      }
      if (k % 2 == 1) {
        BandPass snare(1800, 0.8);
        for (std::size_t i = 0; i < 7000; ++i)
          b.add(at + i, snare(n.white()) * decay(static_cast<double>(i) / kRate, 0.05) * 0.35);
      }
    }
  }
  normalize(b, 0.45);  // under a fight's effects, quieter than the menus' loops
  return b;
}

}  // namespace

const std::vector<Sound>& sounds() {
  static const std::vector<Sound> all = {
      {"gunshot", gunshot},
      {"punch", punch},
      {"slam", slam},
      {"roar", roar},
      {"fire", fire},
      {"lion", lion},
      {"explosion", explosion},
      {"hit", hit},
      {"hurt", hurt},
      {"footstep_road_1", [] { return footstep(71, 90, 0.35); }},
      {"footstep_road_2", [] { return footstep(73, 100, 0.25); }},
      {"footstep_road_3", [] { return footstep(79, 85, 0.45); }},
      {"ui_click", uiClick},
      {"win", win},
      {"lose", lose},
      {"music_menu", musicMenu},
      {"music_level_select", musicLevelSelect},
      {"music_level", musicLevel},
  };
  return all;
}

}  // namespace soundgen
