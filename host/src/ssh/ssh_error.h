#pragma once

#include <libssh2.h>

#include <string>
#include <string_view>

namespace vintral::ssh {

// "[Session(n)] description" from the session's last error; `fallback_code` is used when the
// library recorded none.
std::string session_error_cause(LIBSSH2_SESSION* session, int fallback_code);

// "[SFTP(n)] description" for an SFTP status code.
std::string sftp_status_cause(unsigned long status);

// "step: cause", the form of every failure text.
std::string step_failure(std::string_view step, std::string_view cause);

// Texts with a NUL character cannot be handed to the library intact.
inline bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }
inline constexpr std::string_view kNulCause = "text holds a NUL character";

}  // namespace vintral::ssh
