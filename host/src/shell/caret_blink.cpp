/*
 * Switches GTK's cursor blinking off after a spell without input and on again at the next. One
 * heap-allocated CaretBlink is shared by the view's signal handlers and a timer, and freed when
 * the view is destroyed. Input only records its time; the timer works out on firing whether to
 * wait on or stop the blinking.
 */
#include "shell/caret_blink.h"

#include <algorithm>

namespace vintral::shell {
namespace {

struct CaretBlink {
  GtkSettings* settings = nullptr;
  gint64 timeout_us = 0;
  gint64 last_input_us = 0;
  guint timer = 0;
  bool stopped = false;  // blinking was switched off here
};

gboolean on_idle_check(gpointer data);

// The extra millisecond makes up for the division rounding down: 1,500 us becomes 2 ms, so the
// check does not come early.
void look_again_in(CaretBlink* blink, gint64 wait_us) {
  // A long timeout is waited out in steps: a GLib timer holds at most 2^32 ms.
  const gint64 wait_ms = std::min<gint64>(wait_us / 1000 + 1, gint64{3600} * 1000);
  blink->timer = g_timeout_add(static_cast<guint>(wait_ms), on_idle_check, blink);
}

gboolean on_idle_check(gpointer data) {
  auto* blink = static_cast<CaretBlink*>(data);
  // This source ends on return, so its id must not be left for on_destroy to remove.
  blink->timer = 0;
  const gint64 idle_us = g_get_monotonic_time() - blink->last_input_us;
  if (idle_us < blink->timeout_us) {
    // With a 10 s timeout and a key 4 s ago, this waits 6 s more.
    look_again_in(blink, blink->timeout_us - idle_us);  // input came meanwhile
  } else {
    blink->stopped = true;
    g_object_set(blink->settings, "gtk-cursor-blink", FALSE, nullptr);
  }
  return G_SOURCE_REMOVE;
}

void note_input(CaretBlink* blink) {
  blink->last_input_us = g_get_monotonic_time();
  if (blink->stopped) {
    blink->stopped = false;
    g_object_set(blink->settings, "gtk-cursor-blink", TRUE, nullptr);
  }
  // One pending timer is enough; it reads the newest input time itself.
  if (blink->timer == 0) look_again_in(blink, blink->timeout_us);
}

gboolean on_input(GtkWidget*, GdkEvent*, gpointer data) {
  note_input(static_cast<CaretBlink*>(data));
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* blink = static_cast<CaretBlink*>(data);
  if (blink->timer != 0) g_source_remove(blink->timer);
  // Other widgets share this setting, so it must not stay off once the view is gone.
  if (blink->stopped) g_object_set(blink->settings, "gtk-cursor-blink", TRUE, nullptr);
  delete blink;
}

}  // namespace

void stop_caret_blink_when_idle(GtkWidget* view) {
  GtkSettings* settings = gtk_widget_get_settings(view);
  gboolean on = FALSE;
  gint timeout_s = 0;
  g_object_get(settings, "gtk-cursor-blink", &on, "gtk-cursor-blink-timeout", &timeout_s, nullptr);
  if (!on || timeout_s <= 0) return;
  auto* blink = new CaretBlink{settings, gint64{timeout_s} * G_USEC_PER_SEC};
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_input), blink);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_input), blink);
  g_signal_connect(view, "focus-in-event", G_CALLBACK(on_input), blink);
  g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), blink);
  note_input(blink);
}

}  // namespace vintral::shell
