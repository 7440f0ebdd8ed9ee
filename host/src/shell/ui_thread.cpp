/*
 * Gets work onto the thread that owns GLib's default main context, directly when the caller is
 * that thread and through the context otherwise.
 */
#include "shell/ui_thread.h"

#include <glib.h>

namespace vintral::shell {

bool on_ui_thread() { return g_main_context_is_owner(g_main_context_default()); }

void run_on_ui_thread(std::function<void()> work) {
  if (on_ui_thread()) {
    work();
    return;
  }
  // Lives on the heap because the caller may return before the work runs; the destroy callback
  // deletes it.
  auto* boxed = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace vintral::shell
