#pragma once
// A silent 16-bit mono WAV of `frames` samples at 8 kHz, for tests that need a sound of a
// known length.
#include <cstdint>
#include <string>

namespace testing_support {

inline std::string silentWav(std::uint32_t frames) {
  std::string s;
  auto u16 = [&](std::uint32_t v) { s += static_cast<char>(v & 0xff), s += static_cast<char>((v >> 8) & 0xff); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
  s += "RIFF";
  u32(36 + frames * 2);
  s += "WAVEfmt ";
  u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
  s += "data";
  u32(frames * 2);
  s.append(frames * 2, '\0');
  return s;
}

}  // namespace testing_support
