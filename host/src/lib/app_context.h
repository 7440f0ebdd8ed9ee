#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/asset_table.h"
#include "lib/capability.h"
#include "lib/embedded.h"
#include "lib/json.h"

namespace vintral {

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
};

// The one window the shell creates at start. Sizes are logical pixels.
struct MainWindowSettings {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool center = false;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool zoom_hotkeys_enabled = true;
  bool incognito = false;
  bool javascript_disabled = false;
  bool devtools = false;  // developer tools: debug builds only
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
};

struct AppConfig {
  std::string product_name;
  std::string version_text;
  SemanticVersion version;
  std::string identifier;
  MainWindowSettings main_window;
  std::string content_security_policy;  // "directive sources; directive sources; ..."
  Json plugin_settings;                 // {"updater": {"endpoints": [...], "pubkey": "..."}}
  std::vector<std::string> bundle_icons;
};

struct AppPackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
};

// Everything fixed at build time that the shell needs at start; built once, read-only afterwards.
struct AppContext {
  AppConfig config;
  AppPackageInfo package;
  EmbeddedImage default_icon;
  AssetTable assets;
  MainWindowCapability capability;
};

std::optional<SemanticVersion> parse_semantic_version(const std::string& text);

// Joins the policy file's directives in order: "name source source; name source".
std::string format_security_policy(const Json& directives);

// Builds the context from the given build data; throws std::runtime_error on data that does not parse.
AppContext make_app_context(std::span<const EmbeddedFile> assets, EmbeddedImage icon);

// The application's own context: the built-in front end, configuration and icon.
AppContext build_app_context();

}  // namespace vintral
