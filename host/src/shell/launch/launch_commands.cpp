/*
 * Binds launch_rdp and launch_vnc as synchronous commands and turns the outcome of their steps
 * into a CommandResult. The RDP path checks its input, writes a connection file and opens it; the
 * VNC path checks the host and opens a URL. The steps report a failure as text, and the first one
 * ends the command with a message that names the stage.
 */
#include "shell/launch/launch_commands.h"

#include <fmt/format.h>

#include "lib/dispatcher.h"
#include "lib/keychain/secret_buffer.h"
#include "shell/launch/desktop_handlers.h"
#include "shell/launch/launch_texts.h"

namespace vintral::launch {

CommandResult launch_rdp(std::string_view host, std::uint16_t port, std::string_view username) {
  if (auto refusal = rdp_file_refusal(host, username)) return CommandResult::failure(fmt::format("Failed to write RDP file: {}", *refusal));
  // Runs only after the refusal check, since rdp_file_text inserts host and user name unescaped.
  auto written = write_private_file(user_runtime_folder(), rdp_file_name(host, wall_clock_millis()), rdp_file_text(host, port, username));
  if (const auto* error = std::get_if<std::string>(&written))
    return CommandResult::failure(fmt::format("Failed to write RDP file: {}", *error));
  if (auto failure = open_with_default_application(std::get<std::filesystem::path>(written)))
    return CommandResult::failure(fmt::format("Failed to launch mstsc.exe: {}", *failure));
  return CommandResult::success();
}

CommandResult launch_vnc(std::string_view host, std::uint16_t port, const std::optional<std::string>& username,
                         const std::optional<std::string>& password) {
  // The host enters the URL unescaped; an '@' or '/' in it would change which host the URL names.
  if (!is_plain_host(host))
    return CommandResult::failure("Failed to launch VNC viewer: the host is not a plain host name or address");
  if (auto failure = open_vnc_url(host, port, username, password))
    return CommandResult::failure(fmt::format("Failed to launch VNC viewer: {}", *failure));
  return CommandResult::success();
}

void bind_launch_commands() {
  bind_sync_command("launch_rdp", [](CommandArgs& args) {
    return launch_rdp(args.text("host"), args.u16("port"), args.text("username"));
  });
  bind_sync_command("launch_vnc", [](CommandArgs& args) {
    std::optional<std::string> password = args.optional_text("password");
    CommandResult result = launch_vnc(args.text("host"), args.u16("port"), args.optional_text("username"), password);
    // launch_vnc reads the password by reference, so it is wiped only after the result is there.
    if (password) keychain::wipe(*password);
    return result;
  });
}

}  // namespace vintral::launch
