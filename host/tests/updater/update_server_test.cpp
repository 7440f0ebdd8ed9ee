// Checks and downloads against a loopback HTTPS server with a CA made for this run
// (fixtures/update-server.sh, started by CTest).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "test_signing.h"
#include "updater/https_fetch.h"
#include "updater/update_flow.h"
#include "updater/update_texts.h"

namespace vintral::updater {
namespace {

// Fields stay empty when the environment file is absent, and an empty port is the sign that no
// server is running.
struct Server {
  std::string port;
  std::string ca;
  std::string root;
};

// Reads the KEY=value file once, on first use, and keeps the result for the whole run. Without the
// variable the stream fails to open and the loop never runs.
const Server& server() {
  static const Server s = [] {
    Server found;
    const char* file = std::getenv("VINTRAL_UPDATE_SERVER_ENV");
    std::ifstream in(file ? file : "");
    std::string line;
    while (std::getline(in, line)) {
      // Splits at the first '=', so a value may contain more of them. In a line without one, npos
      // + 1 wraps to 0 and both parts become the whole line, which matches none of the names.
      const auto eq = line.find('=');
      const std::string key = line.substr(0, eq);
      const std::string value = line.substr(eq + 1);
      if (key == "UPDATE_SERVER_PORT") found.port = value;
      if (key == "UPDATE_SERVER_CA") found.ca = value;
      if (key == "UPDATE_SERVER_ROOT") found.root = value;
    }
    return found;
  }();
  return s;
}

std::string url(const std::string& path) { return "https://127.0.0.1:" + server().port + "/" + path; }

// The unnamed stream closes at the end of the statement, so the content is complete on disk before
// a test requests it. An existing file of that name is replaced, which the tampering case relies
// on.
void serve(const std::string& name, const std::string& content) {
  std::ofstream(server().root + "/" + name, std::ios::binary) << content;
}

class UpdateServer : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running. Each test gets its own key, so
  // signatures from one test do not verify in another.
  void SetUp() override {
    if (server().port.empty()) GTEST_SKIP() << "no update server (run through CTest)";
    key_ = testing::make_test_key();
  }

  // A baseline that is valid throughout, running 1.0.36. Tests change one field of it, so a
  // rejection can be traced to that field.
  UpdaterConfig config_for(const std::string& manifest_path) {
    UpdaterConfig config;
    config.endpoints = {url(manifest_path)};
    config.pubkey = key_.public_key_setting;
    config.ca_file = server().ca;
    config.running_version = "1.0.36";
    config.target = "linux-x86_64";
    return config;
  }

  // Serves a signed release file and a manifest naming it; returns the manifest's path.
  std::string publish(const std::string& tag, const std::string& version, const std::string& content,
                      const std::string& file_route = "") {
    // The tag names both files, so it must be unique within a test unless replacing is intended.
    // `file_route` is put only into the manifest's URL: the file on disk and the name in the
    // trusted comment stay without it, so the same release can be requested through a differently
    // behaving route.
    const std::string file = "vintral-" + tag + ".tar.gz";
    serve(file, content);
    const std::string signature = testing::sign(key_, content, "timestamp:1\tfile:" + file + "\tversion:" + version);
    const std::string manifest = tag + ".json";
    serve(manifest, Json{{"version", version},
                         {"platforms", {{"linux-x86_64", {{"url", url(file_route + file)}, {"signature", signature}}}}}}
                        .dump());
    return manifest;
  }

  testing::TestKey key_;
};

// Index 0 holds the optional update and index 1 a rejection text. A rejection is recorded as a
// test failure here, so EXPECT_FALSE on the result passes only for a genuine "no update" and not
// for a check that went wrong.
std::optional<FoundUpdate> found(const UpdaterConfig& config) {
  auto outcome = check_for_update(config);
  if (auto* error = std::get_if<std::string>(&outcome)) ADD_FAILURE() << *error;
  return outcome.index() == 0 ? std::get<0>(outcome) : std::nullopt;
}

// The counterpart of `found`: a check that succeeds gives a marker text that equals none of the
// expected rejections.
std::string rejection(const UpdaterConfig& config) {
  auto outcome = check_for_update(config);
  return outcome.index() == 1 ? std::get<1>(outcome) : "(no rejection)";
}

TEST_F(UpdateServer, ChecksFindNewerReleasesOnly) {
  // With 1.0.36 running, the four manifests cover a newer version, the same one with a "v" prefix,
  // an equal version and an older one.
  publish("newer", "1.0.37", "x");
  publish("prefixed", "v1.0.37", "x");
  publish("same", "1.0.36", "x");
  publish("older", "1.0.1", "x");
  auto update = found(config_for("newer.json"));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->release.url, url("vintral-newer.tar.gz"));
  ASSERT_TRUE(found(config_for("prefixed.json")));
  EXPECT_FALSE(found(config_for("same.json")));
  EXPECT_FALSE(found(config_for("older.json")));
  EXPECT_FALSE(found(config_for("status/204"))) << "no content means no update";
  EXPECT_TRUE(found(config_for("redirect/newer.json"))) << "https redirects are followed";
}

