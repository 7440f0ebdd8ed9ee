#include "shell/script_bridge.h"

#include <fmt/format.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <memory>

#include "lib/capability.h"
#include "lib/json_wipe.h"
#include "lib/request_json.h"
#include "shell/shell_state.h"
#include "shell/ui_thread.h"

namespace vintral::shell {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
// The page extension sends each request of the main frame as this message, its JSON text as a string.
constexpr const char* kRequestMessage = "vintral-request";

std::string malformed(std::string_view reason) { return fmt::format("Malformed request: {}", reason); }

void wipe_and_free(gpointer text) {
  explicit_bzero(text, std::strlen(static_cast<char*>(text)));
  g_free(text);
}

// The answer's text as the reply message's parameter; the copy we hand over is zeroed when released.
WebKitUserMessage* reply_message(const std::string& envelope) {
  char* copy = g_strndup(envelope.data(), envelope.size());
  GBytes* bytes = g_bytes_new_with_free_func(copy, envelope.size() + 1, wipe_and_free, copy);
  GVariant* parameter = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE);
  g_bytes_unref(bytes);
  return webkit_user_message_new(kRequestMessage, parameter);
}

// One request's way back to the page. Shared by every copy of its resolver; answered once.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  explicit PendingReply(WebKitUserMessage* request) : request_(WEBKIT_USER_MESSAGE(g_object_ref(request))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    // The WebKit object belongs to the UI thread; the last resolver copy may die on a worker.
    WebKitUserMessage* request = request_;
    run_on_ui_thread([request] { g_object_unref(request); });
  }

  void answer(CommandResult result) {
    if (answered_.exchange(true)) return;
    Json envelope = result.ok ? Json{{"ok", true}, {"value", std::move(result.value)}}
                              : Json{{"ok", false}, {"error", std::move(result.value)}};
    auto text = std::make_shared<std::string>(envelope.dump(-1, ' ', false, Json::error_handler_t::replace));
    wipe_texts(envelope);  // the answer may carry a stored secret
    run_on_ui_thread([self = shared_from_this(), text] {
      webkit_user_message_send_reply(self->request_, reply_message(*text));
      explicit_bzero(text->data(), text->size());
    });
  }

 private:
  WebKitUserMessage* request_;
  std::atomic<bool> answered_{false};
};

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

// Reads the request and routes it; every way out answers through `resolve` exactly once.
void serve(std::string_view text, const Resolver& resolve) {
  auto parsed = parse_request_json(text);
  if (auto* reason = std::get_if<std::string>(&parsed)) return resolve(CommandResult::failure(malformed(*reason)));
  Json& request = std::get<Json>(parsed);
  auto field = [&request](const char* key) -> Json* {
    auto it = request.find(key);
    return it == request.end() ? nullptr : &*it;
  };
  Json* cmd = request.is_object() ? field("cmd") : nullptr;
  if (cmd == nullptr || !cmd->is_string())
    return resolve(CommandResult::failure(malformed("expected an object with a command name in \"cmd\"")));
  Json* raw = field("rawBytes");
  if (raw != nullptr && !raw->is_boolean())
    return resolve(CommandResult::failure(malformed("\"rawBytes\" must be true or false")));
  const std::string name = cmd->get<std::string>();
  RequestBody body;
  body.raw_bytes = raw != nullptr && raw->get<bool>();
  if (Json* args = field("args"); args != nullptr && !body.raw_bytes) body.json = std::move(*args);
  wipe_texts(request);  // what is left of the request; the body is wiped once decoded
  route_request(name, std::move(body), resolve);
}

bool shows_own_page(WebKitWebView* view) { return is_local_origin_uri(webkit_web_view_get_uri(view)); }

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kRequestMessage) != 0) return FALSE;
  auto pending = std::make_shared<PendingReply>(message);
  const Resolver resolve = [pending](CommandResult result) { pending->answer(std::move(result)); };
  GVariant* parameter = webkit_user_message_get_parameters(message);
  try {
    if (!shows_own_page(view)) {
      resolve(CommandResult::failure("Requests are accepted only from the application's own pages"));
    } else if (parameter == nullptr || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) {
      resolve(CommandResult::failure(malformed("expected the request as JSON text")));
    } else {
      gsize length = 0;
      const char* text = g_variant_get_string(parameter, &length);
      serve(std::string_view(text, length), resolve);
    }
  } catch (const std::exception& e) {
    // Nothing may unwind into the main loop; the request still gets its one answer.
    resolve(CommandResult::failure(malformed(e.what())));
  } catch (...) {
    resolve(CommandResult::failure(malformed("unexpected failure")));
  }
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

void install_script_bridge(WebKitWebView* view) {
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace vintral::shell
