/*
 * Shows a modal GTK message box for the page and answers with whether OK was chosen. The command
 * returns as soon as the box is shown, so the reply object moves to the heap and is called later
 * from the response handler.
 */
#include "shell/plugins/plugins.h"
#include "shell/shell_state.h"

namespace vintral::shell {
namespace {

GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// A missing key, a value that isn't a string and arguments that aren't an object all give the
// fallback, so a malformed call still shows a box.
std::string text_arg(const Json& args, const char* key, std::string fallback) {
  if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key].get<std::string>();
  return fallback;
}

}  // namespace

Plugin dialog_plugin() {
  Plugin p;
  p.name = "dialog";
  p.page_script = "dialog.js";
  // message {message, title?, kind?, buttons?: "Ok" | "OkCancel"} -> true when confirmed.
  p.commands["message"] = [](const Json& args, Resolver reply) {
    const bool ask = text_arg(args, "buttons", "Ok") == "OkCancel";
    // The "%s" format keeps percent signs in the page's message literal.
    GtkWidget* dialog = gtk_message_dialog_new(state().window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               message_type(text_arg(args, "kind", "info")),
                                               ask ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                               text_arg(args, "message", "").c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), text_arg(args, "title", state().context.config.product_name).c_str());
    // Enter confirms, as in the page's own confirm().
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    // Owned by the signal connection: destroying the dialog drops the handler, and its closure
    // notifier then deletes the resolver.
    auto* pending = new Resolver(std::move(reply));
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
          (*static_cast<Resolver*>(data))(CommandResult::success(response == GTK_RESPONSE_OK));
          // Closing the box without a button also arrives here, with a response other than OK, so
          // the page gets false.
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        pending, [](gpointer data, GClosure*) { delete static_cast<Resolver*>(data); }, GConnectFlags{});
    gtk_widget_show(dialog);
  };
  return p;
}

}  // namespace vintral::shell
