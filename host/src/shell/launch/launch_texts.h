#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vintral::launch {

// The texts that launch_rdp and launch_vnc hand to other programs. Pure functions, no I/O.

// UTF-8 bytes: A–Z, a–z, 0–9, '-', '.', '_' and '~' stay, every other byte becomes %XX (upper case).
std::string percent_encode(std::string_view text);

// One '-' per character (Unicode scalar value) that is not an ASCII letter or digit; a byte that is
// not part of valid UTF-8 counts as one character.
std::string sanitize_host_for_file_name(std::string_view host);

// A plain host name or address: not empty, only ASCII letters, digits, '.', '-', '_', ':', '[' and ']'.
bool is_plain_host(std::string_view host);

// True when the text holds a C0 control character or DEL.
bool has_control_characters(std::string_view text);

// "vnc://" + credentials + host + ":" + port. The user name and password are percent-encoded; the
// credentials part is empty without a user name, "user@" without a password, "user:password@" with both.
std::string vnc_url(std::string_view host, std::uint16_t port, const std::optional<std::string>& username,
                    const std::optional<std::string>& password);

// "vintral-<sanitised host>-<milliseconds>.rdp".
std::string rdp_file_name(std::string_view host, std::uint64_t epoch_millis);

// Milliseconds since the Unix epoch by the wall clock; 0 when the clock reads earlier.
std::uint64_t wall_clock_millis();

// The eight LF-ended lines of the connection file; no password, no other setting.
std::string rdp_file_text(std::string_view host, std::uint16_t port, std::string_view username);

// Why a host or user name may not go into a connection file, or nothing when both may. A line break
// in either would add settings of its own to the file.
std::optional<std::string> rdp_file_refusal(std::string_view host, std::string_view username);

}  // namespace vintral::launch
