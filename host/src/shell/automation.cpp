/*
 * Lets a WebDriver session take over the running application's window. Allowing automation on the
 * context arms a signal; each session that starts is told the product's name and version, and its
 * request for a view is then answered with the existing one.
 */
#include "shell/automation.h"

#include "shell/shell_state.h"

namespace vintral::shell {
namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) { return state().view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  const SemanticVersion& v = state().context.config.version;
  webkit_application_info_set_name(info, state().context.config.product_name.c_str());
  webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                      static_cast<guint64>(v.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Connected per session, because the request for a view is raised on the session, not the
  // context.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

}  // namespace

void allow_automation(WebKitWebContext* context) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
}

}  // namespace vintral::shell
