/*
 * Builds the main GTK window and its WebKit view from the configuration, and holds the handlers
 * that confine the page and follow its lifetime. create_main_window works in a set order: window
 * properties, script manager and settings, the view, signal handlers, plug-in hooks, then the
 * first load. Window, view and the last button press are kept in state() for other parts of the
 * shell. Closing, whether by the page or the window frame, goes through request_exit.
 */
#include "shell/main_window.h"

#include <string>

#include "lib/page_reset.h"
#include "shell/caret_blink.h"
#include "shell/context_menu.h"
#include "shell/event_delivery.h"
#include "shell/page_downloads.h"
#include "shell/script_bridge.h"
#include "shell/shell_state.h"
#include "shell/software_drawing.h"

namespace vintral::shell {
namespace {

// Page scripts run in the main frame of the built-in origin only.
void add_script(WebKitUserContentManager* manager, const std::string& source, WebKitUserScriptInjectionTime when) {
  // The pattern covers every path of the origin. The list built from it must end in nullptr.
  const std::string origin_pattern = local_origin() + "/*";
  const char* allow[] = {origin_pattern.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager holds its own reference after the add, so ours is released.
  webkit_user_script_unref(script);
}

void add_page_script(WebKitUserContentManager* manager, std::string_view name) {
  const EmbeddedText* text = find_built_in_text(name);
  // A name without a built-in text is skipped silently and adds no script.
  if (text != nullptr) add_script(manager, std::string(text->text), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
}

WebKitUserContentManager* make_content_manager() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // Added ahead of the plug-in scripts, which are injected at document start too, so the bridge
  // precedes them.
  add_page_script(manager, "bridge.js");
  for (const auto& plugin : state().plugins) {
    if (plugin.page_script.empty()) continue;
    // Under automation the page's own dialogs stay with the engine, where the driver can answer them.
    if (state().options.automation && plugin.name == "dialog") continue;
    add_page_script(manager, plugin.page_script);
  }
  // These run at document end, when the page's markup has been parsed, unlike the scripts above.
  for (const auto& source : state().extra_page_scripts) add_script(manager, source, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
  return manager;
}

WebKitSettings* make_settings(const MainWindowSettings& w) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, !w.javascript_disabled);
  webkit_settings_set_enable_developer_extras(settings, w.devtools);
  webkit_settings_set_hardware_acceleration_policy(settings, kAccelerationPolicy);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Copy and paste in the terminal reach the system clipboard from script. Only the built-in origin
  // is ever shown here (see on_decide_policy), so no other page gets this.
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  return settings;
}

// The page never leaves the built-in origin and never opens a second view.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves responses to WebKit's default handling. The cast below holds only for the other
  // two decision types.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Tested before the address is looked at, so a new window is refused even for the built-in
  // origin.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // The page's own files (an export) are saved, never shown in place of the page.
  if (is_page_download_uri(uri)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  // The two about: addresses belong to empty and inline frames. g_strcmp0 accepts a null address,
  // which matches neither.
  if (is_local_origin_uri(uri) || g_strcmp0(uri, "about:blank") == 0 || g_strcmp0(uri, "about:srcdoc") == 0) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// A null result tells WebKit that no view was made, so a script's window.open() gets no window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer) {
  // GDK sends double and triple clicks as additional events of other types; these are not
  // recorded. Returning FALSE lets the click go on to the page.
  if (event->type == GDK_BUTTON_PRESS) {
    state().last_press = {static_cast<int>(event->button), static_cast<int>(event->x_root),
                          static_cast<int>(event->y_root), event->time};
  }
  return FALSE;
}

gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer) {
  // Any release clears the record, whichever button it belongs to.
  state().last_press = {};
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  // At commit the new document replaces the old one. At the earlier load stages the old page is
  // still there and its listeners are still in use.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  forget_listeners();  // the old page's subscriptions are gone
  // The start page has no predecessor, so its commit must not reset sessions. Each later commit, a
  // reload included, does.
  static bool first_page = true;
  if (!first_page) reset_page_sessions();  // ...and so are the tabs of its sessions
  first_page = false;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) {
  // A web process that dies brings no commit event by itself, so the sessions are reset here and
  // not in on_load_changed.
  reset_page_sessions();
}

// The page reads the clipboard (paste into the terminal) only from the built-in origin.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  // Other kinds of request fall to WebKit's default, which denies them.
  if (!WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return FALSE;
  if (is_local_origin_uri(webkit_web_view_get_uri(view))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  // TRUE keeps WebKit from showing the menu; FALSE shows what is left of it.
  return prune_navigation_items(menu) ? TRUE : FALSE;
}

void on_view_close(WebKitWebView*, gpointer) { request_exit(0); }

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
  request_exit(0);
  // TRUE stops GTK's default of destroying the window, so window and view still exist while the
  // exit is under way.
  return TRUE;
}

gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer) {
  track_window_placement(GTK_WINDOW(widget));
  // FALSE lets GTK handle the event as well; it needs it to lay out the content at the new size.
  return FALSE;
}

}  // namespace

