#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vintral::ssh {

// The bytes as UTF-8 text, every invalid or incomplete sequence replaced by U+FFFD (one per
// maximal invalid subpart, as the usual lossy decoders do).
std::string utf8_lossy(std::string_view bytes);

// How many bytes at the end of `bytes` start a multi-byte character that is not complete yet
// (0 to 3). Carried into the next chunk so a character split across two reads arrives whole.
std::size_t incomplete_utf8_tail(std::string_view bytes);

// Why `bytes` is not valid UTF-8: "invalid utf-8 sequence of {n} bytes from index {i}" or
// "incomplete utf-8 byte sequence from index {i}"; nothing when valid.
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace vintral::ssh
