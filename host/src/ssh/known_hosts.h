#pragma once

#include <libssh2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vintral::ssh {

// Where recorded host keys live: $VINTRAL_KNOWN_HOSTS when set, else "known_hosts" in the data
// folder the application was started with (set_known_hosts_folder), else in the default data
// folder ($XDG_DATA_HOME or ~/.local/share, then com.dunmarrow.vintral).
std::filesystem::path known_hosts_path();
void set_known_hosts_folder(const std::filesystem::path& folder);

// The host-key methods to offer in the handshake so that the server presents the key type already
// recorded for host and port ("" when none is recorded: the library's defaults then apply).
// Fails with a text when the file exists but cannot be read.
struct PinnedMethods {
  std::string methods;
  std::optional<std::string> failure;
};
PinnedMethods recorded_host_key_methods(LIBSSH2_SESSION* session, const std::string& host, std::uint16_t port);

// The failure text when a handshake offering only the recorded key types (`methods`, as from
// recorded_host_key_methods) found none in common: the server's host key has changed type.
// `offered` names the key the server offers instead (from describe_host_key), when known.
std::string changed_key_type_failure(const std::string& host, std::uint16_t port, const std::string& methods,
                                     const std::optional<std::string>& offered);

// "the <type> key SHA256:<fingerprint>" for the key the server presented in the handshake.
std::optional<std::string> describe_host_key(LIBSSH2_SESSION* session);

// After the handshake: accepts the server's key when it matches the recorded one, records it when
// none is recorded for host and port, and otherwise fails (the text names its SHA-256 fingerprint).
std::optional<std::string> verify_host_key(LIBSSH2_SESSION* session, const std::string& host, std::uint16_t port);

}  // namespace vintral::ssh
