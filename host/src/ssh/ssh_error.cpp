/*
 * Turns libssh2 session errors and SFTP status numbers into short cause texts, and joins such a
 * cause to the name of the step that failed. Each text carries the number as well as words, so a
 * code without a description can still be told apart.
 */
#include "ssh/ssh_error.h"

#include <fmt/format.h>

#include <array>

namespace vintral::ssh {

std::string session_error_cause(LIBSSH2_SESSION* session, int fallback_code) {
  char* message = nullptr;
  int length = 0;
  int code = session != nullptr ? libssh2_session_last_error(session, &message, &length, 0) : 0;
  // Zero stands for both a null session and a session without a recorded error. A null session
  // with LIBSSH2_ERROR_TIMEOUT as fallback gives "[Session(-9)] timed out".
  if (code == 0) {
    code = fallback_code;
    return fmt::format("[Session({})] {}", code, code == LIBSSH2_ERROR_TIMEOUT ? "timed out" : "unknown error");
  }
  // The message still belongs to the session, so it is copied into the result here.
  return fmt::format("[Session({})] {}", code, std::string_view(message, static_cast<std::size_t>(length)));
}

std::string sftp_status_cause(unsigned long status) {
  static constexpr std::array<std::string_view, 22> kDescriptions = {
      "",
      "end of file",
      "no such file",
      "permission denied",
      "failure",
      "bad message",
      "no connection",
      "connection lost",
      "operation unsupported",
      "invalid handle",
      "no such path",
      "file already exists",
      "file is write protected",
      "no media available",
      "no space on filesystem",
      "quota exceeded",
      "unknown principal",
      "lock conflict",
      "directory not empty",
      "not a directory",
      "invalid filename",
      "link loop",
  };
  // The status is the index: 2 gives "no such file", while 0 and anything from 22 up give "unknown
  // error".
  const std::string_view description =
      status >= 1 && status < kDescriptions.size() ? kDescriptions[status] : "unknown error";
  return fmt::format("[SFTP({})] {}", status, description);
}

std::string step_failure(std::string_view step, std::string_view cause) { return fmt::format("{}: {}", step, cause); }

}  // namespace vintral::ssh
