#include "rdp/stack_warm_up.h"

#include <fmt/format.h>
#include <freerdp/freerdp.h>
#include <freerdp/settings.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "rdp/rdp_client.h"
#include "rdp/rdp_log.h"
#include "rdp/socket_handover.h"

namespace vintral::rdp {
namespace {

struct WarmUpState {
  std::once_flag started;
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
};

WarmUpState& warm_up_state() {
  static auto* state = new WarmUpState();  // never destroyed: the warm-up thread may outlive statics
  return *state;
}

// TPKT, X.224 connection confirm and a negotiation response choosing TLS without authentication.
constexpr std::array<std::uint8_t, 19> kChooseTls = {0x03, 0x00, 0x00, 0x13, 0x0E, 0xD0, 0x00, 0x00, 0x12, 0x34,
                                                     0x00, 0x02, 0x00, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00};

bool read_exactly(int fd, std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::recv(fd, out, size, 0);
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

struct SslFree {
  void operator()(SSL_CTX* p) const { SSL_CTX_free(p); }
  void operator()(SSL* p) const { SSL_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
};

// A key and self-signed certificate that live only as long as the handshake.
std::unique_ptr<SSL_CTX, SslFree> throwaway_server_context() {
  std::unique_ptr<EVP_PKEY, SslFree> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, SslFree> cert(X509_new());
  std::unique_ptr<SSL_CTX, SslFree> context(SSL_CTX_new(TLS_server_method()));
  if (!key || !cert || !context) return nullptr;
  X509_NAME* name = X509_get_subject_name(cert.get());
  const bool made = X509_set_version(cert.get(), 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) == 1 &&
                    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) != nullptr &&
                    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600) != nullptr &&
                    X509_set_pubkey(cert.get(), key.get()) == 1 &&
                    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                               reinterpret_cast<const unsigned char*>("warm-up"), -1, -1, 0) == 1 &&
                    X509_set_issuer_name(cert.get(), name) == 1 && X509_sign(cert.get(), key.get(), EVP_sha256()) > 0 &&
                    SSL_CTX_use_certificate(context.get(), cert.get()) == 1 &&
                    SSL_CTX_use_PrivateKey(context.get(), key.get()) == 1;
  return made ? std::move(context) : nullptr;
}

// The server's side: takes the connection request, chooses TLS, completes the handshake and hangs
// up. Every wait is bounded, and hanging up ends the client's side too.
void answer_as_peer(int fd) {
  // OpenSSL writes to the socket without MSG_NOSIGNAL; a client that has hung up already must not
  // end the process. Blocked here, the signal stays with this thread and goes with it.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  const timeval limit{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  std::array<std::uint8_t, 512> request{};
  if (read_exactly(fd, request.data(), 4)) {
    const std::size_t length = (std::size_t{request[2]} << 8) | request[3];
    if (length > 4 && length <= request.size() && read_exactly(fd, request.data() + 4, length - 4) &&
        ::send(fd, kChooseTls.data(), kChooseTls.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(kChooseTls.size())) {
      if (auto context = throwaway_server_context()) {
        SSL_CTX_set_num_tickets(context.get(), 0);
        std::unique_ptr<SSL, SslFree> tls(SSL_new(context.get()));
        if (tls && SSL_set_fd(tls.get(), fd) == 1) SSL_accept(tls.get());
      }
    }
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

BOOL go_on(freerdp*) { return TRUE; }
// Nothing is recorded or trusted: the connection ends right after the handshake.
int refuse_certificate(freerdp*, const BYTE*, size_t, const char*, UINT16, DWORD) { return 0; }

void connect_to_peer(int number) {
  freerdp* instance = freerdp_new();
  if (instance == nullptr) {
    ::close(number);
    return;
  }
  instance->PreConnect = go_on;
  instance->VerifyX509Certificate = refuse_certificate;
  if (!freerdp_context_new(instance)) {
    freerdp_free(instance);
    ::close(number);
    return;
  }
  rdpSettings* s = instance->context->settings;
  const std::string external = fmt::format("|{}", number);
  const bool ok = freerdp_settings_set_string(s, FreeRDP_ServerHostname, external.c_str()) &&
                  freerdp_settings_set_uint32(s, FreeRDP_ServerPort, static_cast<UINT32>(number)) &&
                  freerdp_settings_set_bool(s, FreeRDP_TlsSecurity, TRUE) &&
                  freerdp_settings_set_bool(s, FreeRDP_NlaSecurity, FALSE) &&
                  freerdp_settings_set_bool(s, FreeRDP_RdpSecurity, FALSE) &&
                  freerdp_settings_set_bool(s, FreeRDP_ExtSecurity, FALSE) &&
                  freerdp_settings_set_bool(s, FreeRDP_Authentication, FALSE) &&
                  freerdp_settings_set_bool(s, FreeRDP_ExternalCertificateManagement, TRUE) &&
                  freerdp_settings_set_uint32(s, FreeRDP_ProxyType, PROXY_TYPE_IGNORE) &&
                  freerdp_settings_set_bool(s, FreeRDP_AutoReconnectionEnabled, FALSE);
  if (ok) {
    freerdp_connect(instance);  // fails by design once the certificate is refused
  } else {
    ::close(number);
  }
  freerdp_context_free(instance);
  freerdp_free(instance);
}

void warm_up() {
  route_stack_logging();
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  // Under a reserved number, like a real connect's socket: the stack closes it when it is done.
  std::optional<HandedOverSocket> handed = HandedOverSocket::take(pair[0]);
  std::thread peer(answer_as_peer, pair[1]);
  connect_to_peer(handed ? handed->number() : pair[0]);
  peer.join();
}

}  // namespace

void start_stack_warm_up() {
  WarmUpState& state = warm_up_state();
  std::call_once(state.started, [&state] {
    std::thread([&state] {
      const auto started = std::chrono::steady_clock::now();
      warm_up();
      // OpenSSL keeps per-thread random generators that it frees only when a thread exits; this
      // thread is detached, so free them before saying it is done rather than racing the exit.
      OPENSSL_thread_stop();
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      log_rdp(LogLevel::Debug, fmt::format("rdp: stack warmed up in {} ms", took.count()));
      {
        std::lock_guard guard(state.lock);
        state.done = true;
      }
      state.changed.notify_all();
    }).detach();
  });
}

bool wait_for_stack_warm_up(std::chrono::milliseconds limit) {
  WarmUpState& state = warm_up_state();
  std::unique_lock lock(state.lock);
  return state.changed.wait_for(lock, limit, [&state] { return state.done; });
}

}  // namespace vintral::rdp
