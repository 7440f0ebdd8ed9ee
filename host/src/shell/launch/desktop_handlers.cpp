#include "shell/launch/desktop_handlers.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "lib/keychain/secret_buffer.h"
#include "shell/launch/launch_texts.h"
#include "shell/software_drawing.h"

namespace vintral::launch {

namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes ownership of `error`: the message is copied before the error is freed, so the caller must
// not use the pointer again.
std::string take_error(GError* error, std::string_view fallback) {
  std::string text = error ? error->message : std::string(fallback);
  if (error) g_error_free(error);
  return text;
}

std::string errno_text(int code) { return std::strerror(code); }

// write() may accept fewer bytes than asked, so the accepted prefix is dropped and the rest is
// tried again. On false, errno still holds the cause for the caller.
bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool session_bus_reachable() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  // The session bus connection is shared in the process; this drops only the reference taken
  // above.
  g_object_unref(bus);
  return true;
}

// A non-null `files` selects the file launch; otherwise `uris` is used, so callers fill one and
// pass nullptr for the other.
std::optional<std::string> launch(GAppInfo* app, GList* files, GList* uris) {
  GAppLaunchContext* context = shell::launch_context_without_engine_settings();
  GError* error = nullptr;
  const bool launched = files ? g_app_info_launch(app, files, context, &error) : g_app_info_launch_uris(app, uris, context, &error);
  g_object_unref(context);
  if (launched) return std::nullopt;
  return take_error(error, "the application could not be started");
}

}  // namespace

std::filesystem::path user_runtime_folder() { return g_get_user_runtime_dir(); }

std::variant<std::filesystem::path, std::string> write_private_file(const std::filesystem::path& folder,
                                                                    std::string_view name, std::string_view content) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return errno_text(errno);
  // The temporary file lies in the target folder so that the rename stays within one file system.
  // The 5 passed to mkostemps is the length of ".part", the ending it must keep.
  std::string temporary = (folder / ".vintral-XXXXXX.part").string();
  // mkostemps creates the file 0600 under a name nobody else holds.
  const int fd = ::mkostemps(temporary.data(), 5, O_CLOEXEC);
  if (fd < 0) return errno_text(errno);
  // The content is flushed before the rename, so the final name does not appear ahead of its data.
  const bool written = write_all(fd, content) && ::fsync(fd) == 0;
  // Saved at once, because close() and unlink() can overwrite errno. It has a meaning only when
  // `written` is false.
  const int write_error = errno;
  if (::close(fd) != 0 && written) {
    const int close_error = errno;
    ::unlink(temporary.c_str());
    return errno_text(close_error);
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return errno_text(write_error);
  }
  const std::filesystem::path target = folder / std::string(name);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int rename_error = errno;
    ::unlink(temporary.c_str());
    return errno_text(rename_error);
  }
  return target;
}

std::string rdp_file_content_type(const std::filesystem::path& file) {
  gboolean uncertain = TRUE;
  gchar* guessed = g_content_type_guess(file.filename().c_str(), nullptr, 0, &uncertain);
  std::string type = guessed && !uncertain ? guessed : std::string(kRdpFileType);
  g_free(guessed);
  return type;
}

std::optional<std::string> open_with_default_application(const std::filesystem::path& file) {
  const std::string type = rdp_file_content_type(file);
  GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(type.c_str(), FALSE));
  if (!app) return "no application is registered for RDP files (" + type + ")";
  GObjectPtr<GFile> handle(g_file_new_for_path(file.c_str()));
  // A one-element list on the stack; it needs no freeing and only has to live until launch()
  // returns.
  GList files{handle.get(), nullptr, nullptr};
  return launch(app.get(), &files, nullptr);
}

bool takes_uris_over_dbus(bool dbus_activatable, std::string_view desktop_id, bool session_bus_reachable) {
  if (!dbus_activatable || !session_bus_reachable) return false;
  constexpr std::string_view suffix = ".desktop";
  // An id that is just ".desktop" leaves no name, hence `<=`; this also keeps name[0] below within
  // the text.
  if (desktop_id.size() <= suffix.size() || !desktop_id.ends_with(suffix)) return false;
  const std::string name(desktop_id.substr(0, desktop_id.size() - suffix.size()));
  // "org.example.Viewer.desktop" gives "org.example.Viewer" and passes, while "viewer.desktop"
  // gives a name without a dot, which is no bus name. A leading ':' marks a connection's unique
  // name, which g_dbus_is_name would accept.
  return name[0] != ':' && g_dbus_is_name(name.c_str());
}

std::optional<std::string> open_vnc_url(std::string_view host, std::uint16_t port, const std::optional<std::string>& username,
                                        const std::optional<std::string>& password) {
  GObjectPtr<GAppInfo> app(g_app_info_get_default_for_uri_scheme("vnc"));
  if (!app) return "no application is registered for vnc:// links";
  bool over_dbus = false;
  // Only a desktop entry can carry the DBusActivatable key. For another kind of handler over_dbus
  // stays false and the password is left out.
  if (G_IS_DESKTOP_APP_INFO(app.get())) {
    auto* desktop = G_DESKTOP_APP_INFO(app.get());
    const char* id = g_app_info_get_id(app.get());
    over_dbus = takes_uris_over_dbus(g_desktop_app_info_get_boolean(desktop, "DBusActivatable"), id ? id : "",
                                     session_bus_reachable());
  }
  std::string url = vnc_url(host, port, username, over_dbus ? password : std::nullopt);
  GList uris{url.data(), nullptr, nullptr};
  auto failure = launch(app.get(), nullptr, &uris);
  // The list node points into this buffer, so it can be wiped only after launch() has returned.
  keychain::wipe(url);
  return failure;
}

}  // namespace vintral::launch
