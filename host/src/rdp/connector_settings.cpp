#include "rdp/connector_settings.h"

#include <cstring>
#include <fmt/format.h>
#include <freerdp/freerdp.h>
#include <freerdp/settings.h>
#include <openssl/crypto.h>

namespace vintral::rdp {

void wipe(std::string& secret) {
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
  secret.shrink_to_fit();
}

RdpConnectSettings::~RdpConnectSettings() { wipe(password); }

void build_connector_config(RdpConnectSettings& out, std::string username, std::string password,
                            std::optional<std::string> domain, std::uint16_t width, std::uint16_t height,
                            std::uint32_t color_depth, bool lossy, bool visual_effects, bool audio) {
  out.width = width;
  out.height = height;
  out.username = std::move(username);
  out.password = std::move(password);
  out.domain = std::move(domain);
  out.color_depth = color_depth;
  out.lossy = lossy;
  out.audio = audio;
  out.performance_flags = visual_effects ? kPerfFlagsEffects : kPerfFlagsPlain;
}

bool apply_connector_settings(const RdpConnectSettings& config, int socket_fd, rdpSettings* s) {
  // A host name starting with '|' tells the stack to use the socket whose number is the port,
  // so it takes over our connected socket instead of dialling again.
  const std::string external = fmt::format("|{}", socket_fd);
  bool ok = freerdp_settings_set_string(s, FreeRDP_ServerHostname, external.c_str()) &&
            freerdp_settings_set_uint32(s, FreeRDP_ServerPort, static_cast<UINT32>(socket_fd));

  ok = ok && freerdp_settings_set_uint32(s, FreeRDP_DesktopWidth, config.width) &&
       freerdp_settings_set_uint32(s, FreeRDP_DesktopHeight, config.height) &&
       freerdp_settings_set_uint32(s, FreeRDP_DesktopScaleFactor, 0) &&
       freerdp_settings_set_uint32(s, FreeRDP_ColorDepth, config.color_depth);

  // TLS and CredSSP offered; nothing weaker.
  ok = ok && freerdp_settings_set_bool(s, FreeRDP_TlsSecurity, TRUE) &&
       freerdp_settings_set_bool(s, FreeRDP_NlaSecurity, TRUE) &&
       freerdp_settings_set_bool(s, FreeRDP_RdpSecurity, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_ExtSecurity, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_NegotiateSecurityLayer, TRUE) &&
       freerdp_settings_set_bool(s, FreeRDP_Authentication, TRUE);

  // Certificates are checked by our own callback against our own store.
  ok = ok && freerdp_settings_set_bool(s, FreeRDP_ExternalCertificateManagement, TRUE) &&
       freerdp_settings_set_bool(s, FreeRDP_IgnoreCertificate, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_AutoAcceptCertificate, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_AutoDenyCertificate, FALSE);

  ok = ok && freerdp_settings_set_uint32(s, FreeRDP_ClientBuild, config.client_build) &&
       freerdp_settings_set_string(s, FreeRDP_ClientHostname, kClientName) &&
       freerdp_settings_set_uint32(s, FreeRDP_KeyboardType, config.keyboard_type) &&
       freerdp_settings_set_uint32(s, FreeRDP_KeyboardSubType, config.keyboard_subtype) &&
       freerdp_settings_set_uint32(s, FreeRDP_KeyboardFunctionKey, config.keyboard_function_keys) &&
       freerdp_settings_set_uint32(s, FreeRDP_KeyboardLayout, config.keyboard_layout) &&
       freerdp_settings_set_string(s, FreeRDP_ImeFileName, "") &&
       freerdp_settings_set_string(s, FreeRDP_ClientProductId, "") &&
       freerdp_settings_set_string(s, FreeRDP_ClientDir, kClientDirectory) &&
       freerdp_settings_set_uint32(s, FreeRDP_OsMajorType, OSMAJORTYPE_WINDOWS);

  // No routing token, no cookie, no pre-connection blob before TLS.
  ok = ok && freerdp_settings_set_bool(s, FreeRDP_SendPreconnectionPdu, FALSE);

  ok = ok && freerdp_settings_set_bool(s, FreeRDP_AutoLogonEnabled, TRUE) &&
       freerdp_settings_set_bool(s, FreeRDP_AudioPlayback, config.audio ? TRUE : FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_AudioCapture, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_RemoteConsoleAudio, FALSE);

  ok = ok && freerdp_settings_set_uint32(s, FreeRDP_PerformanceFlags, config.performance_flags);
  if (ok) freerdp_performance_flags_split(s);

  // Legacy bitmaps only: no codec, no graphics pipeline, no channel of any kind.
  ok = ok && freerdp_settings_set_bool(s, FreeRDP_RemoteFxCodec, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_NSCodec, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_JpegCodec, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_SupportGraphicsPipeline, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_GfxH264, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_SupportDynamicChannels, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_SupportDisplayControl, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_DeviceRedirection, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_RedirectClipboard, FALSE) &&
       freerdp_settings_set_bool(s, FreeRDP_NSCodecAllowDynamicColorFidelity, config.lossy ? TRUE : FALSE);

  // Straight to the host: never through a proxy named in the environment (https_proxy and kin).
  ok = ok && freerdp_settings_set_uint32(s, FreeRDP_ProxyType, PROXY_TYPE_IGNORE);

  // The session ends when the connection does; reconnecting is the user's choice. A redirect to
  // another address is not followed either (every kind of target address declined).
  ok = ok && freerdp_settings_set_bool(s, FreeRDP_AutoReconnectionEnabled, FALSE) &&
       freerdp_settings_set_uint32(s, FreeRDP_RedirectionPreferType, kDeclineEveryRedirectTarget);

  // No time zone is announced.
  if (ok) std::memset(s->ClientTimeZone, 0, sizeof(*s->ClientTimeZone));
  return ok;
}

}  // namespace vintral::rdp
