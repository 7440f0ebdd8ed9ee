#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vintral::launch {

// The desktop side of launch_rdp and launch_vnc, through GIO's registered handlers. Programs are
// started without a shell and without waiting for them.

// The type RDP clients register for connection files, used when the MIME database has no entry for
// the .rdp extension.
inline constexpr std::string_view kRdpFileType = "application/x-rdp";

// The per-user runtime folder (XDG_RUNTIME_DIR, else GLib's per-user fallback).
std::filesystem::path user_runtime_folder();

// Writes `content` to `folder`/`name` with mode 0600: first under a unique temporary name, then
// renamed into place, replacing a file of that name. Returns the path, or the system's error text.
std::variant<std::filesystem::path, std::string> write_private_file(const std::filesystem::path& folder,
                                                                    std::string_view name, std::string_view content);

// The content type handlers are looked up by for `file`: its type by name in the MIME database,
// or kRdpFileType when the database has no certain answer.
std::string rdp_file_content_type(const std::filesystem::path& file);

// Hands `file` to the default application for its content type. Returns the cause of a failure.
std::optional<std::string> open_with_default_application(const std::filesystem::path& file);

// Whether GIO hands URIs to this desktop entry over D-Bus (a DBusActivatable entry whose file name is
// a bus name, with a session bus reachable) rather than on the command line of a new process.
bool takes_uris_over_dbus(bool dbus_activatable, std::string_view desktop_id, bool session_bus_reachable);

// Opens a vnc:// URL for `host` and `port` with the default handler of the scheme. The password goes
// into the URL only when the handler receives URIs over D-Bus: on a command line any local user could
// read it, so otherwise the viewer asks for it. Returns the cause of a failure.
std::optional<std::string> open_vnc_url(std::string_view host, std::uint16_t port, const std::optional<std::string>& username,
                                        const std::optional<std::string>& password);

}  // namespace vintral::launch
