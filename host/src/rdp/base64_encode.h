#pragma once

#include <cstddef>
#include <cstdint>

namespace vintral::rdp {

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks) for megabytes of pixels per
// frame: AVX2 where the processor has it, a two-characters-per-lookup table elsewhere.

constexpr std::size_t base64_encoded_size(std::size_t bytes) { return 4 * ((bytes + 2) / 3); }

// Continues an encoding across calls, so rows of a picture can be encoded where they lie without
// first being gathered into one buffer. Holds up to two bytes that did not make a whole group.
struct Base64Stream {
  std::uint8_t carry[2] = {0, 0};
  std::size_t carried = 0;
};

// Encodes `size` bytes after what `stream` holds; writes whole groups to `out` and returns how
// many characters it wrote (at most base64_encoded_size(carried + size)).
std::size_t base64_encode_more(Base64Stream& stream, const std::uint8_t* bytes, std::size_t size, char* out);
// Writes the last group with its padding; returns 0 or 4.
std::size_t base64_encode_end(Base64Stream& stream, char* out);

// The whole of `bytes` at once; writes exactly base64_encoded_size(size) characters.
std::size_t base64_encode_into(const std::uint8_t* bytes, std::size_t size, char* out);

}  // namespace vintral::rdp
