/*
 * Checks how a request path turns into an embedded file and how that file is then served. Most
 * tests build a table from the fixture files and one script hash, then ask for the resolved name
 * alone or for the full answer with type, body and policy. The same base policy goes into each
 * serve_asset call, and only HTML answers are expected to carry it, extended by the hash and the
 * nonce.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/asset_table.h"

namespace vintral {
// Declared outside the unnamed namespace, where it would get internal linkage and could not refer
// to a definition in another source file.
std::span<const EmbeddedFile> fixture_assets();

namespace {

constexpr std::string_view kPolicy = "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self'";

// The hash carries its own single quotes because it is placed in the policy exactly as given.
AssetTable fixture() { return make_asset_table(fixture_assets(), {"'sha256-abc='"}); }

TEST(AssetLookup, FollowsTheFallbackOrder) {
  const AssetTable table = fixture();
  struct Case {
    std::string request;
    std::string found;
  };
  // Found names have no leading slash. Query and fragment are dropped and %20 is decoded before
  // the lookup. "/about" finds about.html and "/docs" finds docs/index.html; a path that matches
  // nothing, even a missing script or the malformed "/%zz", ends at the start page.
  const std::vector<Case> cases = {
      {"/", "index.html"},
      {"", "index.html"},
      {"/index.html", "index.html"},
      {"/index.html?x=1#top", "index.html"},
      {"/terminal/abc", "index.html"},
      {"/settings/", "index.html"},
      {"/assets/app.js", "assets/app.js"},
      {"/assets/app.js?v=2", "assets/app.js"},
      {"/about", "about.html"},
      {"/docs", "docs/index.html"},
      {"/docs/", "docs/index.html"},
      {"/my%20page.html", "my page.html"},
      {"/assets/missing.js", "index.html"},
      {"/%zz", "index.html"},
      {"/../index.html", "index.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_asset_path(table, c.request), c.found) << c.request;
}

TEST(AssetLookup, WithoutAStartPageNothingAnswers) {
  // With no index.html in the table the last fallback has nothing to land on, so the name comes
  // back empty and serving yields no value.
  const EmbeddedFile only_script[] = {{"/app.js", ""}};
  const AssetTable table = make_asset_table(only_script, {});
  EXPECT_EQ(resolve_asset_path(table, "/missing"), "");
  EXPECT_FALSE(serve_asset(table, "/missing", kPolicy, "n").has_value());
}

TEST(AssetServing, PolicyHeaderOnlyOnHtmlWithHashesAndNonceInScriptSrc) {
  const AssetTable table = fixture();
  const auto page = serve_asset(table, "/terminal/abc", kPolicy, "NONCE1");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  ASSERT_TRUE(page->content_security_policy.has_value());
  // Hash first, then nonce, both appended to script-src alone; style-src keeps its sources
  // unchanged.
  EXPECT_EQ(*page->content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-abc=' 'nonce-NONCE1'");
  EXPECT_NE(page->body.find("data-n=\"NONCE1\""), std::string::npos);  // placeholders replaced
  EXPECT_NE(page->body.find("<div id=\"root\""), std::string::npos);  // decompressed whole

  struct Case {
    std::string path;
    std::string type;
  };
  for (const auto& c : std::vector<Case>{{"/assets/app.js", "text/javascript; charset=utf-8"},
                                         {"/assets/app.css", "text/css; charset=utf-8"},
                                         {"/vintral-icon.png", "image/png"}}) {
    const auto asset = serve_asset(table, c.path, kPolicy, "NONCE1");
    ASSERT_TRUE(asset.has_value()) << c.path;
    EXPECT_EQ(asset->content_type, c.type);
    EXPECT_FALSE(asset->content_security_policy.has_value()) << c.path;
  }
  EXPECT_EQ(serve_asset(table, "/assets/app.js", kPolicy, "n")->body, "export const x = 1;\n");
}

TEST(AssetServing, OneNoncePerRunAndANewOneEachStart) {
  const AssetTable table = fixture();
  const std::string nonce = make_nonce();
  const auto first = serve_asset(table, "/", kPolicy, nonce);
  // Both paths resolve to index.html, so with one nonce the two policies must be identical.
  const auto second = serve_asset(table, "/settings/", kPolicy, nonce);
  EXPECT_EQ(first->content_security_policy, second->content_security_policy);
  EXPECT_GE(nonce.size(), 40u);
  EXPECT_NE(nonce, make_nonce());
}

TEST(AssetServing, PolicyWithoutScriptSrcGetsOne) {
  // Without its own script-src, scripts would be governed by default-src, which lacks the nonce.
  // The added directive therefore repeats 'self' and, as no hashes are given, adds just the nonce.
  EXPECT_EQ(policy_with_shell_scripts("default-src 'self'", {}, "N"), "default-src 'self'; script-src 'self' 'nonce-N'");
}

}  // namespace
}  // namespace vintral
