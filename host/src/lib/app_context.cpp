/*
 * Builds the application's context from the texts built into the program and the assets and icon
 * passed in. make_app_context reads the JSON documents through parse_built_in, which throws when
 * one is absent or malformed, and passes them to the converters for window, policy and capability.
 * The script hashes gathered on the way go into the asset table, from which they later reach the
 * script-src of served HTML. A failure leaves as an exception, so a half-filled context is not
 * returned.
 */
#include "lib/app_context.h"

#include <fmt/format.h>

#include <stdexcept>

namespace vintral {
namespace {

Json parse_built_in(std::string_view name) {
  const EmbeddedText* text = find_built_in_text(name);
  if (text == nullptr) throw std::runtime_error(fmt::format("built-in file {} is missing", name));
  // With exceptions switched off the parser marks bad input as discarded, which lets the error
  // below name the file.
  Json document = Json::parse(text->text, nullptr, false);
  if (document.is_discarded()) throw std::runtime_error(fmt::format("built-in file {} does not parse", name));
  return document;
}

// at() makes a key mandatory and throws without it, while value() falls back to the default given.
// The developer tools follow the build type and cannot be set from the document.
MainWindowSettings parse_window_settings(const Json& w) {
  MainWindowSettings s;
  s.label = w.at("label").get<std::string>();
  s.url = w.at("url").get<std::string>();
  s.title = w.at("title").get<std::string>();
  s.width = w.at("width").get<int>();
  s.height = w.at("height").get<int>();
  s.min_width = w.at("minWidth").get<int>();
  s.min_height = w.at("minHeight").get<int>();
  s.center = w.value("center", false);
  s.resizable = w.value("resizable", true);
  s.decorations = w.value("decorations", true);
  s.transparent = w.value("transparent", false);
  s.visible = w.value("visible", true);
  s.focus = w.value("focus", true);
  s.fullscreen = w.value("fullscreen", false);
  s.maximized = w.value("maximized", false);
  s.always_on_top = w.value("alwaysOnTop", false);
  s.skip_taskbar = w.value("skipTaskbar", false);
  s.zoom_hotkeys_enabled = w.value("zoomHotkeysEnabled", true);
  s.incognito = w.value("incognito", false);
  s.javascript_disabled = w.value("javascriptDisabled", false);
#ifdef NDEBUG
  s.devtools = false;
#else
  s.devtools = true;
#endif
  return s;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(const std::string& text) {
  SemanticVersion v;
  char tail = 0;
  // The trailing %c catches leftovers: "1.0.36" converts 3 fields and passes, "1.0.36-rc" converts
  // 4 and "1.0" just 2, so both are refused.
  if (std::sscanf(text.c_str(), "%u.%u.%u%c", &v.major, &v.minor, &v.patch, &tail) != 3) return std::nullopt;
  return v;
}

// {"img-src": ["'self'", "data:"]} becomes "img-src 'self' data:". The separator goes in front of
// later directives, so none trails.
std::string format_security_policy(const Json& directives) {
  std::string policy;
  for (const auto& [name, sources] : directives.items()) {
    if (!policy.empty()) policy += "; ";
    policy += name;
    for (const auto& source : sources) policy += " " + source.get<std::string>();
  }
  return policy;
}

AppContext make_app_context(std::span<const EmbeddedFile> assets, EmbeddedImage icon) {
  AppContext context;
  AppConfig& config = context.config;
  config.product_name = "Vintral";
  config.version_text = "1.0.36";
  auto version = parse_semantic_version(config.version_text);
  if (!version) throw std::runtime_error("the version text does not parse");
  config.version = *version;
  config.identifier = "com.dunmarrow.vintral";
  config.main_window = parse_window_settings(parse_built_in("window.json"));
  config.content_security_policy = format_security_policy(parse_built_in("security-policy.json"));
  const Json updater = parse_built_in("updater.json");
  config.plugin_settings = Json{{"updater", updater}};
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};

  context.package = {"vintral-windows", config.version_text, "Vintral", "Vintral \u2014 SSH Server Manager for Windows"};
  context.default_icon = icon;

  std::vector<std::string> hashes;
  // The single quotes belong to the policy syntax for a hash source, so the strings can be pasted
  // into script-src unchanged.
  for (const auto& text : built_in_texts())
    if (text.name.ends_with(".js")) hashes.push_back(fmt::format("'sha256-{}'", text.sha256_base64));
  context.assets = make_asset_table(assets, std::move(hashes));
  context.capability = parse_capability(parse_built_in("capability.json"));
  return context;
}

// Compares the full name; null means there is no such text, and parse_built_in turns that into an
// exception.
const EmbeddedText* find_built_in_text(std::string_view name) {
  for (const auto& text : built_in_texts())
    if (text.name == name) return &text;
  return nullptr;
}

}  // namespace vintral
