#include "shell/script_bridge.h"

#include <fmt/format.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "lib/capability.h"
#include "shell/shell_state.h"
#include "shell/ui_thread.h"

namespace vintral::shell {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// One request's way back to the page. Shared by every copy of its resolver; answered once.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    // The WebKit objects belong to the UI thread; the last resolver copy may die on a worker.
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    run_on_ui_thread([reply, context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  void answer(CommandResult result) {
    if (answered_.exchange(true)) return;
    std::string envelope =
        (result.ok ? Json{{"ok", true}, {"value", std::move(result.value)}}
                   : Json{{"ok", false}, {"error", std::move(result.value)}})
            .dump(-1, ' ', false, Json::error_handler_t::replace);
    auto text = std::make_shared<std::string>(std::move(envelope));
    run_on_ui_thread([self = shared_from_this(), text] {
      JSCValue* value = jsc_value_new_string(self->context_, text->c_str());
      explicit_bzero(text->data(), text->size());  // the answer may carry a stored secret
      webkit_script_message_reply_return_value(self->reply_, value);
      g_object_unref(value);
    });
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

Resolver resolver_for(WebKitScriptMessageReply* reply, JSCValue* message) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  return [pending](CommandResult result) { pending->answer(std::move(result)); };
}

void route_plugin_command(std::string_view name, const Json& args, Resolver resolve) {
  ShellState& s = state();
  if (!capability_allows(s.context.capability, name, s.context.config.main_window.label, true))
    return resolve(CommandResult::failure(not_allowed_text(name)));
  const std::string_view rest = name.substr(kPluginPrefix.size());
  const auto bar = rest.find('|');
  if (bar != std::string_view::npos) {
    const std::string_view plugin = rest.substr(0, bar);
    const std::string command(rest.substr(bar + 1));
    for (auto& p : s.plugins) {
      if (p.name != plugin) continue;
      auto it = p.commands.find(command);
      if (it != p.commands.end()) return it->second(args, std::move(resolve));
    }
  }
  resolve(CommandResult::failure(fmt::format("Command {} is not offered by this shell", name)));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  Resolver resolve = resolver_for(reply, message);
  ShellState& s = state();
  const char* page = s.view ? webkit_web_view_get_uri(s.view) : nullptr;
  if (!is_local_origin_uri(page)) {
    resolve(CommandResult::failure("Requests are accepted only from the application's own pages"));
    return TRUE;
  }
  if (!jsc_value_is_string(message)) {
    resolve(CommandResult::failure("Malformed request: expected the request as JSON text"));
    return TRUE;
  }
  char* text = jsc_value_to_string(message);
  Json request = Json::parse(text, nullptr, false);
  explicit_bzero(text, std::strlen(text));  // the request may carry a password
  g_free(text);
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
    resolve(CommandResult::failure("Malformed request: expected an object with a command name in \"cmd\""));
    return TRUE;
  }
  const std::string name = request["cmd"].get<std::string>();
  RequestBody body;
  body.raw_bytes = request.value("rawBytes", false);
  if (!body.raw_bytes && request.contains("args")) body.json = std::move(request["args"]);
  route_request(name, std::move(body), std::move(resolve));
  return TRUE;
}

}  // namespace

void route_request(std::string_view name, RequestBody body, Resolver resolve) {
  if (name.starts_with(kPluginPrefix)) return route_plugin_command(name, body.json, std::move(resolve));
  ShellState& s = state();
  Resolver copy = resolve;
  if (!s.command_handler || !s.command_handler(name, std::move(body), std::move(resolve)))
    copy(CommandResult::failure(not_found_text(name)));
}

void install_script_bridge(WebKitUserContentManager* manager) {
  g_signal_connect(manager, "script-message-with-reply-received::vintral", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "vintral", nullptr);
}

}  // namespace vintral::shell
