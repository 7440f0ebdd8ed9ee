/*
 * Logs in to the test server with libssh2 directly, checks which cipher was negotiated in each
 * direction, then sends files of chosen sizes over SFTP and reads them back. Each file is also
 * compared on disk, which tells a fault in sending from one in receiving. This needs the server's
 * work directory to be reachable as a local path. The session wrapper owns socket, session and
 * SFTP channel, and the helpers borrow the channel from it.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <libssh2.h>
#include <libssh2_sftp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "ssh/ssh_connection.h"
#include "ssh_test_support.h"

namespace vintral::ssh::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChaCha = "chacha20-poly1305@openssh.com";

// The same seed gives the same bytes on every run, so a failing size can be reproduced.
std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(generator() & 0xff);
  return bytes;
}

// A password-authenticated session of the library's own, with its default method preference
// (the one every connection of the application uses), blocking, on a socket closed when it goes.
class LibrarySession {
 public:
  // Each failed step returns early and leaves `authenticated_` false, so callers check that before
  // using the session. The destructor releases whatever had been set up by then.
  explicit LibrarySession(const Sshd& server) {
    ensure_library_started();
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port);
    ::inet_pton(AF_INET, server.host.c_str(), &address.sin_addr);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    session_ = libssh2_session_init();
    libssh2_session_set_blocking(session_, 1);
    // In milliseconds: a blocking call that stalls fails after 20 seconds instead of hanging the
    // test.
    libssh2_session_set_timeout(session_, 20'000);
    if (libssh2_session_handshake(session_, socket_) != 0) return;
    authenticated_ = libssh2_userauth_password(session_, server.user.c_str(), server.password.c_str()) == 0;
  }
  ~LibrarySession() {
    // Goes from the inside out: shutting down SFTP needs a live session, and the disconnect
    // message needs an open socket.
    if (sftp_ != nullptr) libssh2_sftp_shutdown(sftp_);
    if (session_ != nullptr) {
      libssh2_session_disconnect(session_, "done");
      libssh2_session_free(session_);
    }
    if (socket_ >= 0) ::close(socket_);
  }
  LibrarySession(const LibrarySession&) = delete;
  LibrarySession& operator=(const LibrarySession&) = delete;

  LIBSSH2_SESSION* session() const { return session_; }
  bool authenticated() const { return authenticated_; }
  std::string last_error() const {
    char* message = nullptr;
    // The zero leaves the message buffer with the library, so it is copied into the returned
    // string and not freed here.
    if (session_ != nullptr) libssh2_session_last_error(session_, &message, nullptr, 0);
    return message != nullptr ? message : "no session";
  }
  LIBSSH2_SFTP* sftp() {
    // Opened on first use, which must come after authentication. A failed attempt stays null and
    // is tried again on the next call.
    if (sftp_ == nullptr) sftp_ = libssh2_sftp_init(session_);
    return sftp_;
  }

 private:
  int socket_ = -1;
  LIBSSH2_SESSION* session_ = nullptr;
  LIBSSH2_SFTP* sftp_ = nullptr;
  bool authenticated_ = false;
};

bool write_remote(LIBSSH2_SFTP* sftp, const std::string& path, const std::string& content) {
  LIBSSH2_SFTP_HANDLE* handle = libssh2_sftp_open(sftp, path.c_str(),
                                                  LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC, 0600);
  if (handle == nullptr) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < content.size()) {
    // One call may take only part of the data, so the loop continues from what was accepted.
    const ssize_t n = libssh2_sftp_write(handle, content.data() + done, content.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The close comes first in the expression so that the handle is released even after a failed
  // write; a failing close also counts as failure.
  return libssh2_sftp_close(handle) == 0 && ok;
}

std::string read_remote(LIBSSH2_SFTP* sftp, const std::string& path) {
  LIBSSH2_SFTP_HANDLE* handle = libssh2_sftp_open(sftp, path.c_str(), LIBSSH2_FXF_READ, 0);
  // Both failure texts are 13 bytes long, a size the test doesn't use, so neither can pass for
  // real content.
  if (handle == nullptr) return "<open failed>";
  std::string content;
  std::string buffer(256 * 1024, '\0');
  for (;;) {
    const ssize_t n = libssh2_sftp_read(handle, buffer.data(), buffer.size());
    // Replaces what was read so far, so a transfer that breaks off isn't returned as a shorter
    // file.
    if (n < 0) content = "<read failed>";
    if (n <= 0) break;
    content.append(buffer.data(), static_cast<std::size_t>(n));
  }
  libssh2_sftp_close(handle);
  return content;
}

// OpenSSH checks the tag of every packet it receives and the library checks every packet it
// gets back, so a wrong keystream, counter or nonce in either direction fails the transfer.
// The sizes straddle ChaCha20's 64-byte blocks and the library's 30000-byte SFTP pieces, so the
// packets end at every kind of offset within a block; each round trip moves the sequence numbers.
TEST(TransportCipherTest, ChaCha20Poly1305IsNegotiatedAndCarriesEveryPacketSizeBothWays) {
  REQUIRE_SSHD();
  LibrarySession connection(*sshd());
  ASSERT_TRUE(connection.authenticated()) << connection.last_error();
  // SSH negotiates the cipher separately for each direction, so both are checked.
  ASSERT_STREQ(libssh2_session_methods(connection.session(), LIBSSH2_METHOD_CRYPT_CS), kChaCha);
  ASSERT_STREQ(libssh2_session_methods(connection.session(), LIBSSH2_METHOD_CRYPT_SC), kChaCha);
  LIBSSH2_SFTP* sftp = connection.sftp();
  ASSERT_NE(sftp, nullptr) << connection.last_error();

  const fs::path folder = fs::path(sshd()->workdir) / ("cipher-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The folder belongs to the test process, while the server writes as the login user, who needs
  // to own it to create files there.
  const std::string chown = "chown " + sshd()->user + " '" + folder.string() + "'";
  ASSERT_EQ(std::system(chown.c_str()), 0);

  for (const std::size_t size : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                 std::size_t{4096}, std::size_t{30000}, std::size_t{30001},
                                 std::size_t{100'003}, std::size_t{(1u << 20) + 13}}) {
    SCOPED_TRACE("size " + std::to_string(size));
    // Seeding with the size gives each file its own content, so a mix-up between files would show.
    const std::string content = random_bytes(size, static_cast<unsigned>(size));
    const std::string path = (folder / ("f" + std::to_string(size))).string();
    ASSERT_TRUE(write_remote(sftp, path, content)) << connection.last_error();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to a megabyte of binary data.
    // This check covers sending; the next one adds the way back.
    EXPECT_TRUE(read_file(path) == content) << "the file on the server differs";
    EXPECT_TRUE(read_remote(sftp, path) == content) << "the file read back differs: " << connection.last_error();
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vintral::ssh::testing