TEST_F(UpdateServer, ChecksRejectBadEndpointsAndManifests) {
  // This manifest is valid and newer, so the plain http, redirect, stall and unknown CA cases
  // below fail because of how it is fetched.
  publish("elsewhere", "1.0.37", "x");
  serve("no-linux.json", R"({"version": "1.0.37", "platforms": {"windows-x86_64": {"url": "https://h/x.exe", "signature": "x"}}})");
  serve("broken.json", R"({"version": "1.0.37", "platforms": )");
  serve("huge.json", std::string(2 << 20, ' ') + "{}");

  UpdaterConfig none = config_for("x");
  none.endpoints.clear();
  EXPECT_EQ(rejection(none), kNoEndpointsText);
  UpdaterConfig plain = config_for("x");
  plain.endpoints = {"http://127.0.0.1:" + server().port + "/elsewhere.json"};
  EXPECT_EQ(rejection(plain), kInsecureEndpointText);
  // The manifest is well formed and newer but lists only Windows, and the message names the
  // configured target.
  EXPECT_EQ(rejection(config_for("no-linux.json")), "the platform `linux-x86_64` was not found in the response `platforms` object");
  for (const char* path : {"broken.json", "huge.json", "missing.json", "status/500", "redirect-http/elsewhere.json"})
    EXPECT_EQ(rejection(config_for(path)), kInvalidReleaseText) << path;

  UpdaterConfig trickled = config_for("stall/elsewhere.json");
  // One second bounds the whole manifest request and keeps the test short.
  trickled.manifest_timeout_seconds = 1;
  EXPECT_EQ(rejection(trickled), kInvalidReleaseText) << "a manifest that never finishes";

  UpdaterConfig untrusted = config_for("elsewhere.json");
  untrusted.ca_file.clear();  // the system's CAs do not know the test CA
  EXPECT_EQ(rejection(untrusted), kInvalidReleaseText);
}

TEST_F(UpdateServer, DownloadsReportProgressAndCheckTheSignature) {
  // The chunks may arrive in any sizes, so the callbacks add up lengths and the test compares only
  // totals.
  const std::string content(300'000, 'r');
  auto update = found(config_for(publish("good", "1.0.37", content)));
  ASSERT_TRUE(update);
  std::optional<std::uint64_t> announced;
  std::size_t received = 0;
  std::size_t received_when_finished = 0;
  int finished = 0;
  auto outcome = download_release(config_for(""), *update,
                                  {[&](auto length) { announced = length; }, [&](std::size_t length) { received += length; },
                                   [&] {
                                     ++finished;
                                     // Recording the total at this moment shows that the finish
                                     // callback comes after the last chunk, which the final total
                                     // alone could not.
                                     received_when_finished = received;
                                   }});
  ASSERT_TRUE(std::holds_alternative<VerifiedRelease>(outcome)) << std::get<std::string>(outcome);
  EXPECT_EQ(std::get<VerifiedRelease>(outcome).bytes, content);
  EXPECT_EQ(announced, content.size());
  EXPECT_EQ(received, content.size());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(received_when_finished, content.size());

  auto unannounced = found(config_for(publish("unannounced", "1.0.37", content, "no-length/")));
  // Preset to a value so that the check below proves the callback ran and passed an empty length.
  // The other two callbacks are null, which the download accepts.
  announced = 1;
  outcome = download_release(config_for(""), *unannounced, {[&](auto length) { announced = length; }, nullptr, nullptr});
  ASSERT_TRUE(std::holds_alternative<VerifiedRelease>(outcome));
  EXPECT_FALSE(announced);
}

TEST_F(UpdateServer, DownloadsRefuseWhatDoesNotCheckOut) {
  // Returns the rejection text, or a marker when the download succeeds. The empty callback set
  // means that progress goes unreported.
  auto download = [&](const FoundUpdate& update, const UpdaterConfig& config) {
    auto outcome = download_release(config, update, {});
    return outcome.index() == 1 ? std::get<1>(outcome) : "(downloaded)";
  };
  const UpdaterConfig config = config_for("");

  auto tampered = *found(config_for(publish("tampered", "1.0.37", "original")));
  // Replaces the file after signing. Both contents are eight bytes and differ in one letter, so
  // the length gives nothing away and only the signature check can refuse it.
  serve("vintral-tampered.tar.gz", "Original");
  EXPECT_EQ(download(tampered, config), kSignatureFailedText);

  // A correctly signed older release offered under a newer manifest.
  publish("replayed", "1.0.30", "old release");
  auto replay = *found(config_for(publish("replay", "1.0.37", "x")));
  // URL and signature both come from the 1.0.30 release, so the signature itself matches the
  // bytes. What does not fit is the trusted comment, which names version 1.0.30 and its file while
  // the update claims 1.0.37.
  replay.release.url = url("vintral-replayed.tar.gz");
  std::ifstream old_manifest(server().root + "/replayed.json");
  std::stringstream text;
  text << old_manifest.rdbuf();
  replay.release.signature = Json::parse(text.str())["platforms"]["linux-x86_64"]["signature"];
  EXPECT_EQ(download(replay, config), kSignatureFailedText);

  auto other_key = *found(config_for(publish("other-key", "1.0.37", "x")));
  UpdaterConfig wrong_key = config;
  // A readable key that did not sign the release fails verification, whereas the empty key below
  // cannot be parsed and gives the other text.
  wrong_key.pubkey = testing::make_test_key().public_key_setting;
  EXPECT_EQ(download(other_key, wrong_key), kSignatureFailedText);
  UpdaterConfig no_key = config;
  no_key.pubkey.clear();
  EXPECT_EQ(download(other_key, no_key), kInvalidMinisignText);

  auto plain = other_key;
  plain.release.url = "http://127.0.0.1:" + server().port + "/vintral-other-key.tar.gz";
  EXPECT_EQ(download(plain, config), kInsecureEndpointText);
  auto downgraded = other_key;
  // The address starts with https and passes the first check. The refusal comes from the redirect,
  // hence a download error and not the insecure endpoint text.
  downgraded.release.url = url("redirect-http/vintral-other-key.tar.gz");
  EXPECT_EQ(download(downgraded, config), download_failed_text("a redirect left https"));

  auto dropped = *found(config_for(publish("dropped", "1.0.37", std::string(100'000, 'd'), "drop/")));
  // Only the fixed start of the message is compared, because the rest depends on how the
  // connection failed. The download in the failure message runs only if the check fails.
  EXPECT_TRUE(download(dropped, config).starts_with("Update download failed: ")) << download(dropped, config);

  auto oversized = *found(config_for(publish("oversized", "1.0.37", std::string(5'000, 'o'))));
  UpdaterConfig capped = config;
  // The 5000-byte file exceeds this cap of 4000 both with and without an announced length. In the
  // second case the limit has to be applied to the bytes as they arrive, and the message is the
  // same.
  capped.max_release_bytes = 4'000;
  EXPECT_EQ(download(oversized, capped), download_failed_text("the response is larger than 4000 bytes"));
  auto oversized_unannounced = oversized;
  oversized_unannounced.release.url = url("no-length/vintral-oversized.tar.gz");
  EXPECT_EQ(download(oversized_unannounced, capped), download_failed_text("the response is larger than 4000 bytes"));

  auto stalled = *found(config_for(publish("stalled", "1.0.37", std::string(10'000, 's'), "stall/")));
  UpdaterConfig impatient = config;
  // Gives up after one second of too little progress, so the stalled transfer ends quickly.
  impatient.low_speed_seconds = 1;
  EXPECT_TRUE(download(stalled, impatient).starts_with("Update download failed: ")) << download(stalled, impatient);
}

}  // namespace
}  // namespace vintral::updater
