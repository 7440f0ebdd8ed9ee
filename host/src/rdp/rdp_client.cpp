#include "rdp/rdp_client.h"

#include <cstring>
#include <fmt/format.h>
#include <freerdp/error.h>
#include <freerdp/event.h>
#include <freerdp/freerdp.h>
#include <freerdp/gdi/gdi.h>
#include <freerdp/update.h>
#include <mutex>
#include <vector>
#include <winpr/crt.h>
#include <winpr/sspi.h>
#include <winpr/wlog.h>

#include "rdp/known_certs.h"
#include "rdp/payloads.h"
#include "rdp/rdp_log.h"
#include "rdp/stack_loggers.h"

namespace vintral::rdp {
namespace {

// The stack allocates the context with this size; our state hangs off it.
struct ClientContext {
  rdpContext base;
  ClientState* state;
};

ClientState& state_of(rdpContext* context) { return *reinterpret_cast<ClientContext*>(context)->state; }

char* copy_for_stack(const std::string& text) { return _strdup(text.c_str()); }

// Credentials are asked for by network-level authentication only, after TLS and our
// certificate check; a server that skips it never receives them.
BOOL on_authenticate(freerdp* instance, char** username, char** password, char** domain) {
  ClientState& state = state_of(instance->context);
  state.credentials_requested = true;
  RdpConnectSettings* creds = state.credentials;
  if (creds == nullptr) return FALSE;  // asked twice: the first answer was refused
  free(*username);
  *username = copy_for_stack(creds->username);
  if (*password != nullptr) {
    std::memset(*password, 0, std::strlen(*password));
    free(*password);
  }
  *password = copy_for_stack(creds->password);
  free(*domain);
  *domain = creds->domain ? copy_for_stack(*creds->domain) : nullptr;
  wipe(creds->password);
  state.credentials = nullptr;
  return *username != nullptr && *password != nullptr;
}

int on_verify_certificate(freerdp* instance, const BYTE* data, size_t length, const char*, UINT16, DWORD) {
  ClientState& state = state_of(instance->context);
  state.certificate_checked = true;
  const std::string fingerprint =
      certificate_fingerprint(std::string_view(reinterpret_cast<const char*>(data), length));
  if (fingerprint.empty()) {
    state.certificate_error = "the server's certificate could not be read";
    return 0;
  }
  const CertVerdict verdict = check_certificate(state.known_certs_path, state.host, state.port, fingerprint);
  switch (verdict.kind) {
    case CertVerdict::Kind::Known:
      return 1;
    case CertVerdict::Kind::Unknown:
      state.certificate_to_pin = fingerprint;
      return 1;
    case CertVerdict::Kind::Changed:
      state.certificate_error = fmt::format(
          "the certificate of {}:{} has changed (SHA-256 {}, on record {}); if the change is expected, remove the line for {}:{} from {} and connect again",
          state.host, state.port, fingerprint, verdict.detail, state.host, state.port, state.known_certs_path);
      return 0;
    case CertVerdict::Kind::StoreFailed:
      state.certificate_error = fmt::format("known certificates not available: {}", verdict.detail);
      return 0;
  }
  return 0;
}

BOOL on_begin_paint(rdpContext* context) {
  HGDI_WND hwnd = context->gdi->primary->hdc->hwnd;
  hwnd->invalid->null = TRUE;
  hwnd->ninvalid = 0;
  return TRUE;
}

BOOL on_end_paint(rdpContext* context) {
  ClientState& state = state_of(context);
  rdpGdi* gdi = context->gdi;
  HGDI_WND hwnd = gdi->primary->hdc->hwnd;
  if (hwnd->invalid->null || hwnd->ninvalid <= 0) return TRUE;
  state.rects.clear();
  for (INT32 i = 0; i < hwnd->ninvalid; ++i) {
    const GDI_RGN& r = hwnd->cinvalid[i];
    state.rects.push_back({r.x, r.y, r.w, r.h});
  }
  const PictureView picture{gdi->primary_buffer, static_cast<std::uint32_t>(gdi->width),
                            static_cast<std::uint32_t>(gdi->height), gdi->stride};
  for (const Rect& rect : coalesce_rects(state.rects, picture.width, picture.height)) state.frames->changed(rect);
  state.picture_ready = true;
  if (state.live) state.frames->pump(picture);
  return TRUE;
}

// The server changed the desktop size (deactivation and reactivation).
BOOL on_desktop_resize(rdpContext* context) {
  ClientState& state = state_of(context);
  const UINT32 width = context->settings->DesktopWidth;
  const UINT32 height = context->settings->DesktopHeight;
  if (!gdi_resize(context->gdi, width, height)) return FALSE;
  state.picture_ready = false;
  state.frames->forget();
  if (state.live) {
    emit_resize(state.id, width, height);
    log_rdp(LogLevel::Info, fmt::format("rdp[{}]: reactivated at {}x{}", state.id, width, height));
  }
  return TRUE;
}

// The pointer is drawn by the page; the server's pointer shapes are ignored.
BOOL ignore_pointer_position(rdpContext*, const POINTER_POSITION_UPDATE*) { return TRUE; }
BOOL ignore_pointer_system(rdpContext*, const POINTER_SYSTEM_UPDATE*) { return TRUE; }
BOOL ignore_pointer_color(rdpContext*, const POINTER_COLOR_UPDATE*) { return TRUE; }
BOOL ignore_pointer_new(rdpContext*, const POINTER_NEW_UPDATE*) { return TRUE; }
BOOL ignore_pointer_cached(rdpContext*, const POINTER_CACHED_UPDATE*) { return TRUE; }
BOOL ignore_pointer_large(rdpContext*, const POINTER_LARGE_UPDATE*) { return TRUE; }

// The server is given to the stack as the hand-over text of our socket, which its negotiation keeps
// for the connection. Once the negotiation has it, the stack names the server by its host from
// there on: the TLS server name, the certificate check and the SPN all carry it. If the stack tears
// the connection down to connect again by itself (a reconnect or a redirect), it is left nothing to
// connect to: it fails at once instead of dialling, or reusing a socket number it has closed.
void on_connection_state(void* context, ConnectionStateChangeEventArgs* event) {
  auto* rdp_context = static_cast<rdpContext*>(context);
  ClientState& state = state_of(rdp_context);
  rdpSettings* settings = rdp_context->settings;
  if (state.live) {
    if (event->state == CONNECTION_STATE_CAPABILITIES_EXCHANGE) state.reactivating = true;
    if (event->state == CONNECTION_STATE_ACTIVE) state.reactivating = false;
  }
  if (event->state == CONNECTION_STATE_NEGO && !state.named_by_host) {
    state.retired_names.emplace_back(settings->ServerHostname);
    settings->ServerHostname = _strdup(state.host.c_str());
    settings->ServerPort = state.port;
    state.named_by_host = true;
  } else if (event->state == CONNECTION_STATE_INITIAL && state.named_by_host) {
    state.retired_names.emplace_back(settings->ServerHostname);
    settings->ServerHostname = nullptr;
  }
}

BOOL on_pre_connect(freerdp*) { return TRUE; }

BOOL on_post_connect(freerdp* instance) {
  // The stack's own order: its bitmap decoders then write the picture without a per-pixel conversion.
  if (!gdi_init(instance, PIXEL_FORMAT_BGRX32)) return FALSE;
  rdpUpdate* update = instance->context->update;
  update->BeginPaint = on_begin_paint;
  update->EndPaint = on_end_paint;
  update->DesktopResize = on_desktop_resize;
  rdpPointerUpdate* pointer = update->pointer;
  pointer->PointerPosition = ignore_pointer_position;
  pointer->PointerSystem = ignore_pointer_system;
  pointer->PointerColor = ignore_pointer_color;
  pointer->PointerNew = ignore_pointer_new;
  pointer->PointerCached = ignore_pointer_cached;
  pointer->PointerLarge = ignore_pointer_large;
  return TRUE;
}

BOOL forward_stack_record(const wLogMessage* msg) {
  if (msg != nullptr && msg->TextString != nullptr) {
    log_record(LogLevel::Debug, msg->PrefixString ? msg->PrefixString : "freerdp", msg->TextString);
  }
  return TRUE;
}

// WinPR keeps security-package buffers in a process-wide table that grows by an unlocked
// realloc whenever it is full. Grown once here to more slots than connects ever authenticate at
// the same time, it never moves while handshakes run side by side (freed slots are reused).
void grow_security_buffer_table() {
  constexpr int kSlots = 128;
  std::vector<SecPkgInfoA*> held;
  held.reserve(kSlots);
  for (int i = 0; i < kSlots; ++i) {
    ULONG count = 0;
    SecPkgInfoA* packages = nullptr;
    if (EnumerateSecurityPackagesA(&count, &packages) != SEC_E_OK || packages == nullptr) break;
    held.push_back(packages);
  }
  for (SecPkgInfoA* packages : held) FreeContextBuffer(packages);
}

}  // namespace

void route_stack_logging() {
  static std::once_flag once;
  std::call_once(once, [] {
    wLog* root = WLog_GetRoot();
    if (root == nullptr) return;
    WLog_SetLogAppenderType(root, WLOG_APPENDER_CALLBACK);
    wLogAppender* appender = WLog_GetLogAppender(root);
    static wLogCallbacks callbacks{};
    callbacks.message = forward_stack_record;
    WLog_ConfigureAppender(appender, "callbacks", &callbacks);
    WLog_SetLogLevel(root, WLOG_ERROR);
    create_stack_loggers();
    grow_security_buffer_table();
  });
}

void ClientState::FreeText::operator()(char* text) const { free(text); }

std::unique_ptr<RdpClient> RdpClient::create(std::string id, std::string host, std::uint16_t port) {
  route_stack_logging();
  std::unique_ptr<RdpClient> client(new RdpClient());
  client->state_.id = std::move(id);
  client->state_.host = std::move(host);
  client->state_.port = port;
  client->state_.known_certs_path = known_certs_path();
  client->state_.frames = std::make_unique<FrameFlow>(client->state_.id);
  freerdp* instance = freerdp_new();
  if (instance == nullptr) return nullptr;
  client->instance_ = instance;
  instance->ContextSize = sizeof(ClientContext);
  instance->PreConnect = on_pre_connect;
  instance->PostConnect = on_post_connect;
  instance->Authenticate = on_authenticate;
  instance->VerifyX509Certificate = on_verify_certificate;
  if (!freerdp_context_new(instance)) {
    freerdp_free(instance);
    client->instance_ = nullptr;
    return nullptr;
  }
  reinterpret_cast<ClientContext*>(instance->context)->state = &client->state_;
  // The stack raises this event on every step of the connection but, in this version, never
  // registers it: without the registration nobody would hear it.
  wEventType state_change[] = {DEFINE_EVENT_ENTRY(ConnectionStateChange)};
  PubSub_AddEventTypes(instance->context->pubSub, state_change, 1);
  PubSub_SubscribeConnectionStateChange(instance->context->pubSub, on_connection_state);
  return client;
}

RdpClient::~RdpClient() {
  if (instance_ == nullptr) return;
  if (connected_) freerdp_disconnect(instance_);
  wipe_stack_credentials();
  if (instance_->context != nullptr && instance_->context->gdi != nullptr) gdi_free(instance_);
  freerdp_context_free(instance_);
  freerdp_free(instance_);
}

bool connect_client(RdpClient& client) {
  const bool ok = freerdp_connect(client.instance_) == TRUE;
  client.connected_ = ok;
  return ok;
}

std::uint32_t RdpClient::desktop_width() const { return instance_->context->settings->DesktopWidth; }
std::uint32_t RdpClient::desktop_height() const { return instance_->context->settings->DesktopHeight; }

PictureView RdpClient::picture() const {
  rdpGdi* gdi = instance_->context->gdi;
  if (gdi == nullptr) return {};
  return {gdi->primary_buffer, static_cast<std::uint32_t>(gdi->width), static_cast<std::uint32_t>(gdi->height),
          gdi->stride};
}

void RdpClient::wipe_stack_credentials() {
  if (instance_ == nullptr || instance_->context == nullptr) return;
  rdpSettings* settings = instance_->context->settings;
  if (settings != nullptr && settings->Password != nullptr) {
    std::memset(settings->Password, 0, std::strlen(settings->Password));
    freerdp_settings_set_string(settings, FreeRDP_Password, nullptr);
  }
}

void RdpClient::redraw() {
  const PictureView view = picture();
  if (view.data == nullptr || view.width == 0 || view.height == 0) return;
  emit_resize(state_.id, view.width, view.height);
  state_.frames->changed_all(view);
  state_.frames->pump(view);
}

std::uint32_t last_error_code(freerdp* instance) { return freerdp_get_last_error(instance->context); }

std::string last_error_text(freerdp* instance) {
  const UINT32 code = freerdp_get_last_error(instance->context);
  if (code == FREERDP_ERROR_SUCCESS) return {};
  const char* name = freerdp_get_last_error_name(code);
  const char* text = freerdp_get_last_error_string(code);
  return fmt::format("[{}] {}", name ? name : "ERROR", text ? text : "unknown error");
}

}  // namespace vintral::rdp
