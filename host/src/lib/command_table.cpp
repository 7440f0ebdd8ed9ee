/*
 * Holds the fixed list of requests the host can decode: each row joins a name, the mode it runs in
 * and the arguments that go with it. The argument lists are separate static arrays and a row only
 * views one, so several rows can share a list. The dispatcher looks a row up by name, checks its
 * mode when a body is bound, and uses the row's position as the slot for that body. The table is
 * constant, so lookups need no lock.
 */
#include "lib/command_table.h"

#include <array>

namespace vintral {
namespace {

using enum ArgType;
using enum CommandMode;

// Shared by the rows that need nothing but an id. The array must have static storage, because a
// row keeps only a span of it.
constexpr ArgSpec kId[] = {{"id", Text}};
constexpr ArgSpec kSshConnect[] = {{"id", Text},         {"host", Text},           {"port", U16},
                                   {"username", Text},   {"authMethod", Text},     {"password", OptionalText},
                                   {"privateKey", OptionalText}};
constexpr ArgSpec kSshExecute[] = {{"id", Text}, {"command", Text}};
constexpr ArgSpec kSshShellWrite[] = {{"id", Text}, {"data", Text}};
constexpr ArgSpec kSshShellResize[] = {{"id", Text}, {"cols", U32}, {"rows", U32}};
constexpr ArgSpec kSshShellAck[] = {{"id", Text}, {"chars", U32}};
constexpr ArgSpec kSshAuthRespond[] = {{"id", Text}, {"response", Text}};
constexpr ArgSpec kIdPath[] = {{"id", Text}, {"path", Text}};
constexpr ArgSpec kSftpWrite[] = {{"id", Text}, {"path", Text}, {"content", Text}};
constexpr ArgSpec kSftpRename[] = {{"id", Text}, {"from", Text}, {"to", Text}};
// The source comes first in both transfer lists: upload names the local path and then the remote
// one, download the reverse.
constexpr ArgSpec kSftpUpload[] = {{"id", Text}, {"localPath", Text}, {"remotePath", Text}};
constexpr ArgSpec kSftpDownload[] = {{"id", Text}, {"remotePath", Text}, {"localPath", Text}};
constexpr ArgSpec kKeychainSave[] = {{"service", Text}, {"key", Text}, {"value", Text}};
// Serves both load and delete, which address a secret in the same way; saving adds the value.
constexpr ArgSpec kKeychainKey[] = {{"service", Text}, {"key", Text}};
constexpr ArgSpec kLaunchVnc[] = {{"host", Text}, {"port", U16}, {"username", OptionalText}, {"password", OptionalText}};
constexpr ArgSpec kLaunchRdp[] = {{"host", Text}, {"port", U16}, {"username", Text}};
constexpr ArgSpec kRdpConnect[] = {{"id", Text},          {"host", Text},          {"port", U16},
                                   {"username", Text},    {"password", Text},      {"domain", OptionalText},
                                   {"width", U16},        {"height", U16},         {"colorDepth", U32},
                                   {"lossy", Boolean},    {"visualEffects", Boolean}, {"audio", Boolean}};
constexpr ArgSpec kRdpSendKey[] = {{"id", Text}, {"event", KeyEvent}};
constexpr ArgSpec kRdpSendMouse[] = {{"id", Text}, {"event", MouseEvent}};
constexpr ArgSpec kRdpResize[] = {{"id", Text}, {"width", U16}, {"height", U16}};

// kCommandCount must match the number of rows. One row too many does not compile; one too few
// compiles but leaves a last entry with an empty name, which a lookup of "" would then find. Rows
// may be reordered, since the dispatcher works out positions at run time. A row's mode must agree
// with the bind function used for it, or binding throws.
constexpr std::array<CommandSpec, kCommandCount> kCommands{{
    {"ssh_connect", Async, kSshConnect},
    {"ssh_disconnect", Sync, kId},
    {"ssh_execute", Async, kSshExecute},
    {"ssh_is_connected", Sync, kId},
    {"ssh_shell_open", Sync, kId},
    {"ssh_shell_write", Sync, kSshShellWrite},
    {"ssh_shell_resize", Sync, kSshShellResize},
    {"ssh_shell_ack", Sync, kSshShellAck},
    {"ssh_get_stats", Async, kId},
    {"ssh_auth_respond", Sync, kSshAuthRespond},
    {"sftp_list", Async, kIdPath},
    {"sftp_read", Async, kIdPath},
    {"sftp_write", Async, kSftpWrite},
    {"sftp_delete", Async, kIdPath},
    {"sftp_mkdir", Async, kIdPath},
    {"sftp_rename", Async, kSftpRename},
    {"sftp_upload", Async, kSftpUpload},
    {"sftp_download", Async, kSftpDownload},
    {"keychain_save", Sync, kKeychainSave},
    {"keychain_load", Sync, kKeychainKey},
    {"keychain_delete", Sync, kKeychainKey},
    {"launch_vnc", Sync, kLaunchVnc},
    {"launch_rdp", Sync, kLaunchRdp},
    {"rdp_connect", Async, kRdpConnect},
    {"rdp_is_connected", Async, kId},
    {"rdp_send_key", Async, kRdpSendKey},
    {"rdp_send_mouse", Async, kRdpSendMouse},
    {"rdp_request_redraw", Async, kId},
    {"rdp_disconnect", Async, kId},
    {"rdp_resize", Async, kRdpResize},
    {"get_local_stats", Sync, {}},
}};

}  // namespace

const CommandSpec* find_command(std::string_view name) {
  for (const CommandSpec& definition : kCommands) {
    // Points into the static table, so it stays valid for the whole run; the dispatcher carries it
    // into worker tasks.
    if (definition.name == name) return &definition;
  }
  return nullptr;
}

std::span<const CommandSpec> all_commands() { return kCommands; }

}  // namespace vintral
