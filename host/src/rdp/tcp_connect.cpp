/*
 * Turns a host name and port into one connected TCP socket, or a text saying why there is none.
 * tcp_connect runs the retry rounds, attempt resolves the name and walks its addresses, and
 * connect_one opens a single socket. The same ConnectControl passes through all three, so a
 * connect that has ended stops the polling as well as the retries. A failed step closes its own
 * descriptor, and the caller owns the one returned.
 */
#include "rdp/tcp_connect.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vintral::rdp {
namespace {

std::string os_error(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

// One address, waiting no longer than the connect's deadline; -1 and `error` on failure.
int connect_one(const addrinfo& ai, ConnectControl& control, std::string& error) {
  // Non-blocking, so connect returns at once with EINPROGRESS and the wait happens in poll, where
  // it can be cut short.
  const int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai.ai_protocol);
  if (fd < 0) {
    error = os_error(errno);
    return -1;
  }
  if (::connect(fd, ai.ai_addr, ai.ai_addrlen) != 0 && errno != EINPROGRESS) {
    // The text is built before close, which may overwrite errno.
    error = os_error(errno);
    ::close(fd);
    return -1;
  }
  for (;;) {
    if (control.ended()) {
      error = "connect ended";
      ::close(fd);
      return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    // Slices of 50 ms bound how late an ended connect is noticed. EINTR counts as an empty slice.
    const int ready = ::poll(&p, 1, 50);
    if (ready < 0 && errno != EINTR) {
      error = os_error(errno);
      ::close(fd);
      return -1;
    }
    if (ready > 0) break;
    if (std::chrono::steady_clock::now() >= control.deadline()) {
      error = os_error(ETIMEDOUT);
      ::close(fd);
      return -1;
    }
  }
  // Writable only means the connect has finished, not that it worked; SO_ERROR holds the outcome.
  int so_error = 0;
  socklen_t len = sizeof(so_error);
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
  if (so_error != 0) {
    error = os_error(so_error);
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::variant<int, std::string> attempt(const std::string& host, std::uint16_t port, ConnectControl& control) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    // With EAI_SYSTEM the real reason is in errno.
    if (rc == EAI_SYSTEM) return os_error(errno);
    return std::string(::gai_strerror(rc));
  }
  // Survives only if the list is empty; otherwise the last failing address leaves its own reason
  // here.
  std::string error = "could not resolve to any address";
  int fd = -1;
  for (const addrinfo* ai = found; ai != nullptr && fd < 0; ai = ai->ai_next) fd = connect_one(*ai, control, error);
  ::freeaddrinfo(found);
  if (fd < 0) return error;
  return fd;
}

}  // namespace

std::variant<int, std::string> tcp_connect(const std::string& host, std::uint16_t port, ConnectControl& control) {
  std::variant<int, std::string> result = std::string("not tried");
  for (int i = 0; i < kTcpAttempts; ++i) {
    // A pause cut short ends the retries and keeps the previous round's error.
    if (i > 0 && !control.sleep_for(std::chrono::milliseconds(kTcpRetryDelayMs))) break;
    result = attempt(host, port, control);
    if (std::holds_alternative<int>(result) || control.ended()) break;
  }
  if (auto* fd = std::get_if<int>(&result)) {
    // Failures here are harmless. Keepalive probes end a session whose server has vanished
    // without a word, instead of leaving a frozen picture that claims to be connected.
    const int on = 1;
    ::setsockopt(*fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    ::setsockopt(*fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
    ::setsockopt(*fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleSeconds, sizeof(kKeepAliveIdleSeconds));
    ::setsockopt(*fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalSeconds, sizeof(kKeepAliveIntervalSeconds));
    ::setsockopt(*fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes, sizeof(kKeepAliveProbes));
  }
  return result;
}

}  // namespace vintral::rdp
