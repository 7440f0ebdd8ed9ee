/*
 * Looks the window up by name and treats its icon as optional, so an unusable image still leaves
 * the corner request to be made.
 */
#include "lib/setup_main_window.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/shell.h"

namespace vintral {

void setup_main_window() {
  GtkWindow* window = shell::find_window("main");
  if (window == nullptr) return;
  const EmbeddedImage& icon = shell::app_context().default_icon;
  // Four bytes per pixel: 32 by 32 needs exactly 4096, and a shorter buffer would be read past its
  // end.
  if (icon.width > 0 && icon.height > 0 && icon.rgba.size() == static_cast<std::size_t>(icon.width * icon.height * 4)) {
    GBytes* pixels = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* image = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
    g_bytes_unref(pixels);
    if (image != nullptr) {
      gtk_window_set_icon(window, image);
      g_object_unref(image);
    }
  }
  shell::set_square_corners(window);  // the result is not looked at
}

}  // namespace vintral
