#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vintral {

// The saved placement of one window, in physical pixels, as kept in ".window-state.json".
struct WindowState {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  int prev_x = 0;  // position before the window was maximised
  int prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = false;
  bool fullscreen = false;
};

inline constexpr std::string_view kWindowStateFileName = ".window-state.json";

// The state saved for `label`; nullopt when the file is missing, unreadable or holds none.
std::optional<WindowState> read_window_state(const std::filesystem::path& file, std::string_view label);

// Writes the state for `label`, keeping other windows' entries; false when the file cannot be written.
bool write_window_state(const std::filesystem::path& file, std::string_view label, const WindowState& state);

}  // namespace vintral
