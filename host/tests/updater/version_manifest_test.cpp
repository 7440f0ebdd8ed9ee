/*
 * Pins down how the updater reads version strings, orders them, parses a release manifest and
 * decides whether to offer it. Text goes through parse_release_version or parse_update_manifest
 * first, and the later checks work on the parsed values. Failures come back as values: an empty
 * result for a version, a std::string message in place of the manifest or platform release. Where
 * std::get meets the wrong alternative it throws, which fails the test.
 */
#include <gtest/gtest.h>

#include "updater/release_version.h"
#include "updater/update_flow.h"
#include "updater/update_manifest.h"
#include "updater/update_texts.h"

namespace vintral::updater {
namespace {

TEST(ReleaseVersion, OrdersBySemanticVersionPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    int expected;  // sign of a compared with b
  };
  // Numeric parts compare as numbers, so 1.0.9 is below 1.0.10 and rc.2 below rc.10. A pre-release
  // sorts below its release, a numeric identifier below a textual one, and a shorter identifier
  // list below a longer one that starts with it. A leading v and build metadata do not count.
  const Case cases[] = {
      {"1.0.37", "1.0.36", 1},        {"1.0.36", "1.0.36", 0},       {"1.0.9", "1.0.10", -1},
      {"2.0.0", "1.99.99", 1},        {"v1.0.37", "1.0.37", 0},      {"1.0.37-rc.1", "1.0.37", -1},
      {"1.0.37-rc.2", "1.0.37-rc.10", -1}, {"1.0.37-alpha", "1.0.37-1", 1}, {"1.0.37-rc", "1.0.37-rc.1", -1},
      {"1.0.37+build.5", "1.0.37", 0}, {"18446744073709551615.0.0", "1.0.0", 1},
  };
  for (const auto& c : cases) {
    const auto a = parse_release_version(c.a);
    const auto b = parse_release_version(c.b);
    // Must stop the test here, because both results are dereferenced next.
    ASSERT_TRUE(a && b) << c.a << " / " << c.b;
    const auto order = compare_versions(*a, *b);
    const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
    EXPECT_EQ(sign, c.expected) << c.a << " vs " << c.b;
  }
}

TEST(ReleaseVersion, RefusesWhatIsNotASemanticVersion) {
  // 18446744073709551616 is 2^64, one more than the largest value accepted in the ordering cases,
  // so overflow is refused rather than wrapped. Leading zeros are refused in the core and in
  // numeric pre-release identifiers, and surrounding spaces are not trimmed.
  for (const char* text : {"", "1", "1.0", "1.0.36.1", "01.0.36", "1.0.x", "1.0.36-", "1.0.36-rc..1", "1.0.36-01",
                           "1.0.36+", " 1.0.36", "1.0.36 ", "vv1.0.36", "18446744073709551616.0.0", "1.0.36-r/c"})
    EXPECT_FALSE(parse_release_version(text)) << '"' << text << '"';
  EXPECT_EQ(format_version(*parse_release_version("v1.2.3-rc.1+meta")), "1.2.3-rc.1");
}

// Has no linux-aarch64 entry, which the lookup failure below depends on.
constexpr const char* kManifest = R"({
  "version": "1.0.37",
  "notes": "Faster terminals",
  "pub_date": "2026-12-01T10:00:00Z",
  "platforms": {
    "linux-x86_64": {"url": "https://updates.example/vintral-1.0.37-linux-x86_64.tar.gz", "signature": "c2ln"},
    "windows-x86_64": {"url": "https://updates.example/Vintral_1.0.37_x64-setup.exe", "signature": "c2ln"}
  }
})";

