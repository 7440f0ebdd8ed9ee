#include "shell/page_extension.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "shell/shell_state.h"

namespace vintral::shell {
namespace {

constexpr const char* kBatchMessage = "vintral-events";
constexpr const char* kExtensionFile = "libvintral_page_extension.so";

std::filesystem::path extensions_folder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return executable.parent_path() / "web-extensions";
}

// A memfd holding `text`, sealed against any change; -1 when that fails.
int sealed_memfd(const std::string& text) {
  const int fd = memfd_create("vintral-events", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) {
      close(fd);
      return -1;
    }
    written += static_cast<std::size_t>(n);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void on_reply(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::function<void(HandOver)>> on_done(static_cast<std::function<void(HandOver)>*>(data));
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
  HandOver outcome = HandOver::done;
  if (reply != nullptr) g_object_unref(reply);
  if (error != nullptr) {
    if (g_error_matches(error, WEBKIT_USER_MESSAGE_ERROR, WEBKIT_USER_MESSAGE_UNHANDLED_MESSAGE))
      outcome = HandOver::not_taken;
    g_error_free(error);  // otherwise a page that is going away: its events go with it
  }
  (*on_done)(outcome);
}

}  // namespace

bool load_page_extension(WebKitWebContext* context) {
  const auto folder = extensions_folder();
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_regular_file(folder / kExtensionFile, error)) {
    std::fprintf(stderr, "vintral: the page extension %s is missing; the page cannot reach the host\n",
                 (folder / kExtensionFile).c_str());
    return false;
  }
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_string(local_origin().c_str()));
  return true;
}

void hand_over_batch(WebKitWebView* view, const std::string& batch_json, std::function<void(HandOver)> on_done) {
  const int fd = sealed_memfd(batch_json);
  if (fd < 0) return on_done(HandOver::not_taken);
  GUnixFDList* descriptors = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      kBatchMessage, g_variant_new_uint64(batch_json.size()), descriptors);
  g_object_unref(descriptors);
  webkit_web_view_send_message_to_page(view, message, nullptr, on_reply,
                                       new std::function<void(HandOver)>(std::move(on_done)));
}

}  // namespace vintral::shell
