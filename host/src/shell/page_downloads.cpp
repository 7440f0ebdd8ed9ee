/*
 * Saves files that the page offers as blob: URLs of the built-in origin and cancels other
 * downloads. save_page_downloads listens on the web context; on_download_started filters by
 * address and only then connects on_decide_destination. That handler creates the folder, reduces
 * the suggested name to a bare file name and picks a free path.
 */
#include "shell/page_downloads.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "shell/shell_state.h"

namespace vintral::shell {
namespace {

std::filesystem::path download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder != nullptr ? folder : g_get_home_dir();
}

// The suggested name without any folder part, so a page cannot aim outside the download folder.
std::string plain_file_name(const char* suggested) {
  std::string name = suggested != nullptr ? std::filesystem::path(suggested).filename().string() : "";
  // "a/b/" has an empty file name, and "." and ".." name folders, so these get a fixed name.
  if (name.empty() || name == "." || name == "..") name = "download";
  return name;
}

std::filesystem::path free_path(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path base(name);
  std::error_code error;
  std::filesystem::path candidate = folder / base;
  // With "report.pdf" taken, "report (1).pdf" is tried next. The search ends at "(999)", which is
  // returned even if taken; a failing existence check counts as free.
  for (int n = 1; std::filesystem::exists(candidate, error) && n < 1000; ++n) {
    candidate = folder / (base.stem().string() + " (" + std::to_string(n) + ")" + base.extension().string());
  }
  return candidate;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const std::filesystem::path folder = download_folder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string path = free_path(folder, plain_file_name(suggested)).string();
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // If the chosen name is taken after all, the download fails and the existing file is kept.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  // Only the page's own files; anything else the engine might start is not saved.
  if (!is_page_download_uri(webkit_uri_request_get_uri(request))) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

bool is_page_download_uri(const char* uri) {
  // The 5 skips "blob:"; what follows in an object URL begins with the origin that created it.
  return uri != nullptr && g_str_has_prefix(uri, "blob:") && is_local_origin_uri(uri + 5);
}

void save_page_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace vintral::shell
