#include "ssh/register_ssh_commands.h"

#include <openssl/crypto.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "lib/dispatcher.h"
#include "lib/page_reset.h"
#include "ssh/auth_prompts.h"
#include "ssh/remote_exec.h"
#include "ssh/session_order.h"
#include "ssh/session_table.h"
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

// Lanes of one session: transfers go in their own, so a listing need not wait for a long download.
constexpr std::string_view kCommandLane = "";
constexpr std::string_view kTransferLane = "\ntransfer";

// Binds a command that may wait on the network: it runs on a worker, never on the UI thread, after
// the earlier commands of its session's lane, so one session's answers keep their order.
void bind_session_command(std::string_view name, std::string_view lane, std::function<CommandResult(CommandArgs&)> body) {
  bind_async_command(name, [lane, body = std::move(body)](CommandArgs args, Resolver resolve) {
    auto shared_args = std::make_shared<CommandArgs>(std::move(args));
    run_in_lane(shared_args->text("id") + std::string(lane), [shared_args, body, resolve = std::move(resolve)] {
      CommandResult result = body(*shared_args);
      OPENSSL_thread_stop();  // workers are pooled: their per-thread crypto state goes now
      resolve(std::move(result));
    });
  });
}

// A replaced page has no tab for any session it opened.
void disconnect_every_session() {
  std::vector<std::string> ids;
  {
    auto sessions = lock_ssh_sessions();
    for (const auto& [id, entry] : sessions.map()) ids.push_back(id);
  }
  for (const auto& id : ids) ssh_disconnect(id);
}

}  // namespace

void register_ssh_commands() {
  add_page_reset_handler(disconnect_every_session);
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
  bind_sync_command("ssh_shell_ack", [](CommandArgs& args) { return ssh_shell_ack(args.text("id"), args.u32("chars")); });
  bind_session_command("ssh_execute", kCommandLane,
                       [](CommandArgs& args) { return ssh_execute(args.text("id"), args.text("command")); });
  bind_session_command("ssh_get_stats", kCommandLane, [](CommandArgs& args) { return ssh_get_stats(args.text("id")); });
  bind_sync_command("ssh_disconnect", [](CommandArgs& args) { return ssh_disconnect(args.text("id")); });

  bind_session_command("sftp_list", kCommandLane,
                       [](CommandArgs& args) { return sftp_list(args.text("id"), args.text("path")); });
  bind_session_command("sftp_read", kCommandLane,
                       [](CommandArgs& args) { return sftp_read(args.text("id"), args.text("path")); });
  bind_session_command("sftp_write", kCommandLane, [](CommandArgs& args) {
    return sftp_write(args.text("id"), args.text("path"), args.text("content"));
  });
  bind_session_command("sftp_delete", kCommandLane,
                       [](CommandArgs& args) { return sftp_delete(args.text("id"), args.text("path")); });
  bind_session_command("sftp_mkdir", kCommandLane,
                       [](CommandArgs& args) { return sftp_mkdir(args.text("id"), args.text("path")); });
  bind_session_command("sftp_rename", kCommandLane, [](CommandArgs& args) {
    return sftp_rename(args.text("id"), args.text("from"), args.text("to"));
  });
  bind_session_command("sftp_upload", kTransferLane, [](CommandArgs& args) {
    return sftp_upload(args.text("id"), args.text("localPath"), args.text("remotePath"));
  });
  bind_session_command("sftp_download", kTransferLane, [](CommandArgs& args) {
    return sftp_download(args.text("id"), args.text("remotePath"), args.text("localPath"));
  });
}

}  // namespace vintral::ssh
