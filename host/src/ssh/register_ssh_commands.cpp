#include "ssh/register_ssh_commands.h"

#include <openssl/crypto.h>

#include <variant>

#include "lib/dispatcher.h"
#include "ssh/auth_prompts.h"
#include "ssh/remote_exec.h"
#include "ssh/sftp_commands.h"
#include "ssh/shell.h"
#include "ssh/ssh_connection.h"
#include "ssh/ssh_connect.h"

namespace vintral::ssh {
namespace {

// Takes a secret out of the decoded arguments and wipes their copy in place (moving a short string
// would leave its bytes behind).
SecretText take_secret(CommandArgs& args, std::string_view key) {
  return SecretText(const_cast<std::string&>(args.text(key)));
}

std::optional<SecretText> take_optional_secret(CommandArgs& args, std::string_view key) {
  try {
    return take_secret(args, key);
  } catch (const std::bad_variant_access&) {
    return std::nullopt;  // the key was absent or null
  }
}

}  // namespace

void register_ssh_commands() {
  // Started here, on the thread that starts the application and before any worker exists, so the
  // crypto library's exit-time clean-up runs after the workers are gone.
  ensure_library_started();
  bind_async_command("ssh_connect", [](CommandArgs args, Resolver resolve) {
    ConnectRequest request;
    request.id = args.text("id");
    request.host = args.text("host");
    request.port = args.u16("port");
    request.username = args.text("username");
    request.auth_method = args.text("authMethod");
    request.password = take_optional_secret(args, "password");
    request.private_key = take_optional_secret(args, "privateKey");
    CommandResult result = ssh_connect(std::move(request));
    // The worker goes back to a shared pool: its per-thread crypto state goes now, not at exit.
    OPENSSL_thread_stop();
    resolve(std::move(result));
  });
  bind_sync_command("ssh_auth_respond", [](CommandArgs& args) {
    SecretText response = take_secret(args, "response");
    return auth_respond(args.text("id"), std::move(response));
  });
  bind_sync_command("ssh_is_connected",
                    [](CommandArgs& args) { return CommandResult::success(ssh_is_connected(args.text("id"))); });
  bind_sync_command("ssh_shell_open", [](CommandArgs& args) { return ssh_shell_open(args.text("id")); });
  bind_sync_command("ssh_shell_write",
                    [](CommandArgs& args) { return ssh_shell_write(args.text("id"), args.text("data")); });
  bind_sync_command("ssh_shell_resize", [](CommandArgs& args) {
    return ssh_shell_resize(args.text("id"), args.u32("cols"), args.u32("rows"));
  });
  bind_sync_command("ssh_execute",
                    [](CommandArgs& args) { return ssh_execute(args.text("id"), args.text("command")); });
  bind_sync_command("ssh_get_stats", [](CommandArgs& args) { return ssh_get_stats(args.text("id")); });
  bind_sync_command("ssh_disconnect", [](CommandArgs& args) { return ssh_disconnect(args.text("id")); });

  bind_sync_command("sftp_list", [](CommandArgs& args) { return sftp_list(args.text("id"), args.text("path")); });
  bind_sync_command("sftp_read", [](CommandArgs& args) { return sftp_read(args.text("id"), args.text("path")); });
  bind_sync_command("sftp_write", [](CommandArgs& args) {
    return sftp_write(args.text("id"), args.text("path"), args.text("content"));
  });
  bind_sync_command("sftp_delete", [](CommandArgs& args) { return sftp_delete(args.text("id"), args.text("path")); });
  bind_sync_command("sftp_mkdir", [](CommandArgs& args) { return sftp_mkdir(args.text("id"), args.text("path")); });
  bind_sync_command("sftp_rename", [](CommandArgs& args) {
    return sftp_rename(args.text("id"), args.text("from"), args.text("to"));
  });
  bind_sync_command("sftp_upload", [](CommandArgs& args) {
    return sftp_upload(args.text("id"), args.text("localPath"), args.text("remotePath"));
  });
  bind_sync_command("sftp_download", [](CommandArgs& args) {
    return sftp_download(args.text("id"), args.text("remotePath"), args.text("localPath"));
  });
}

}  // namespace vintral::ssh