TEST(UpdateManifest, ReadsTheReleaseAndThisTargetsFile) {
  auto parsed = parse_update_manifest(kManifest);
  ASSERT_TRUE(std::holds_alternative<UpdateManifest>(parsed));
  const auto& manifest = std::get<UpdateManifest>(parsed);
  EXPECT_EQ(manifest.version, "1.0.37");
  EXPECT_EQ(manifest.notes, "Faster terminals");
  EXPECT_EQ(manifest.pub_date, "2026-12-01T10:00:00Z");
  auto release = release_for_target(manifest, "linux-x86_64");
  ASSERT_TRUE(std::holds_alternative<PlatformRelease>(release));
  EXPECT_EQ(std::get<PlatformRelease>(release).url, "https://updates.example/vintral-1.0.37-linux-x86_64.tar.gz");
  EXPECT_EQ(std::get<std::string>(release_for_target(manifest, "linux-aarch64")),
            "the platform `linux-aarch64` was not found in the response `platforms` object");

  UpdaterConfig config;
  config.running_version = "1.0.36";
  const Json metadata = update_metadata(4, config, {manifest, std::get<PlatformRelease>(release)});
  // The manifest text is spliced in as a nested object, so rawJson must hold the whole manifest as
  // JSON, not as a string. Both sides are compared as parsed values, so whitespace is irrelevant.
  EXPECT_EQ(metadata, Json::parse(R"({"rid": 4, "currentVersion": "1.0.36", "version": "1.0.37",
      "date": "2026-12-01T10:00:00Z", "body": "Faster terminals", "rawJson": )" + std::string(kManifest) + "}"));
}

TEST(UpdateManifest, RefusesMalformedManifests) {
  // One bad platform entry, such as a missing signature, rejects the whole manifest, and every
  // failure yields the same text.
  for (const char* body : {
           "", "not json", "[]", R"({"platforms": {}})", R"({"version": 1037, "platforms": {}})",
           R"({"version": "1.0", "platforms": {}})", R"({"version": "1.0.37"})", R"({"version": "1.0.37", "platforms": []})",
           R"({"version": "1.0.37", "platforms": {"linux-x86_64": {"url": "https://x/a"}}})",
           R"({"version": "1.0.37", "platforms": {"linux-x86_64": "https://x/a"}})",
           R"({"version": "1.0.37", "notes": 5, "platforms": {}})",
       })
    EXPECT_EQ(std::get<std::string>(parse_update_manifest(body)), kInvalidReleaseText) << body;
  // Optional fields may be null or absent.
  auto parsed = parse_update_manifest(R"({"version": "v1.0.37", "notes": null, "platforms": {}})");
  ASSERT_TRUE(std::holds_alternative<UpdateManifest>(parsed));
  EXPECT_FALSE(std::get<UpdateManifest>(parsed).notes);
}

TEST(UpdateManifest, OffersOnlyStrictlyNewerReleases) {
  const auto running = *parse_release_version("1.0.36");
  // Only the first element names std::pair; the list's element type is deduced from it. 1.1.0-beta
  // is newer because its core is already higher, while 1.0.36-rc.9 precedes the running 1.0.36.
  for (auto [version, newer] : {std::pair{"1.0.37", true}, {"v1.0.37", true}, {"1.1.0-beta", true}, {"1.0.36", false},
                                {"v1.0.36", false}, {"1.0.36-rc.9", false}, {"1.0.35", false}, {"0.9.99", false}}) {
    auto parsed = parse_update_manifest(std::string(R"({"version": ")") + version + R"(", "platforms": {}})");
    EXPECT_EQ(is_newer_release(std::get<UpdateManifest>(parsed), running), newer) << version;
  }
}

TEST(UpdateManifest, NamesTargetsAndFiles) {
  EXPECT_EQ(update_target_name(), "linux-x86_64");
  // The query and fragment are cut before the last path segment is taken; a URL without one gives
  // an empty name.
  for (auto [url, file] : {std::pair{"https://h/a/b/vintral-1.0.37.tar.gz", "vintral-1.0.37.tar.gz"},
                           {"https://h/x.tar.gz?token=1#f", "x.tar.gz"}, {"https://h", ""}, {"https://h/dir/", ""}})
    EXPECT_EQ(url_file_name(url), file) << url;
  // The scheme matches in any letter case, but something must follow it.
  for (auto [url, https] : {std::pair{"https://h/latest.json", true}, {"HTTPS://h/x", true}, {"http://h/latest.json", false},
                            {"https://", false}, {"ftp://h/x", false}, {"file:///etc/passwd", false}})
    EXPECT_EQ(is_https_url(url), https) << url;
}

}  // namespace
}  // namespace vintral::updater
