/*
 * Builds a context with make_app_context from two empty arguments and pins the values that come
 * out of it, from window settings to policy text. The policy is checked as plain text, from its
 * fixed start through the two cloud sources to its end. A separate test holds the version parser
 * to its accepted form.
 */
#include <gtest/gtest.h>

#include "lib/app_context.h"

#include <sstream>

namespace vintral {
namespace {

TEST(AppContext, CarriesTheConfiguredWindowIdentityAndPolicy) {
  const AppContext context = make_app_context({}, {});
  const MainWindowSettings& w = context.config.main_window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Vintral");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1100, 680));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(800, 500));
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.transparent);
  EXPECT_FALSE(w.center);
  EXPECT_FALSE(w.zoom_hotkeys_enabled);
  EXPECT_FALSE(w.incognito);

  EXPECT_EQ(context.config.version_text, "1.0.36");
  EXPECT_EQ(context.config.version.patch, 36u);
  EXPECT_EQ(context.config.identifier, "com.dunmarrow.vintral");
  EXPECT_EQ(context.package.description.size(), 42u);  // the em dash is three bytes
  EXPECT_TRUE(context.config.plugin_settings["updater"].contains("endpoints"));

  // Six directives in order, the shell's script hashes ready for HTML answers.
  const std::string& policy = context.config.content_security_policy;
  // After 'self' the cloud, at one origin pattern over http(s) and then over the matching web-socket scheme.
  const std::string head = "default-src 'self'; connect-src 'self' ";
  // Must stop the test on failure, since substr below throws when the policy is shorter than head.
  ASSERT_TRUE(policy.starts_with(head)) << policy;
  std::istringstream sources(policy.substr(head.size()));
  std::string cloud, cloud_socket;
  // Extraction splits on whitespace only, so a semicolon directly after the second source would be
  // read as part of it and fail the comparison.
  sources >> cloud >> cloud_socket;
  const bool secure = cloud.starts_with("https://");
  const std::string scheme = secure ? "https://" : "http://";
  ASSERT_TRUE(cloud.starts_with(scheme) && cloud.size() > scheme.size()) << policy;
  EXPECT_EQ(cloud_socket, (secure ? "wss://" : "ws://") + cloud.substr(scheme.size())) << policy;
  EXPECT_NE(policy.find("; style-src 'self' 'unsafe-inline' https://"), std::string::npos);
  EXPECT_NE(policy.find("; img-src 'self' asset: https: data:; script-src 'self'"), std::string::npos);
  // The hashes stay out of the configured policy and are held separately in assets.script_hashes.
  EXPECT_TRUE(policy.ends_with("script-src 'self'")) << policy;
  EXPECT_EQ(context.assets.script_hashes.size(), 4u);
}

TEST(SemanticVersion, ParsesOnlyThreeNumbers) {
  EXPECT_TRUE(parse_semantic_version("1.0.36").has_value());
  EXPECT_FALSE(parse_semantic_version("1.0").has_value());
  EXPECT_FALSE(parse_semantic_version("1.0.36x").has_value());
}

}  // namespace
}  // namespace vintral
