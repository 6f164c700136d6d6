// soundgen: writes the game's sounds as 16-bit mono WAV files at 44.1 kHz.
//   soundgen <out-dir> [name ...]   every sound, or only the named ones
//   soundgen --list                 the names, one a line
// Runs at build time, so the repository holds the recipe and never the audio.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/soundgen/sounds.h"

namespace {

void put16(std::ostream& o, std::uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  o.write(b, 2);
}
void put32(std::ostream& o, std::uint32_t v) {
  put16(o, static_cast<std::uint16_t>(v & 0xffff));
  put16(o, static_cast<std::uint16_t>(v >> 16));
}

bool writeWav(const std::filesystem::path& file, const soundgen::Buffer& b) {
  std::ofstream o(file, std::ios::binary);
  if (!o) return false;
  const std::uint32_t bytes = static_cast<std::uint32_t>(b.size() * 2);
  o.write("RIFF", 4);
  put32(o, 36 + bytes);
  o.write("WAVEfmt ", 8);
  put32(o, 16);  // PCM format block
  put16(o, 1);   // PCM
  put16(o, 1);   // mono
  put32(o, soundgen::kRate);
  put32(o, soundgen::kRate * 2);
  put16(o, 2);
  put16(o, 16);
  o.write("data", 4);
  put32(o, bytes);
  for (double v : b.s) {
    const double c = v > 1 ? 1 : (v < -1 ? -1 : v);
    put16(o, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767))));
  }
  return static_cast<bool>(o);
}

}  // namespace

int main(int argc, char** argv) {
  const auto& all = soundgen::sounds();
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const auto& s : all) std::cout << s.name << "\n";
    return 0;
  }
  if (argc < 2) {
    std::cerr << "usage: soundgen <out-dir> [name ...] | soundgen --list\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::cerr << "soundgen: cannot create " << out << ": " << ec.message() << "\n";
    return 1;
  }
  std::vector<const soundgen::Sound*> chosen;
  for (int i = 2; i < argc; ++i) {
    const soundgen::Sound* found = nullptr;
    for (const auto& s : all)
      if (s.name == argv[i]) found = &s;
    if (!found) {
      std::cerr << "soundgen: no sound named '" << argv[i] << "' (see soundgen --list)\n";
      return 1;
    }
    chosen.push_back(found);
  }
  if (chosen.empty())
    for (const auto& s : all) chosen.push_back(&s);
  for (const auto* s : chosen) {
    const auto file = out / (s->name + ".wav");
    if (!writeWav(file, s->make())) {
      std::cerr << "soundgen: cannot write " << file << "\n";
      return 1;
    }
  }
  return 0;
}
