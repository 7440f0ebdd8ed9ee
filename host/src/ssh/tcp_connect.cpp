/*
 * Opens a TCP connection with a limit on each connection attempt. tcp_connect resolves the name
 * and hands the addresses one by one to connect_one, which connects in non-blocking mode, waits
 * with poll and gives back the socket. The first address that answers ends the search. Each
 * failure overwrites the error text, so the last one is what the caller sees.
 */
#include "ssh/tcp_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

namespace vintral::ssh {
namespace {

// Connects to one address within `limit`; returns the socket, or -1 with `error` set.
int connect_one(const addrinfo& address, std::chrono::milliseconds limit, std::string& error) {
  const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  int err = 0;
  // A non-blocking connect usually reports EINPROGRESS and finishes later; any other error is
  // final for this address.
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    err = errno;
    if (err == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int ready = 0;
      do {
        ready = ::poll(&p, 1, static_cast<int>(limit.count()));
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) {
        err = ETIMEDOUT;
      } else if (ready < 0) {
        err = errno;
      } else {
        // Writable means finished, not connected: SO_ERROR holds the outcome. A refused connection
        // makes poll return 1 and leaves ECONNREFUSED in `err`; success leaves 0.
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      }
    }
  }
  if (err != 0) {
    error = std::strerror(err);
    ::close(fd);
    return -1;
  }
  // Back to blocking (a failure here is harmless: the library copes with either mode).
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // Keystrokes and small requests go out at once instead of waiting for more data.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

TcpConnectResult tcp_connect(const std::string& host, std::uint16_t port, const SshTimings& timings) {
  TcpConnectResult result;
  const std::string service = std::to_string(port);
  for (int attempt = 0; attempt < timings.tcp_tries; ++attempt) {
    // The pause falls between tries only: 3 tries with 400 ms make two pauses, 800 ms in all.
    if (attempt > 0) std::this_thread::sleep_for(timings.tcp_retry_pause);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
      // EAI_SYSTEM only says that the cause is in errno; the other codes have their own texts.
      result.error = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
      continue;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
      const int fd = connect_one(*a, timings.tcp_connect_limit, result.error);
      if (fd >= 0) {
        result.socket = fd;
        // An address that failed earlier may have left its text here.
        result.error.clear();
        return result;
      }
    }
  }
  return result;
}

}  // namespace vintral::ssh