void create_main_window() {
  ShellState& s = state();
  const MainWindowSettings& w = s.context.config.main_window;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  s.window = GTK_WINDOW(window);
  gtk_window_set_title(s.window, w.title.c_str());
  gtk_window_set_default_size(s.window, w.width, w.height);
  GdkGeometry limits{};
  limits.min_width = w.min_width;
  limits.min_height = w.min_height;
  // Only the minimum size is flagged as valid, so the zeroed rest of `limits` is ignored.
  gtk_window_set_geometry_hints(s.window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(s.window, w.resizable);
  gtk_window_set_decorated(s.window, w.decorations);
  gtk_window_set_keep_above(s.window, w.always_on_top);
  gtk_window_set_skip_taskbar_hint(s.window, w.skip_taskbar);
  gtk_window_set_accept_focus(s.window, w.focus);
  if (w.center) gtk_window_set_position(s.window, GTK_WIN_POS_CENTER);
  if (w.transparent) {
    // The visual has to be chosen before the window is realized. It is null on a screen without
    // alpha support, and the default visual is then kept.
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
    if (visual != nullptr) gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
  }

  WebKitUserContentManager* manager = make_content_manager();
  WebKitSettings* settings = make_settings(w);
  // Context, content manager and the automation flag can be set only at construction, hence
  // g_object_new with a property list that ends in nullptr.
  s.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.web_context, "user-content-manager",
                                        manager, "settings", settings, "is-controlled-by-automation",
                                        s.options.automation ? TRUE : FALSE, nullptr));
  // The view holds its own references to both objects from here on.
  g_object_unref(manager);
  g_object_unref(settings);
  if (w.transparent) {
    // The web view paints a background of its own, so a transparent window alone would not show
    // through.
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(s.view, &clear);
  }
  install_script_bridge(s.view);
  g_signal_connect(s.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  // Connected to the web context and not to the view, because WebKit announces downloads there.
  save_page_downloads(s.web_context);
  g_signal_connect(s.view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(s.view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
  g_signal_connect(s.view, "button-release-event", G_CALLBACK(on_button_release), nullptr);
  g_signal_connect(s.view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(s.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  g_signal_connect(s.view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(s.view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(s.view, "close", G_CALLBACK(on_view_close), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(s.view));
  stop_caret_blink_when_idle(GTK_WIDGET(s.view));

  // The hooks run when window and view exist but nothing is shown or loaded yet. The configured
  // maximized and fullscreen states are applied after them.
  for (auto& plugin : s.plugins)
    if (plugin.on_window_created) plugin.on_window_created();
  if (w.maximized) gtk_window_maximize(s.window);
  if (w.fullscreen) gtk_window_fullscreen(s.window);

  // Loading starts after all handlers are connected, so the first policy decision and the first
  // commit reach them; first_page in on_load_changed depends on that.
  webkit_web_view_load_uri(s.view, (local_origin() + "/" + w.url).c_str());
  gtk_widget_show_all(window);
  // Only the window is hidden again. The view stays marked visible, so showing the window later is
  // enough.
  if (!w.visible) gtk_widget_hide(window);
}

}  // namespace vintral::shell
