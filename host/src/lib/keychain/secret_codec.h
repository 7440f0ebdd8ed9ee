#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/keychain/secret_buffer.h"

namespace vintral::keychain {

// Number of UTF-16 code units the UTF-8 text needs (two for a character outside the BMP);
// nullopt when the text is not valid UTF-8.
std::optional<std::size_t> utf16_length(std::string_view utf8);

// UTF-16 little-endian without a terminator, written straight into a buffer of the exact
// size so no partial copy is left in freed memory. False when the text is not valid UTF-8.
bool encode_utf16le(std::string_view utf8, SecretBytes& out);

// Strict decoding: an odd number of bytes or an unpaired surrogate is refused (false).
// `out` (expected empty) is sized once up front for the same reason as above.
bool decode_utf16le(const std::uint8_t* data, std::size_t size, std::string& out);

// For names handed to a UTF-16 platform API; nullopt when the text is not valid UTF-8.
std::optional<std::u16string> utf8_to_utf16(std::string_view utf8);

}  // namespace vintral::keychain
