#include "ssh/utf8_text.h"

#include <fmt/format.h>

namespace vintral::ssh {
namespace {

struct Step {
  std::size_t valid_length;    // length of a complete, valid character at the position; 0 if none
  std::size_t invalid_length;  // length of the maximal invalid subpart otherwise
  bool incomplete;             // the subpart ran into the end of the input
};

// Decodes one character at `i` following the well-formedness table of UTF-8.
Step step_at(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return {1, 0, false};
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0, 1, false};
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) return {0, k, true};
    const unsigned char b = byte(i + k);
    const unsigned char low = k == 1 ? lo : 0x80;
    const unsigned char high = k == 1 ? hi : 0xBF;
    if (b < low || b > high) return {0, k, false};
  }
  return {need + 1, 0, false};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t run = 0;  // start of the valid bytes not copied yet
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Step step = step_at(bytes, i);
    if (step.valid_length > 0) {
      i += step.valid_length;
      continue;
    }
    out.append(bytes.substr(run, i - run));
    out.append("\xEF\xBF\xBD");
    i += step.invalid_length;
    run = i;
  }
  out.append(bytes.substr(run));
  return out;
}

std::size_t incomplete_utf8_tail(std::string_view bytes) {
  // Only the last lead byte can start an unfinished character; earlier ones are complete or broken.
  const std::size_t stop = bytes.size() > 3 ? bytes.size() - 3 : 0;
  for (std::size_t i = bytes.size(); i > stop; --i) {
    const auto b = static_cast<unsigned char>(bytes[i - 1]);
    if (b < 0x80) return 0;
    if (b < 0xC0) continue;  // a continuation byte: look further back for its lead
    return step_at(bytes, i - 1).incomplete ? bytes.size() - (i - 1) : 0;
  }
  return 0;
}

std::optional<std::string> utf8_error(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Step step = step_at(bytes, i);
    if (step.valid_length > 0) {
      i += step.valid_length;
      continue;
    }
    if (step.incomplete) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
    return fmt::format("invalid utf-8 sequence of {} bytes from index {}", step.invalid_length, i);
  }
  return std::nullopt;
}

}  // namespace vintral::ssh
