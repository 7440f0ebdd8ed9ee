/*
 * Builds and checks the strings used to start remote desktop viewers: the VNC URL and the name and
 * body of the RDP file. Checking is separate from building: vnc_url and rdp_file_text insert the
 * host as given, so callers run is_plain_host or rdp_file_refusal first. Character tests compare
 * ASCII ranges directly and so do not depend on the locale.
 */
#include "shell/launch/launch_texts.h"

#include <chrono>

#include <fmt/format.h>

namespace vintral::launch {

namespace {

bool is_ascii_alnum(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Length of the UTF-8 sequence starting at `at`, or 1 when the bytes there are not valid UTF-8.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  // The smallest value that needs a sequence of this length; a smaller one is an overlong form.
  std::uint32_t min = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) length = 2, min = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, min = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, min = 0x10000;
  else return 1;
  if (at + length > text.size()) return 1;
  // The shift leaves just the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07
  // for 4. For C3 A9, 0xC3 gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
  std::uint32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 1;
    value = (value << 6) | (next & 0x3F);
  }
  // Rejects overlong forms, values past Unicode's end and surrogates. C0 AF decodes to 0x2F, below
  // 0x80, so its two bytes then count as separate characters.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
  return length;
}

}  // namespace

std::string percent_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_ascii_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(ch);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string sanitize_host_for_file_name(std::string_view host) {
  std::string out;
  for (std::size_t at = 0; at < host.size();) {
    const std::size_t length = utf8_sequence_length(host, at);
    const auto c = static_cast<unsigned char>(host[at]);
    out.push_back(length == 1 && is_ascii_alnum(c) ? host[at] : '-');
    at += length;
  }
  return out;
}

bool is_plain_host(std::string_view host) {
  if (host.empty()) return false;
  for (const char ch : host) {
    const auto c = static_cast<unsigned char>(ch);
    // ':' and the brackets let IPv6 literals through. Spaces, '/', '@', '%' and line breaks are
    // refused.
    if (!is_ascii_alnum(c) && c != '.' && c != '-' && c != '_' && c != ':' && c != '[' && c != ']') return false;
  }
  return true;
}

bool has_control_characters(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

std::string vnc_url(std::string_view host, std::uint16_t port, const std::optional<std::string>& username,
                    const std::optional<std::string>& password) {
  std::string credentials;
  if (username && !username->empty()) {
    credentials = percent_encode(*username);
    // A password counts only together with a user name; without one it is dropped. "ann" with
    // "p@s" gives "ann:p%40s@", so the literal ':' and '@' remain the only separators.
    if (password && !password->empty()) credentials += ":" + percent_encode(*password);
    credentials += "@";
  }
  return fmt::format("vnc://{}{}:{}", credentials, host, port);
}

std::string rdp_file_name(std::string_view host, std::uint64_t epoch_millis) {
  return fmt::format("vintral-{}-{}.rdp", sanitize_host_for_file_name(host), epoch_millis);
}

std::uint64_t wall_clock_millis() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // The count is signed; a clock set before the epoch would otherwise turn into a huge unsigned
  // number.
  return millis > 0 ? static_cast<std::uint64_t>(millis) : 0;
}

std::string rdp_file_text(std::string_view host, std::uint16_t port, std::string_view username) {
  return fmt::format(
      "full address:s:{}:{}\n"
      "username:s:{}\n"
      "prompt for credentials:i:1\n"
      "desktopwidth:i:1920\n"
      "desktopheight:i:1080\n"
      "session bpp:i:32\n"
      "autoreconnection enabled:i:1\n"
      "bitmapcachepersistenable:i:1\n",
      host, port, username);
}

std::optional<std::string> rdp_file_refusal(std::string_view host, std::string_view username) {
  if (!is_plain_host(host)) return "the host is not a plain host name or address";
  // The rule is looser than for the host: backslashes, spaces and non-ASCII letters pass, as they
  // cannot end the line.
  if (has_control_characters(username)) return "the user name holds control characters";
  return std::nullopt;
}

}  // namespace vintral::launch
