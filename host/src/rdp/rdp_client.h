#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rdp/connector_settings.h"
#include "rdp/frame_flow.h"
#include "rdp/frame_rects.h"
#include "rdp/socket_handover.h"

struct rdp_freerdp;

namespace vintral::rdp {

// Per-connection state the stack's callbacks work on (they all run on the thread that is
// driving the connection at the time: the connect's worker, then the session thread).
struct ClientState {
  std::string id;
  std::string host;
  std::uint16_t port = 0;
  std::string known_certs_path;
  RdpConnectSettings* credentials = nullptr;  // only during the connect

  // How far the connect got, to name the failed step.
  bool certificate_checked = false;
  bool credentials_requested = false;
  std::string certificate_error;
  std::string certificate_to_pin;  // first contact: recorded once the connect has succeeded

  // Frames go out only once the session is announced; until then updates only collect in
  // the dirty region.
  bool live = false;
  bool picture_ready = false;
  std::unique_ptr<FrameFlow> frames;
  std::vector<Rect> rects;  // reused for each paint's changed areas

  // Server names the stack was given and may still point at; freed with the client.
  struct FreeText {
    void operator()(char* text) const;
  };
  std::vector<std::unique_ptr<char, FreeText>> retired_names;
  bool named_by_host = false;  // the stack names the server by `host` (TLS server name, SPN)
  // The server's deactivation-reactivation sequence is under way (the stack runs it inside and
  // reports only its steps): a session that ends meanwhile ends in the reactivation.
  bool reactivating = false;
};

// One FreeRDP instance with our callbacks; owns it and frees it (closing the connection).
class RdpClient {
 public:
  static std::unique_ptr<RdpClient> create(std::string id, std::string host, std::uint16_t port);
  ~RdpClient();
  RdpClient(const RdpClient&) = delete;
  RdpClient& operator=(const RdpClient&) = delete;

  rdp_freerdp* instance() const { return instance_; }
  ClientState& state() { return state_; }

  std::uint32_t desktop_width() const;
  std::uint32_t desktop_height() const;
  PictureView picture() const;

  // The stack's copy of the password, overwritten once the connection stands.
  void wipe_stack_credentials();

  // A resize event with the picture's size, then the whole picture as the next frame.
  void redraw();

  // The socket number the stack was given; its reservation ends once the stack is gone.
  void keep_handed_over(std::optional<HandedOverSocket> socket) {
    handed_over_.reset();
    if (socket) handed_over_.emplace(std::move(*socket));
  }

 private:
  RdpClient() = default;
  rdp_freerdp* instance_ = nullptr;
  bool connected_ = false;
  std::optional<HandedOverSocket> handed_over_;  // destroyed after the instance
  ClientState state_;
  friend bool connect_client(RdpClient& client);
};

// Runs the stack's whole connection sequence over the socket already set in its settings.
bool connect_client(RdpClient& client);

// "[NAME] text" of the stack's last error, or "" when it recorded none.
std::string last_error_text(rdp_freerdp* instance);
std::uint32_t last_error_code(rdp_freerdp* instance);

// Keeps the stack's own logging off the console (records go to our log facade at debug level),
// and builds once what the stack would otherwise build without a lock during a handshake.
void route_stack_logging();

}  // namespace vintral::rdp
