/*
 * Checks on a live GTK display that caret blinking is switched off after a quiet period and on
 * again by input. Each test attaches stop_caret_blink_when_idle to an event box, then mixes
 * synthetic events with main loop runs and reads gtk-cursor-blink. That setting is shared by the
 * whole process, so SetUp resets it before each test. Waiting goes through the main loop, because
 * GLib timers do not fire during a plain sleep.
 */
#include "shell/caret_blink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace vintral::shell {
namespace {

// The display comes from the fixture's details file (DISPLAY=:N).
bool open_test_display() {
  const char* details = std::getenv("VINTRAL_TEST_DISPLAY_ENV");
  if (details == nullptr) return false;
  std::ifstream in(details);
  for (std::string line; std::getline(in, line);) {
    // Skips the eight characters of the key, so "DISPLAY=:99" sets ":99". This has to happen
    // before gtk_init_check, which opens the display named there.
    if (line.rfind("DISPLAY=", 0) == 0) ::setenv("DISPLAY", line.substr(8).c_str(), 1);
  }
  // Without the accessibility bridge, which looks for a bus the tests do not have (and keeps what it
  // allocated for it).
  ::setenv("NO_AT_BRIDGE", "1", 1);
  return gtk_init_check(nullptr, nullptr);
}

bool blinking() {
  // g_object_get writes a full gboolean, which is an int, so a C++ bool would be too small here.
  gboolean on = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-cursor-blink", &on, nullptr);
  return on;
}

// Runs the main loop for `ms` milliseconds.
void run_for(guint ms) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Returning G_SOURCE_REMOVE makes the timer fire once; a repeat would reach the loop after it
  // has been released.
  g_timeout_add(ms, [](gpointer l) { g_main_loop_quit(static_cast<GMainLoop*>(l)); return G_SOURCE_REMOVE; }, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

// Runs the main loop until blinking is off, for at most `ms` milliseconds.
bool stops_within(guint ms) {
  // Looks again after each 50 ms slice, so a limit of 5000 allows at most 100 slices and an early
  // stop returns early.
  for (guint waited = 0; waited < ms && blinking(); waited += 50) run_for(50);
  return !blinking();
}

class CaretBlinkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(open_test_display()) << "no test display"; }

  void SetUp() override {
    // The timeout is in seconds, so the 400 ms waits in the tests stay well below it.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, "gtk-cursor-blink-timeout", 1, nullptr);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    view_ = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window_), view_);
    // Showing the window also realizes the event box, which gives send() a GdkWindow to put in its
    // events.
    gtk_widget_show_all(window_);
  }

  void TearDown() override { gtk_widget_destroy(window_); }

  void send(GdkEventType type) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops a reference to the window, so the event needs one of its own.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view_)));
    if (type == GDK_FOCUS_CHANGE) event->focus_change.in = TRUE;
    gtk_widget_event(view_, event);
    gdk_event_free(event);
  }

  GtkWidget* window_ = nullptr;
  GtkWidget* view_ = nullptr;
};

TEST_F(CaretBlinkTest, StopsAfterTheTimeoutAndStartsAgainOnInput) {
  stop_caret_blink_when_idle(view_);
  run_for(400);
  EXPECT_TRUE(blinking()) << "stopped before the timeout";
  ASSERT_TRUE(stops_within(5000));

  for (GdkEventType input : {GDK_KEY_PRESS, GDK_BUTTON_PRESS, GDK_FOCUS_CHANGE}) {
    SCOPED_TRACE(input);
    send(input);
    EXPECT_TRUE(blinking());
    // Ends each round with blinking off, so the next input has something to switch on.
    EXPECT_TRUE(stops_within(5000));
  }
}

TEST_F(CaretBlinkTest, InputKeepsItBlinking) {
  stop_caret_blink_when_idle(view_);
  // Six gaps of 400 ms add up to 2400 ms, beyond the one-second timeout, so blinking lasts only if
  // each key restarts the wait.
  for (int i = 0; i < 6; ++i) {
    run_for(400);
    send(GDK_KEY_PRESS);
    EXPECT_TRUE(blinking()) << "after " << (i + 1) * 400 << " ms with a key every 400 ms";
  }
}

TEST_F(CaretBlinkTest, ClosingTheWindowLeavesBlinkingOn) {
  stop_caret_blink_when_idle(view_);
  ASSERT_TRUE(stops_within(5000));
  gtk_widget_destroy(window_);
  // TearDown destroys window_, so it needs a live window again.
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  EXPECT_TRUE(blinking());
}

TEST_F(CaretBlinkTest, LeavesADesktopWithoutBlinkingAsItIs) {
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
  stop_caret_blink_when_idle(view_);
  send(GDK_KEY_PRESS);
  EXPECT_FALSE(blinking());
  // Runs past the one-second timeout, so a timer started by the key press would have had its turn.
  run_for(1500);
  EXPECT_FALSE(blinking());
}

}  // namespace
}  // namespace vintral::shell
