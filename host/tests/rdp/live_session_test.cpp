// Sessions against real FreeRDP shadow servers on loopback (see fixtures/rdp-shadow.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>

#include "process.h"
#include "rdp/register_rdp_commands.h"
#include "rdp/rdp_log.h"
#include "rdp/session_task.h"
#include "test_support.h"

namespace vintral::rdp::testing {
namespace {

using namespace std::chrono_literals;

// Settings of the running fixture, read once per suite. Reading a missing key with [] inserts an
// empty string, so presence has to be tested with count, as SetUp does.
std::map<std::string, std::string> g_peer;

// Runs every test against the fixture's servers. The suite setup loads g_peer and registers the
// commands once; each test then gets its own directory and its own file of pinned certificates.
// Tests act through call() with command names and watch the results through an EventRecorder,
// which has to exist before the connect if the first statuses are to be seen.
class LiveSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The fixture's state file; a run by hand may point elsewhere.
    const char* state = std::getenv("VINTRAL_RDP_SHADOW_STATE");
    g_peer = read_state_file(state != nullptr ? state : RDP_SHADOW_STATE_FILE);
    register_rdp_commands();
  }

  void SetUp() override {
    if (g_peer.count("NLA_PORT") == 0) {
      // Under CI a missing fixture fails the test, so the suite can't drop out unnoticed;
      // elsewhere it is skipped. Either way SetUp returns here and the test body doesn't run, but
      // TearDown still does, with dir_ empty.
      if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") FAIL() << "RDP shadow fixture is not running";
      GTEST_SKIP() << "RDP shadow fixture is not running";
    }
    // Process id and test name together keep tests that run at the same time out of each other's
    // directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("vintral-rdp-test-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // Only the path is set, no file is made: each test starts with nothing pinned unless it writes
    // a pin itself.
    known_certs_ = (dir_ / "known-certs").string();
    ::setenv("VINTRAL_RDP_KNOWN_CERTS", known_certs_.c_str(), 1);
  }

