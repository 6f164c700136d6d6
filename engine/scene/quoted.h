#pragma once
// Values echoed in content messages are cut short: a file may hold a string of any size,
// and messages end up in the log and in automation results.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace engine {

// At most `most` bytes of `s` (never cutting a UTF-8 sequence), then "…" when cut;
// control characters are written as escapes so a message stays on one line.
inline std::string clipped(std::string_view s, std::size_t most = 60) {
  std::string out;
  std::size_t i = 0;
  for (; i < s.size() && out.size() < most; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  if (i < s.size()) {
    // Drop a UTF-8 sequence that was cut in two.
    std::size_t lead = out.size();
    while (lead > 0 && (static_cast<unsigned char>(out[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
      const unsigned char c = static_cast<unsigned char>(out[lead - 1]);
      const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (out.size() - (lead - 1) < need) out.resize(lead - 1);
    }
    out += "…";
  }
  return out;
}

inline std::string shortQuote(std::string_view s, std::size_t most = 60) {
  std::string out(1, '\'');
  out += clipped(s, most);
  out += '\'';
  return out;
}

// A number as a person writes it: 24, 0.15, 1e+30.
inline std::string shortNumber(double d) {
  char buf[32];
  if (d == static_cast<double>(static_cast<long long>(d)) && d < 1e15 && d > -1e15)
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
  else std::snprintf(buf, sizeof buf, "%g", d);
  return buf;
}

}  // namespace engine
