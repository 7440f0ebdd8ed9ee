#include "lib/window_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "lib/json.h"

namespace vintral {
namespace {

Json read_document(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Json::object();
  std::ostringstream text;
  text << in.rdbuf();
  Json document = Json::parse(text.str(), nullptr, false);
  return document.is_object() ? document : Json::object();
}

// Writes `text` to a fresh file and syncs it; false when any step fails, the close included.
bool write_synced(const std::filesystem::path& path, const std::string& text) {
  ::unlink(path.c_str());  // a leftover (or a link someone placed) is never written through
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t written = 0;
  while (ok && written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else written += static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Makes the rename itself durable; a failure here still leaves a whole file behind.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<WindowState> read_window_state(const std::filesystem::path& file, std::string_view label) {
  const Json document = read_document(file);
  auto entry = document.find(std::string(label));
  if (entry == document.end() || !entry->is_object()) return std::nullopt;
  try {
    const Json& e = *entry;
    WindowState s;
    s.width = e.at("width").get<int>();
    s.height = e.at("height").get<int>();
    s.x = e.at("x").get<int>();
    s.y = e.at("y").get<int>();
    s.prev_x = e.value("prev_x", s.x);
    s.prev_y = e.value("prev_y", s.y);
    s.maximized = e.value("maximized", false);
    s.visible = e.value("visible", true);
    s.decorated = e.value("decorated", false);
    s.fullscreen = e.value("fullscreen", false);
    if (s.width <= 0 || s.height <= 0) return std::nullopt;
    return s;
  } catch (const Json::exception&) {
    return std::nullopt;  // a hand-edited or truncated entry counts as none
  }
}

bool write_window_state(const std::filesystem::path& file, std::string_view label, const WindowState& state) {
  Json document = read_document(file);
  document[std::string(label)] = Json{{"width", state.width},         {"height", state.height},
                                      {"x", state.x},                 {"y", state.y},
                                      {"prev_x", state.prev_x},       {"prev_y", state.prev_y},
                                      {"maximized", state.maximized}, {"visible", state.visible},
                                      {"decorated", state.decorated}, {"fullscreen", state.fullscreen}};
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  // Written beside the file, synced and renamed over it, so neither a crash nor a full disk
  // ever leaves half a file in place of the good one.
  const auto temporary = std::filesystem::path(file).concat(".tmp");
  if (!write_synced(temporary, document.dump(2))) {
    ::unlink(temporary.c_str());
    return false;
  }
  std::filesystem::rename(temporary, file, error);
  if (error) {
    ::unlink(temporary.c_str());
    return false;
  }
  sync_folder(file.parent_path());
  return true;
}

}  // namespace vintral