  void TearDown() override {
    // Every session this test opened has ended and let go of its connection.
    for (auto& id : open_ids_) call("rdp_disconnect", {{"id", id}});
    // Waits up to 100 x 50 ms, five seconds, because a session's thread ends some time after the
    // disconnect command has answered. The directory is removed only after that.
    for (int i = 0; i < 100 && running_session_threads() > 0; ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(running_session_threads(), 0);
    // With an error code remove_all reports a failure instead of throwing, so leftover files don't
    // fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static Json connect_args(const std::string& id, int port, const std::string& password) {
    return Json{{"id", id},          {"host", g_peer["HOST"]}, {"port", port},         {"username", g_peer["USER"]},
                {"password", password}, {"domain", nullptr},   {"width", 800},         {"height", 600},
                {"colorDepth", 32},  {"lossy", false},         {"visualEffects", false}, {"audio", false}};
  }
  // Arguments that should succeed. The failure tests start from these and change a single field,
  // so the error can be traced to that field.
  static Json nla_args(const std::string& id) { return connect_args(id, std::stoi(g_peer["NLA_PORT"]), g_peer["PASSWORD"]); }

  // Statuses are emitted under the plain name "rdp-status" as well; asking for the name with the
  // id counts each one once and leaves other sessions out.
  static std::vector<std::string> statuses(EventRecorder& events, const std::string& id) {
    std::vector<std::string> out;
    for (auto& e : events.named("rdp-status-" + id)) out.push_back(e.payload["status"].get<std::string>());
    return out;
  }

  // One "disconnected" comes from the command and another from the end of the session, so two mean
  // that the session is really over. It works on the list that wait_for passes to its predicate.
  static bool disconnected_twice(const std::vector<RecordedEvent>& all, const std::string& id) {
    int n = 0;
    for (auto& e : EventRecorder::only(all, "rdp-status-" + id)) n += e.payload["status"] == "disconnected";
    return n >= 2;
  }

  std::filesystem::path dir_;
  std::string known_certs_;
  // Ids that TearDown disconnects for a test that may stop at a failed ASSERT before its own
  // disconnect. The answer is ignored there, since the id may already be gone.
  std::vector<std::string> open_ids_;
};

// EVP_DecodeBlock writes three bytes for every four characters and counts padding as zero bytes,
// so one byte is taken off for each trailing '='. For "TQ==" it returns 3, and the result is 1
// byte long.
std::vector<std::uint8_t> decode_base64(const std::string& text) {
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  std::size_t size = n < 0 ? 0 : static_cast<std::size_t>(n);
  if (!text.empty() && text.back() == '=') --size;
  if (text.size() > 1 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return out;
}

// "#3366cc" as RGBA bytes.
std::array<std::uint8_t, 4> root_colour() {
  // Skips the '#' and reads two hex digits per channel: "#3366cc" gives 51, 102, 204. The state
  // has no alpha, so 255 is added to match opaque pixels.
  const std::string hex = g_peer["ROOT_COLOUR"].substr(1);
  return {static_cast<std::uint8_t>(std::stoi(hex.substr(0, 2), nullptr, 16)),
          static_cast<std::uint8_t>(std::stoi(hex.substr(2, 2), nullptr, 16)),
          static_cast<std::uint8_t>(std::stoi(hex.substr(4, 2), nullptr, 16)), 255};
}

// Sets DISPLAY for this one command only, and folds its error output into the returned text so
// that a failed assertion can show it.
std::string x11(const std::string& command) { return run_output("DISPLAY=" + g_peer["DISPLAY"] + " " + command + " 2>&1"); }

// Binds to port 0 so the kernel picks a free port, reads the number back and closes the socket.
// Nothing listens there afterwards, so a connect is refused. The number isn't reserved, so callers
// should use it soon.
int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  socklen_t len = sizeof(addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// A loopback port that accepts connections (the kernel completes them) and never answers.
struct SilentListener {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;

  // The port stays 0 unless every step succeeds, and listening() tests just that. There is no
  // accept(): a client's TCP connect completes from the backlog, but it never receives a byte.
  SilentListener() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && ::listen(fd, 8) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      port = ntohs(addr.sin_port);
    }
  }
  ~SilentListener() {
    if (fd >= 0) ::close(fd);
  }
  // The object owns the descriptor; a copy would close the same number a second time.
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  bool listening() const { return port != 0; }
};

TEST_F(LiveSession, ConnectAnnouncesServerSizeThenStreamsTheDesktop) {
  EventRecorder events;
  const std::string id = "live-main";
  const Answer answer = call("rdp_connect", nla_args(id));
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_TRUE(answer.value.is_null());

  // connecting -> resize with the server's size (not the 800x600 asked for) -> connected.
  std::vector<std::string> order;
  for (auto& e : events.snapshot()) {
    if (e.name == "rdp-status-" + id) order.push_back(e.payload["status"].get<std::string>());
    // Counts a resize only while "connecting" is the sole entry, so one that came after
    // "connected" would be missing from the order and fail the comparison.
    if (e.name == "rdp-resize-" + id && order.size() == 1) {
      order.push_back("resize");
      const std::string size = g_peer["SIZE"];
      // SIZE is split at the 'x', so 1024x768 would give 1024 and 768. Comparing the dumps checks
      // the order of the keys as well as their values.
      EXPECT_EQ(e.payload.dump(), Json({{"sessionId", id},
                                        {"width", std::stoi(size.substr(0, size.find('x')))},
                                        {"height", std::stoi(size.substr(size.find('x') + 1))}})
                                      .dump());
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"connecting", "resize", "connected"}));
  // The plain name carries "connecting" and "connected"; the resize is not a status.
  EXPECT_EQ(events.named("rdp-status").size(), 2u);
  EXPECT_EQ(call("rdp_is_connected", {{"id", id}}).value, true);

