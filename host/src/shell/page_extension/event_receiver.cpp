// Loaded into the web process: takes the event batches the host hands over in a sealed memfd and
// passes them to the page's delivery function, so large payloads skip the conversion and copying of
// a script-call argument. Only the main frame of the application's own origin ever receives one.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>

#include "shell/page_extension/request_channel.h"

namespace {

constexpr const char* kBatchMessage = "vintral-events";
constexpr const char* kMainFrameKey = "vintral-main-frame";
constexpr int kRequiredSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

std::string g_origin;  // the application's own origin, from the host

bool is_local_origin_uri(const char* uri) {
  if (uri == nullptr || g_origin.empty()) return false;
  return std::strncmp(uri, g_origin.c_str(), g_origin.size()) == 0 &&
         (uri[g_origin.size()] == '/' || uri[g_origin.size()] == 0);
}

// The page object offers its main frame only through a deprecated call, so the frame is noted
// whenever a main frame's window object is (re)created.
void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  g_object_set_data_full(G_OBJECT(page), kMainFrameKey, g_object_ref(frame), g_object_unref);
}

// The batch's bytes, mapped read-only; empty when the descriptor is not a sealed memfd of `size` bytes.
struct MappedBatch {
  void* data = MAP_FAILED;
  std::size_t size = 0;
};

MappedBatch map_batch(int fd, guint64 size) {
  MappedBatch batch;
  struct stat info {};
  if (fstat(fd, &info) != 0 || static_cast<guint64>(info.st_size) != size || size == 0) return batch;
  const int seals = fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & kRequiredSeals) != kRequiredSeals) return batch;
  // Populated at once: one call instead of a fault for every page of a frame's megabytes.
  batch.data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  batch.size = size;
  return batch;
}

// The main frame's script context, when the page shows the application's own origin.
JSCContext* own_context(WebKitWebPage* page) {
  auto* frame = static_cast<WebKitFrame*>(g_object_get_data(G_OBJECT(page), kMainFrameKey));
  if (frame == nullptr || !is_local_origin_uri(webkit_frame_get_uri(frame)) ||
      !is_local_origin_uri(webkit_web_page_get_uri(page)))
    return nullptr;
  return webkit_frame_get_js_context(frame);
}

// A batch whose text is already a script string, waiting for the page's next turn.
struct PendingBatch {
  WebKitWebPage* page;         // referenced
  WebKitUserMessage* message;  // referenced; answered once the batch is through
  JSCContext* context;         // the one the text was made in
  JSCValue* text;
};

void answer(WebKitUserMessage* message) {
  // Always answered: the host sends the next batch only after this one is through.
  webkit_user_message_send_reply(message, webkit_user_message_new(kBatchMessage, nullptr));
}

gboolean deliver_pending(gpointer data) {
  auto* pending = static_cast<PendingBatch*>(data);
  JSCContext* context = own_context(pending->page);
  // A page that was reloaded meanwhile drops the batch with its old script context.
  if (context != nullptr && context == pending->context) {
    JSCValue* window = jsc_context_get_global_object(context);
    JSCValue* deliver_function = jsc_value_object_get_property(window, "__VINTRAL_DELIVER__");
    if (jsc_value_is_function(deliver_function)) {
      JSCValue* result = jsc_value_function_call(deliver_function, JSC_TYPE_VALUE, pending->text, G_TYPE_NONE);
      g_object_unref(result);
      jsc_context_clear_exception(context);
    }
    g_object_unref(deliver_function);
    g_object_unref(window);
  }
  if (context != nullptr) g_object_unref(context);
  answer(pending->message);
  g_object_unref(pending->text);
  g_object_unref(pending->context);
  g_object_unref(pending->message);
  g_object_unref(pending->page);
  delete pending;
  return G_SOURCE_REMOVE;
}

// Turning megabytes into a script string and running the page's listeners over them are two
// long steps; each gets a turn of its own, so the page's timers, input and drawing run in between.
bool start_delivery(WebKitWebPage* page, WebKitUserMessage* message, const MappedBatch& batch) {
  JSCContext* context = own_context(page);
  if (context == nullptr) return false;
  GBytes* bytes = g_bytes_new_static(batch.data, batch.size);
  JSCValue* text = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  auto* pending = new PendingBatch{WEBKIT_WEB_PAGE(g_object_ref(page)), WEBKIT_USER_MESSAGE(g_object_ref(message)),
                                   context, text};
  g_idle_add_full(G_PRIORITY_DEFAULT, deliver_pending, pending, nullptr);
  return true;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kBatchMessage) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* descriptors = webkit_user_message_get_fd_list(message);
  bool started = false;
  if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT64) && descriptors != nullptr &&
      g_unix_fd_list_get_length(descriptors) == 1) {
    const int fd = g_unix_fd_list_get(descriptors, 0, nullptr);
    if (fd >= 0) {
      MappedBatch batch = map_batch(fd, g_variant_get_uint64(parameters));
      close(fd);
      if (batch.data != MAP_FAILED) {
        started = start_delivery(page, message, batch);
        munmap(batch.data, batch.size);
      }
    }
  }
  if (!started) answer(message);
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                const GVariant* user_data) {
  // The script engine's collector sizes its heap from the machine's memory, so on a large machine
  // a page that turns over much short-lived text (a terminal's output flood) grows by hundreds of
  // MiB before it collects. Sized as for a smaller machine the flood's garbage stays bounded.
  // Set here, before the page's script engine starts.
  constexpr gsize kCollectorRamSize = gsize(256) * 1024 * 1024;
  jsc_options_set_size("forceRAMSize", kCollectorRamSize);
  auto* data = const_cast<GVariant*>(user_data);
  if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE_STRING)) return;
  g_origin = g_variant_get_string(data, nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  vintral::page_extension::install_request_channel(extension, g_origin);
}
