#pragma once

#include <gtk/gtk.h>

namespace vintral::shell {

// The engine blinks the caret of a focused text field for as long as GTK's gtk-cursor-blink is on:
// it follows gtk-cursor-blink and gtk-cursor-blink-time but not gtk-cursor-blink-timeout, after which
// GTK's own fields stop blinking. Every blink repaints the page, so a window left alone with the
// terminal focused would never rest. This gives the engine the same timeout: gtk-cursor-blink goes
// off once `view` has had no key, click or focus for that long, and on again at the next one.
// Nothing changes when the desktop has blinking off.
void stop_caret_blink_when_idle(GtkWidget* view);

}  // namespace vintral::shell