  // The first frames carry the root colour, fully opaque.
  ASSERT_TRUE(events.wait_for([&](auto& all) {
    for (auto& e : all) if (e.name == "rdp-frame-" + id) return true;
    return false;
  }));
  const auto frame = events.named("rdp-frame-" + id).front().payload;
  const auto pixels = decode_base64(frame["pixels"].get<std::string>());
  // Four bytes per pixel with no padding between rows, so the size follows from width and height
  // alone.
  ASSERT_EQ(pixels.size(), frame["width"].get<std::size_t>() * frame["height"].get<std::size_t>() * 4);
  const auto colour = root_colour();
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4), std::vector<std::uint8_t>(colour.begin(), colour.end()));

  // The certificate was pinned on first use.
  std::ifstream pins(known_certs_);
  std::string line;
  ASSERT_TRUE(std::getline(pins, line));
  // rfind with position 0 only matches at the start, which makes it a prefix test; the tests below
  // use it the same way.
  EXPECT_EQ(line.rfind(g_peer["HOST"] + ":" + g_peer["NLA_PORT"] + " ", 0), 0u) << line;

  // A redraw gives the size, then the whole picture: full-width bands after the size that together
  // cover every row.
  std::this_thread::sleep_for(300ms);
  // Later checks begin at this index, so the resize and frames sent on connecting can't pass for
  // the answer to the redraw.
  const std::size_t before = events.snapshot().size();
  ASSERT_TRUE(call("rdp_request_redraw", {{"id", id}}).ok);
  // Marks the rows covered by full-width frames. Frames before the first resize are ignored, as
  // the height isn't known yet; a band with y 64 and height 64 marks rows 64 to 127. The bound on
  // rows.size() keeps a band that reaches past the picture from writing outside the vector.
  auto covered_rows = [&](const std::vector<RecordedEvent>& all, Json& resize) {
    std::vector<bool> rows;
    for (std::size_t i = before; i < all.size(); ++i) {
      if (all[i].name == "rdp-resize-" + id && resize.is_null()) {
        resize = all[i].payload;
        rows.assign(resize["height"].get<std::size_t>(), false);
      } else if (all[i].name == "rdp-frame-" + id && !resize.is_null() &&
                 all[i].payload["x"] == 0 && all[i].payload["width"] == resize["width"]) {
        const auto y = all[i].payload["y"].get<std::size_t>();
        for (std::size_t r = y; r < y + all[i].payload["height"].get<std::size_t>() && r < rows.size(); ++r) rows[r] = true;
      }
    }
    // Before a resize has come rows is empty and holds no false entry, so without the first
    // condition nothing at all would count as full coverage.
    return !rows.empty() && std::find(rows.begin(), rows.end(), false) == rows.end();
  };
  ASSERT_TRUE(events.wait_for([&](auto& all) {
    // The predicate can run many times and starts again from the same index each time, so resize
    // has to start out null on each run.
    Json resize;
    return covered_rows(all, resize);
  }));

  // Disconnect: "disconnected" from the command, then from the session's end; then gone.
  ASSERT_TRUE(call("rdp_disconnect", {{"id", id}}).ok);
  ASSERT_TRUE(events.wait_for([&](auto& all) { return disconnected_twice(all, id); }));
  auto finals = events.named("rdp-status-" + id);
  // The last but one is the command's own status, which has no message; the last comes from the
  // session's end.
  EXPECT_TRUE(finals[finals.size() - 2].payload["message"].is_null());
  EXPECT_EQ(finals.back().payload["message"], "Disconnected");
  EXPECT_EQ(call("rdp_is_connected", {{"id", id}}).value, false);
  const Answer again = call("rdp_disconnect", {{"id", id}});
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.value, "No active session: " + id);

  // The same id connects again once removed.
  ASSERT_TRUE(call("rdp_connect", nla_args(id)).ok);
  ASSERT_TRUE(call("rdp_disconnect", {{"id", id}}).ok);
}

