/*
 * Converts between UTF-8 text and UTF-16, refusing malformed input instead of substituting
 * characters. Two templated walkers do the decoding and validation and pass each unit or code
 * point to a callback, so the same walk can count, write bytes or append. Encoding and decoding of
 * secrets walk the input twice: the first pass validates and measures, the second fills storage of
 * that exact size. Callers' output is touched only after the first pass has succeeded.
 */
#include "lib/keychain/secret_codec.h"

namespace vintral::keychain {
namespace {

// Reads one code point at `pos` and advances past it; nullopt on any malformed sequence
// (stray continuation byte, truncation, overlong form, surrogate, beyond U+10FFFF).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  // The caller must ensure `pos` is inside the text. On failure `pos` stays on the lead byte.
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  // The remaining length includes the lead byte, so a three-byte form with two bytes left (2 <= 2)
  // is refused before any read past the end.
  if (text.size() - pos <= extra) return std::nullopt;
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (byte & 0x3F);
  }
  // `min` catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form must reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += extra + 1;
  return cp;
}

// Calls `emit(unit)` for each UTF-16 code unit of the text; false when the text is not UTF-8.
template <typename Emit>
bool for_each_utf16_unit(std::string_view utf8, Emit&& emit) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto cp = next_code_point(utf8, pos);
    if (!cp) return false;
    if (*cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose top ten bits give D83D and low ten bits DE00.
      const char32_t v = *cp - 0x10000;
      emit(static_cast<char16_t>(0xD800 + (v >> 10)));
      emit(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      emit(static_cast<char16_t>(*cp));
    }
  }
  return true;
}

// Calls `emit(code_point)` for each character of UTF-16LE bytes; false on odd size or a lone surrogate.
template <typename Emit>
bool for_each_utf16le_code_point(const std::uint8_t* data, std::size_t size, Emit&& emit) {
  if (size % 2 != 0) return false;
  const std::size_t units = size / 2;
  auto unit_at = [data](std::size_t i) {
    return static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = unit_at(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 == units) return false;
      const char16_t low = unit_at(i + 1);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // Reverses the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      emit(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00));
      // The low half is already consumed; visiting it again would make it look unpaired.
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    } else {
      emit(static_cast<char32_t>(u));
    }
  }
  return true;
}

std::size_t utf8_size(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

void append_utf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::optional<std::size_t> utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  if (!for_each_utf16_unit(utf8, [&units](char16_t) { ++units; })) return std::nullopt;
  return units;
}

bool encode_utf16le(std::string_view utf8, SecretBytes& out) {
  const auto units = utf16_length(utf8);
  if (!units) return false;
  SecretBytes bytes(*units * 2);
  std::size_t at = 0;
  // The result needs no check, since the same text passed validation while being counted.
  for_each_utf16_unit(utf8, [&](char16_t unit) {
    bytes.data()[at++] = static_cast<std::uint8_t>(unit & 0xFF);
    bytes.data()[at++] = static_cast<std::uint8_t>(unit >> 8);
  });
  // Move assignment zeros whatever `out` held before taking the new buffer.
  out = std::move(bytes);
  return true;
}

bool decode_utf16le(const std::uint8_t* data, std::size_t size, std::string& out) {
  std::size_t needed = 0;
  if (!for_each_utf16le_code_point(data, size, [&needed](char32_t cp) { needed += utf8_size(cp); })) return false;
  out.clear();
  // With the full size reserved, the appends below never reallocate and leave part of the secret
  // behind.
  out.reserve(needed);
  for_each_utf16le_code_point(data, size, [&out](char32_t cp) { append_utf8(cp, out); });
  return true;
}

std::optional<std::u16string> utf8_to_utf16(std::string_view utf8) {
  std::u16string wide;
  if (!for_each_utf16_unit(utf8, [&wide](char16_t unit) { wide.push_back(unit); })) return std::nullopt;
  return wide;
}

}  // namespace vintral::keychain
