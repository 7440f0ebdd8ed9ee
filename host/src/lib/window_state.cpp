#include "lib/window_state.h"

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
  // Written beside the file and renamed over it, so a crash mid-write never leaves half a file.
  const auto temporary = std::filesystem::path(file).concat(".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << document.dump(2);
    if (!out) return false;
  }
  std::filesystem::rename(temporary, file, error);
  return !error;
}

}  // namespace vintral