TEST_F(LiveSession, KeyAndClickReachTheXServer) {
  EventRecorder events;
  const std::string id = "live-input";
  ASSERT_TRUE(call("rdp_connect", nla_args(id)).ok);
  const std::string log = (dir_ / "xev.log").string();
  // xev must be watching before any input is sent, as it reports only what happens while it runs;
  // the pause below gives it time to start.
  Process xev({"xev", "-display", g_peer["DISPLAY"], "-root", "-event", "keyboard", "-event", "button"}, log);
  std::this_thread::sleep_for(500ms);

  // Button 0 only moves the pointer. The array form used next holds the same fields by position:
  // x, y, button, down, wheel.
  ASSERT_TRUE(call("rdp_send_mouse", {{"id", id}, {"event", {{"x", 101}, {"y", 57}, {"button", 0}, {"down", false}, {"wheel", 0}}}}).ok);
  ASSERT_TRUE(call("rdp_send_mouse", {{"id", id}, {"event", Json::array({101, 57, 1, true, 0})}}).ok);
  ASSERT_TRUE(call("rdp_send_mouse", {{"id", id}, {"event", Json::array({101, 57, 1, false, 0})}}).ok);
  ASSERT_TRUE(call("rdp_send_key", {{"id", id}, {"event", {{"scan_code", 0x1E}, {"down", true}, {"extended", false}}}}).ok);
  ASSERT_TRUE(call("rdp_send_key", {{"id", id}, {"event", {{"scan_code", 0x1E}, {"down", false}, {"extended", false}}}}).ok);

  std::string seen;
  // Polls for at most five seconds. The two releases are the last events of their kind, so once
  // both are in the log the presses are there too.
  for (int i = 0; i < 50; ++i) {
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    seen = all.str();
    if (seen.find("KeyRelease") != std::string::npos && seen.find("ButtonRelease") != std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(seen.find("ButtonPress"), std::string::npos) << seen;
  EXPECT_NE(seen.find("button 1"), std::string::npos) << seen;
  EXPECT_NE(seen.find("KeyPress"), std::string::npos) << seen;
  EXPECT_NE(seen.find("(keysym 0x61, a)"), std::string::npos) << seen;
  // Asking the X server itself shows that the position arrived unscaled, although the client had
  // asked for a desktop of 800x600.
  EXPECT_NE(x11("xdotool getmouselocation").find("x:101 y:57"), std::string::npos);

  ASSERT_TRUE(call("rdp_disconnect", {{"id", id}}).ok);
}

TEST_F(LiveSession, ButtonsWheelAndExtendedKeysReachTheXServer) {
  EventRecorder events;
  const std::string id = "live-input-kinds";
  ASSERT_TRUE(call("rdp_connect", nla_args(id)).ok);
  const std::string log = (dir_ / "xev.log").string();
  Process xev({"xev", "-display", g_peer["DISPLAY"], "-root", "-event", "keyboard", "-event", "button"}, log);
  std::this_thread::sleep_for(500ms);

  // Button numbers differ between the two sides: 2 is the right button here but 3 in X, and 3 is
  // the middle one but 2 in X. X reports wheel steps as presses of buttons 4 and 5.
  struct Case {
    const char* what;
    Json event;     // a mouse event, or a key event when it has scan_code
    std::string seen;  // what xev reports for it
  } cases[] = {
      {"right button", Json::array({40, 40, 2, true, 0}), "button 3,"},
      {"middle button", Json::array({40, 40, 3, true, 0}), "button 2,"},
      {"wheel forward", Json::array({40, 40, 0, false, 1}), "button 4,"},
      {"wheel back", Json::array({40, 40, 0, false, -1}), "button 5,"},
      {"extended right arrow", {{"scan_code", 0x4D}, {"down", true}, {"extended", true}}, "(keysym 0xff53, Right)"},
      {"extended right control", {{"scan_code", 0x1D}, {"down", true}, {"extended", true}}, "Control_R"},
  };
  for (const auto& c : cases) {
    const bool key = c.event.is_object();
    ASSERT_TRUE(call(key ? "rdp_send_key" : "rdp_send_mouse", {{"id", id}, {"event", c.event}}).ok) << c.what;
    // Builds the matching release: [40,40,2,true,0] is followed by [40,40,2,false,0]. Wheel events
    // have button 0 and nothing held down, so up equals the event and isn't sent. Without
    // releases, keys and buttons would stay down on the shared display.
    Json up = c.event;
    if (key) up["down"] = false;
    else if (c.event[2] != 0) up[3] = false;
    if (up != c.event) {
      ASSERT_TRUE(call(key ? "rdp_send_key" : "rdp_send_mouse", {{"id", id}, {"event", up}}).ok) << c.what;
    }
  }
  std::string seen;
  for (int i = 0; i < 50; ++i) {
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    seen = all.str();
    // Control_R belongs to the last case, so a release logged after it means that the earlier
    // events have been written too.
    if (seen.find("Control_R") != std::string::npos && seen.rfind("KeyRelease") > seen.find("Control_R")) break;
    std::this_thread::sleep_for(100ms);
  }
  for (const auto& c : cases) EXPECT_NE(seen.find(c.seen), std::string::npos) << c.what << "\n" << seen;
  ASSERT_TRUE(call("rdp_disconnect", {{"id", id}}).ok);
}

// Disabled: the shadow server keeps streaming the old size after the X screen shrinks and
// never runs a deactivation-reactivation, so there is nothing to observe with this peer.
TEST_F(LiveSession, DISABLED_ScreenModeChangeReactivatesAtTheNewSize) {
  EventRecorder events;
  std::vector<std::string> records;
  // The log sink can be called from a session's thread while the test reads the records, so both
  // sides take this lock.
  std::mutex records_lock;
  set_log_sink([&](LogLevel level, std::string_view target, std::string_view text) {
    if (level != LogLevel::Info || target != kLogTarget) return;
    std::lock_guard guard(records_lock);
    records.emplace_back(text);
  });
  const std::string id = "live-mode";
  open_ids_.push_back(id);
  ASSERT_TRUE(call("rdp_connect", nla_args(id)).ok);
  ASSERT_TRUE(events.wait_for([&](auto& all) {
    for (auto& e : all) if (e.name == "rdp-frame-" + id) return true;
    return false;
  }));
  const std::string original = g_peer["SIZE"];
  x11("xrandr --fb 800x600");
  // The first resize belongs to the connect, so the change of mode shows up as the second, which
  // is read at index 1 below.
  const bool resized = events.wait_for([&](auto& all) { return EventRecorder::only(all, "rdp-resize-" + id).size() >= 2; }, 15s);
  // The old size is restored before the assertion, because a failed ASSERT leaves the test and the
  // display is shared with others.
  x11("xrandr --fb " + original);
  ASSERT_TRUE(resized) << x11("xrandr");
  const auto resize = events.named("rdp-resize-" + id)[1].payload;
  EXPECT_EQ(resize["width"], 800);
  EXPECT_EQ(resize["height"], 600);
  {
    std::lock_guard guard(records_lock);
    EXPECT_NE(std::find(records.begin(), records.end(), "rdp[" + id + "]: reactivated at 800x600"), records.end());
  }
  call("rdp_disconnect", {{"id", id}});
  // The sink refers to records and records_lock, which end with this function.
  set_log_sink(nullptr);
}

TEST_F(LiveSession, ServerGoingAwayEndsTheSession) {
  // A server of this test's own, so stopping it disturbs no other test.
  const int port = closed_port();
  const std::string log = (dir_ / "shadow.log").string();
  ::setenv("DISPLAY", g_peer["DISPLAY"].c_str(), 1);
  // HOME is pointed into the test's directory before the server starts, so files it keeps there go
  // away with that directory.
  const std::string home = (dir_ / "home").string();
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  Process server({"freerdp-shadow-cli", "/bind-address:127.0.0.1", "/port:" + std::to_string(port), "/sec:nla",
                  "/sam-file:" + g_peer["WORK_DIR"] + "/sam"},
                 log);
  Answer answer;
  EventRecorder events;
  const std::string id = "live-killed";
  // The server needs a moment before it listens, so the connect is repeated up to 50 times. A
  // failed connect releases its id, which is why the same one can be used for each try.
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(100ms);
    answer = call("rdp_connect", connect_args(id, port, g_peer["PASSWORD"]));
    if (answer.ok) break;
  }
  ASSERT_TRUE(answer.ok) << answer.value;
  // SIGKILL leaves the server no chance to close the session in an orderly way, so the client sees
  // only a broken connection.
  server.stop(SIGKILL);
  ASSERT_TRUE(events.wait_for([&](auto& all) {
    auto mine = EventRecorder::only(all, "rdp-status-" + id);
    // Failed tries above may have left "error" statuses behind, so only the latest status counts.
    return !mine.empty() && mine.back().payload["status"] == "disconnected";
  }));
  const std::string message = events.named("rdp-status-" + id).back().payload["message"].get<std::string>();
  EXPECT_EQ(message.rfind("Connection lost: ", 0), 0u) << message;
  EXPECT_EQ(call("rdp_is_connected", {{"id", id}}).value, false);
  // A key event as an array holds scan code, down and extended, in that order.
  const Answer key = call("rdp_send_key", {{"id", id}, {"event", Json::array({30, true, false})}});
  EXPECT_EQ(key.value, "No active session: " + id);
}

TEST_F(LiveSession, FailedConnectsReportTheStepThatFailed) {
  EventRecorder events;
  // Nothing listens on this port, so the kernel refuses the connection at once.
  const int refused = closed_port();
  struct Case {
    std::string id;
    Json args;
    std::string prefix;
  };
  Json unknown = nla_args("fail-unknown");
  unknown["host"] = "no-such-host!";
  Json wrong = nla_args("fail-password");
  wrong["password"] = "not-the-password";
  Json tls_only = nla_args("fail-tls-only");
  tls_only["port"] = std::stoi(g_peer["TLS_PORT"]);
  Json bad_id = nla_args("bad id.with blank");
  const std::vector<Case> cases{
      {"fail-refused", connect_args("fail-refused", refused, "x"),
       "Could not reach 127.0.0.1:" + std::to_string(refused) + ": Connection refused"},
      {"fail-unknown", unknown, "Could not reach no-such-host!:" + g_peer["NLA_PORT"] + ": "},
      {"fail-password", wrong, "RDP handshake failed: "},
  };
  for (const auto& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    const Answer answer = call("rdp_connect", c.args);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(answer.ok) << c.id;
    const std::string text = answer.value.get<std::string>();
    EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << c.id << ": " << text;
    EXPECT_EQ(statuses(events, c.id), (std::vector<std::string>{"connecting", "error"})) << c.id;
    // The status event carries the same text as the command's answer, so a page can show either.
    EXPECT_EQ(events.named("rdp-status-" + c.id).back().payload["message"], text) << c.id;
    EXPECT_EQ(call("rdp_is_connected", {{"id", c.id}}).value, false);
    // Three attempts have two pauses of 400 ms between them, 800 ms in all; 780 leaves a little
    // room for timing.
    if (c.id == "fail-refused") {
      // Three attempts, 400 ms apart.
      EXPECT_GE(took, 780ms);
      EXPECT_LT(took, 3s);
    }
  }

  // A server that skips network-level authentication is connected without credentials.
  ASSERT_TRUE(call("rdp_connect", tls_only).ok);
  EXPECT_TRUE(call("rdp_disconnect", {{"id", "fail-tls-only"}}).ok);
  ASSERT_TRUE(events.wait_for([&](auto& all) {
    // Both ends must have arrived before plain_before is taken below. A late "disconnected" would
    // otherwise raise the count and look like an event of the invalid id.
    int ends = 0;  // on the plain name, which is emitted last
    for (auto& e : EventRecorder::only(all, "rdp-status")) {
      ends += e.payload["sessionId"] == "fail-tls-only" && e.payload["status"] == "disconnected";
    }
    return ends >= 2;
  }));

  const std::size_t plain_before = events.named("rdp-status").size();
  const Answer invalid = call("rdp_connect", bad_id);
  EXPECT_FALSE(invalid.ok);
  EXPECT_EQ(invalid.value, "Invalid session id: only letters, digits, '-', '/', ':' and '_' are allowed");
  EXPECT_EQ(events.named("rdp-status").size(), plain_before) << "an invalid id emits nothing";
}

TEST_F(LiveSession, WrongPasswordIsTriedOnce) {
  // The server logs each NTLM attempt it rejects; one connect makes one attempt.
  auto rejected = [] {
    std::ifstream in(g_peer["WORK_DIR"] + "/shadow-nla.log");
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.find("client authentication failure") != std::string::npos;
    return n;
  };
  // The server's log is shared with other tests, such as the one with a wrong password above, so
  // only the increase is meaningful.
  const int rejected_before = rejected();
  EventRecorder events;
  Json wrong = nla_args("fail-once");
  wrong["password"] = "still-not-it";
  const auto started = std::chrono::steady_clock::now();
  const Answer answer = call("rdp_connect", wrong);
  EXPECT_FALSE(answer.ok);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // The server may write its log after the client has had its answer, so allow up to two seconds
  // for the first entry.
  for (int i = 0; i < 20 && rejected() == rejected_before; ++i) std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(500ms);  // a second attempt would have been logged by now
  EXPECT_EQ(rejected(), rejected_before + 1);
  EXPECT_EQ(statuses(events, "fail-once"), (std::vector<std::string>{"connecting", "error"}));
  // A connect that failed pins nothing: the certificate is recorded only with a session made.
  EXPECT_FALSE(std::filesystem::exists(known_certs_));
}

TEST_F(LiveSession, ChangedCertificateIsRefusedBeforeCredentials) {
  {
    // The inner block closes the stream, so the pin is on disk before the connect reads it. Three
    // bytes can't equal a SHA-256 fingerprint, which has 32, so the certificate is sure to differ.
    std::ofstream pins(known_certs_);
    pins << g_peer["HOST"] << ":" << g_peer["NLA_PORT"] << " 00:11:22\n";
  }
  EventRecorder events;
  const Answer answer = call("rdp_connect", nla_args("cert-changed"));
  ASSERT_FALSE(answer.ok);
  const std::string text = answer.value.get<std::string>();
  const std::string where = g_peer["HOST"] + ":" + g_peer["NLA_PORT"];
  EXPECT_EQ(text.rfind("TLS upgrade failed: the certificate of " + where + " has changed (SHA-256 ", 0), 0u) << text;
  // Both fingerprints, and how to accept the new one.
  EXPECT_NE(text.find("on record 00:11:22"), std::string::npos) << text;
  EXPECT_NE(text.find("remove the line for " + where + " from " + known_certs_), std::string::npos) << text;
  // The pin stays as it was.
  std::ifstream pins(known_certs_);
  std::string line;
  // The refusal must not replace the recorded fingerprint; otherwise a second connect would accept
  // the new certificate without anyone having agreed.
  std::getline(pins, line);
  EXPECT_EQ(line, g_peer["HOST"] + ":" + g_peer["NLA_PORT"] + " 00:11:22");
}

TEST_F(LiveSession, SilentServerIsEndedByTheTimeLimitOrADisconnect) {
  const SilentListener silent_server;
  ASSERT_TRUE(silent_server.listening());
  const int port = silent_server.port;

  EventRecorder events;
  ::setenv("VINTRAL_RDP_CONNECT_TIMEOUT_MS", "1500", 1);
  const auto started = std::chrono::steady_clock::now();
  const Answer timed_out = call("rdp_connect", connect_args("silent", port, "x"));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(timed_out.ok);
  EXPECT_EQ(timed_out.value, "Connect timed out: no answer within 1500 ms");
  // The lower bound shows that the limit really ran, and not that the connect failed early for
  // another reason; 100 ms are left for timing.
  EXPECT_GE(took, 1400ms);
  EXPECT_LT(took, 5s);

  ::setenv("VINTRAL_RDP_CONNECT_TIMEOUT_MS", "20000", 1);
  // The connect blocks its caller, so the disconnect has to come from a second thread. The limit
  // is now 20 seconds, so ending after about half a second can only be due to the disconnect.
  std::thread cancel([&] {
    std::this_thread::sleep_for(500ms);
    const Answer d = call("rdp_disconnect", {{"id", "silent-cancelled"}});
    EXPECT_TRUE(d.ok) << d.value;
  });
  const Answer cancelled = call("rdp_connect", connect_args("silent-cancelled", port, "x"));
  cancel.join();
  EXPECT_EQ(cancelled.value, "Connect cancelled: the session was disconnected");
  // The command adds "disconnected" while the connect is still waiting, and the connect then
  // reports its own end as "error". No session was made, so no second "disconnected" follows.
  EXPECT_EQ(statuses(events, "silent-cancelled"), (std::vector<std::string>{"connecting", "disconnected", "error"}));
}

// Each test runs in a fresh process, so this connect to a silent server is the process's first:
// nothing of the stack has been used yet, and a healthy connect started 200 ms later still does
// not wait for it.
TEST_F(LiveSession, FirstConnectToASilentServerDoesNotHoldUpAHealthyOne) {
  const SilentListener silent_server;
  ASSERT_TRUE(silent_server.listening());
  const int port = silent_server.port;

  EventRecorder events;
  ::setenv("VINTRAL_RDP_CONNECT_TIMEOUT_MS", "30000", 1);
  // Set only after silent has been assigned, so the message below, which is built when the flag is
  // found set, reads a finished answer.
  std::atomic<bool> silent_answered = false;
  Answer silent;
  std::thread first([&] {
    silent = call("rdp_connect", connect_args("first-silent", port, "x"));
    silent_answered = true;
  });
  std::this_thread::sleep_for(200ms);
  const Answer healthy = call("rdp_connect", nla_args("after-silent"));
  EXPECT_TRUE(healthy.ok) << healthy.value;
  // The silent connect may run for 30 seconds, so an answer by now would mean that the healthy
  // connect had been held up behind it.
  EXPECT_FALSE(silent_answered) << "the healthy connect waited for the silent one: " << silent.value;
  ASSERT_TRUE(events.wait_for([](auto& all) { return !EventRecorder::only(all, "rdp-frame-after-silent").empty(); }));
  EXPECT_TRUE(call("rdp_disconnect", {{"id", "after-silent"}}).ok);
  // Ends the silent connect before the join, which would otherwise wait for the whole time limit.
  EXPECT_TRUE(call("rdp_disconnect", {{"id", "first-silent"}}).ok);
  first.join();
  EXPECT_EQ(silent.value, "Connect cancelled: the session was disconnected");
}

TEST_F(LiveSession, TlsPeerSeesTheHostAsServerNameAndNoCredentialsUnlessAuthenticationIsChosen) {
  struct Case {
    const char* mode;           // what the peer chooses in its answer
    bool other_pin;             // a different certificate is on record for the peer
    std::string answer_prefix;  // the connect's failure
    std::string first;          // the first byte the client sends after the handshake
  } cases[] = {
      // Without authentication the client goes on with the ordinary handshake, not a TSRequest.
      {"tls", false, "RDP handshake failed: ", "03"},
      // A changed certificate ends the connect before anything is sent inside TLS.
      {"nla", true, "TLS upgrade failed: the certificate of localhost:", "none"},
  };
  for (const auto& c : cases) {
    const std::string log = (dir_ / (std::string(c.mode) + "-peer.log")).string();
    Process peer({"python3", std::string(FIXTURES_DIR) + "/rdp-tls-peer.py", c.mode, dir_.string()}, log);
    auto read_log = [&] {
      std::ifstream in(log);
      std::stringstream all;
      all << in.rdbuf();
      return all.str();
    };
    std::string text;
    // Waits up to ten seconds for a complete line, since a number read before its newline could be
    // cut short.
    for (int i = 0; i < 100 && text.find('\n') == std::string::npos; ++i) {
      std::this_thread::sleep_for(100ms);
      text = read_log();
    }
    ASSERT_EQ(text.rfind("PORT ", 0), 0u) << c.mode << ": " << text;
    // Skips the five characters of "PORT ", so "PORT 40123" gives 40123.
    const int port = std::stoi(text.substr(5));
    // The pin can be written only now, because its key includes the port that the peer has just
    // chosen.
    if (c.other_pin) {
      std::ofstream pins(known_certs_);
      pins << "localhost:" << port << " 00:11:22\n";
    }
    Json args = connect_args(std::string("peer-") + c.mode, port, "x");
    args["host"] = "localhost";  // resolves to loopback; the name is what the peer must see
    const Answer answer = call("rdp_connect", args);
    ASSERT_FALSE(answer.ok) << c.mode;
    EXPECT_EQ(answer.value.get<std::string>().rfind(c.answer_prefix, 0), 0u) << c.mode << ": " << answer.value;
    for (int i = 0; i < 100 && read_log().find("sni=") == std::string::npos; ++i) std::this_thread::sleep_for(100ms);
    // 03 is the version byte that opens an ordinary RDP packet, whereas a TSRequest is a DER
    // sequence and would begin with 30. "none" means that the client closed without sending
    // anything inside TLS.
    EXPECT_NE(read_log().find("sni=localhost first=" + c.first + "\n"), std::string::npos) << c.mode << ": " << read_log();
    // The next round must not find a pin left over from this one.
    std::filesystem::remove(known_certs_);
  }
}

TEST_F(LiveSession, ProxyVariablesInTheEnvironmentAreNotFollowed) {
  // A proxy that would refuse every connection: a connect that went through it would fail.
  const std::string proxy = "http://127.0.0.1:" + std::to_string(closed_port());
  const char* names[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy"};
  for (const char* name : names) ::setenv(name, proxy.c_str(), 1);
  EventRecorder events;
  const Answer answer = call("rdp_connect", nla_args("behind-proxy"));
  // Cleared before the assertion, so that a failure can't leave the variables set for whatever
  // runs later in this process.
  for (const char* name : names) ::unsetenv(name);
  ASSERT_TRUE(answer.ok) << answer.value;
  ASSERT_TRUE(call("rdp_disconnect", {{"id", "behind-proxy"}}).ok);
}

TEST_F(LiveSession, DuplicateIdIsRefusedAndTheSessionLivesOn) {
  EventRecorder events;
  ASSERT_TRUE(call("rdp_connect", nla_args("dup")).ok);
  // The running session goes on sending frames, so the test can't expect silence; from this index
  // on it rules out only new status events.
  const std::size_t before = events.snapshot().size();
  const Answer again = call("rdp_connect", nla_args("dup"));
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.value, "Session dup is already connected");
  const auto all = events.snapshot();
  for (std::size_t i = before; i < all.size(); ++i) {
    EXPECT_NE(all[i].name, "rdp-status-dup") << "the refusal emits nothing";
    EXPECT_NE(all[i].name, "rdp-status");
  }
  EXPECT_EQ(call("rdp_is_connected", {{"id", "dup"}}).value, true);
  // Releasing a key that isn't held changes nothing on the desktop, but it is accepted only while
  // the session is alive.
  ASSERT_TRUE(call("rdp_send_key", {{"id", "dup"}, {"event", Json::array({42, false, false})}}).ok);
  ASSERT_TRUE(call("rdp_disconnect", {{"id", "dup"}}).ok);
}

TEST_F(LiveSession, FourSessionsAtOnce) {
  EventRecorder events;
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes to its own element and the vector never
  // moves its storage under them.
  std::vector<Answer> answers(4);
  for (int i = 0; i < 4; ++i) {
    // i is captured by value because the loop changes it while the threads run; answers is shared
    // by reference and read only after the joins.
    threads.emplace_back([&, i] { answers[i] = call("rdp_connect", nla_args("four-" + std::to_string(i))); });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(answers[i].ok) << i << ": " << answers[i].value;
  ASSERT_TRUE(events.wait_for([&](auto& all) {
    for (int i = 0; i < 4; ++i) {
      if (EventRecorder::only(all, "rdp-frame-four-" + std::to_string(i)).empty()) return false;
    }
    return true;
  }));
  for (int i = 0; i < 4; ++i) {
    const std::string id = "four-" + std::to_string(i);
    ASSERT_TRUE(call("rdp_send_mouse", {{"id", id}, {"event", Json::array({10 * i, 10, 0, false, 1})}}).ok);
    ASSERT_TRUE(call("rdp_disconnect", {{"id", id}}).ok);
  }
  for (int i = 0; i < 4; ++i) {
    const std::string id = "four-" + std::to_string(i);
    ASSERT_TRUE(events.wait_for([&](auto& all) { return disconnected_twice(all, id); })) << id;
    // The command's own "disconnected" (no message) always comes before the session's end.
    std::vector<Json> messages;
    for (auto& e : events.named("rdp-status-" + id)) {
      if (e.payload["status"] == "disconnected") messages.push_back(e.payload["message"]);
    }
    // Comparing the whole list checks the order and also that there are exactly two ends for each
    // session.
    EXPECT_EQ(messages, (std::vector<Json>{nullptr, "Disconnected"})) << id;
  }
}

}  // namespace
}  // namespace vintral::rdp::testing
