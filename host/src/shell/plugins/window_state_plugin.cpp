/*
 * Brings the main window back to its saved size, position and mode when it is created, and writes
 * them out on exit. The placement in the shared shell state holds the last normal geometry:
 * restore seeds it, track_window_placement refreshes it, and save falls back on it when the window
 * is maximised or full screen. Stored numbers are GTK's units multiplied by the scale factor, so
 * reading the window multiplies and restoring divides.
 */
#include <cmath>

#include "lib/window_state.h"
#include "shell/plugins/plugins.h"
#include "shell/shell_state.h"

namespace vintral::shell {
namespace {

std::filesystem::path state_file() { return state().data_dir / kWindowStateFileName; }

int scale(GtkWindow* w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w)); }

void restore() {
  ShellState& s = state();
  const auto saved = read_window_state(state_file(), s.context.config.main_window.label);
  if (!saved) return;  // first start: configured size, system placement
  const int factor = scale(s.window);
  // For a maximised window x and y hold the maximised position, and prev_x and prev_y the normal
  // one.
  const int x = saved->maximized ? saved->prev_x : saved->x;
  const int y = saved->maximized ? saved->prev_y : saved->y;
  // With a scale factor of 2, a saved width of 2400 asks GTK for 1200.
  gtk_window_resize(s.window, saved->width / factor, saved->height / factor);
  gtk_window_move(s.window, x / factor, y / factor);
  gtk_window_set_decorated(s.window, saved->decorated);
  // Comes after the resize and move, so the window has a normal geometry to return to.
  if (saved->maximized) gtk_window_maximize(s.window);
  if (saved->fullscreen) gtk_window_fullscreen(s.window);
  // Lets an exit while the window is still maximised save the normal geometry, even if none was
  // tracked in this run.
  s.placement = *saved;
  s.placement.x = x;
  s.placement.y = y;
  s.placement_known = true;
}

void save() {
  ShellState& s = state();
  if (s.window == nullptr) return;
  GtkWindow* w = s.window;
  const int factor = scale(w);
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
  // A window that is not realised has no GdkWindow and counts as neither maximised nor full
  // screen.
  const GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
  WindowState current;
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(w, &x, &y);
  gtk_window_get_size(w, &width, &height);
  current.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  current.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  current.visible = gtk_widget_get_visible(GTK_WIDGET(w));
  current.decorated = gtk_window_get_decorated(w);
  current.x = x * factor;
  current.y = y * factor;
  current.width = width * factor;
  current.height = height * factor;
  current.prev_x = current.x;
  current.prev_y = current.y;
  if ((current.maximized || current.fullscreen) && s.placement_known) {
    // Keep the normal size and place, so leaving maximise later restores them.
    current.width = s.placement.width;
    current.height = s.placement.height;
    current.prev_x = s.placement.x;
    current.prev_y = s.placement.y;
  }
  write_window_state(state_file(), s.context.config.main_window.label, current);  // failure is ignored
}

}  // namespace

// Records the normal placement while the window is neither maximised nor full screen.
void track_window_placement(GtkWindow* w) {
  ShellState& s = state();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
  if (gdk == nullptr) return;
  // Skipping these states is what preserves the last normal geometry for save.
  if (gdk_window_get_state(gdk) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return;
  const int factor = scale(w);
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(w, &x, &y);
  gtk_window_get_size(w, &width, &height);
  s.placement.x = x * factor;
  s.placement.y = y * factor;
  s.placement.width = width * factor;
  s.placement.height = height * factor;
  s.placement_known = true;
}

Plugin window_state_plugin() {
  Plugin p;
  p.name = "window-state";
  p.on_window_created = restore;
  p.on_exit = save;
  return p;
}

}  // namespace vintral::shell
