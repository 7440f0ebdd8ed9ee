#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <freerdp/freerdp.h>
#include <freerdp/input.h>
#include <freerdp/settings.h>
#include <openssl/evp.h>
#include <winpr/synch.h>

#include "lib/command_table.h"
#include "rdp/base64_encode.h"
#include "rdp/command_channel.h"
#include "rdp/connector_settings.h"
#include "rdp/control_commands.h"
#include "rdp/dirty_region.h"
#include "rdp/frame_flow.h"
#include "rdp/frame_rects.h"
#include "rdp/input_events.h"
#include "rdp/input_mapping.h"
#include "rdp/known_certs.h"
#include "rdp/payloads.h"
#include "rdp/rdp_client.h"
#include "rdp/register_rdp_commands.h"
#include "rdp/session_registry.h"
#include "rdp/session_task.h"
#include "rdp/socket_handover.h"
#include "rdp/stack_loggers.h"
#include "rdp/stack_warm_up.h"
#include "test_support.h"

namespace vintral::rdp {
namespace {

using testing::EventRecorder;

TEST(FrameRects, ClampKeepsOnlyWhatLiesInsideThePicture) {
  struct Case {
    Rect in;
    Rect out;
  } cases[] = {
      {{0, 0, 10, 5}, {0, 0, 10, 5}},        // whole picture
      {{9, 4, 1, 1}, {9, 4, 1, 1}},          // last pixel
      {{8, 0, 5, 2}, {8, 0, 2, 2}},          // past the right edge
      {{0, 3, 4, 9}, {0, 3, 4, 2}},          // past the bottom edge
      {{-3, -2, 5, 4}, {0, 0, 2, 2}},        // above and left of the origin
      {{10, 0, 3, 3}, {}},                   // entirely to the right
      {{0, 5, 3, 3}, {}},                    // entirely below
      {{2, 2, 0, 3}, {}},                    // empty
      {{2, 2, -4, 3}, {}},                   // negative width
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clamp_rect(c.in, 10, 5), c.out) << c.in.x << "," << c.in.y << " " << c.in.width << "x" << c.in.height;
  }
}

TEST(FrameRects, NeighbouringTilesAreJoinedWithoutAddingPixels) {
  // Two rows of 64-pixel tiles as a bitmap update reports them, the last column cut by the edge.
  std::vector<Rect> tiles;
  for (int y = 0; y < 128; y += 64)
    for (int x = 0; x < 192; x += 64) tiles.push_back({x, y, 64, 64});
  EXPECT_EQ(coalesce_rects(tiles, 150, 100), (std::vector<Rect>{{0, 0, 150, 100}}));

  // Disjoint pieces stay apart; repeats and empty ones go.
  const std::vector<Rect> scattered{{0, 0, 4, 4}, {0, 0, 4, 4}, {10, 10, 2, 2}, {5, 5, 0, 9}, {12, 10, 3, 2}};
  EXPECT_EQ(coalesce_rects(scattered, 100, 100), (std::vector<Rect>{{0, 0, 4, 4}, {10, 10, 5, 2}}));
}

TEST(FrameRects, CropHonoursTheRowStride) {
  // 3x3 picture whose rows are padded to 16 bytes; each pixel holds its own coordinates (as blue
  // and green of the picture's B, G, R, unused order).
  std::vector<std::uint8_t> buffer(16 * 3, 0xEE);
  for (std::uint8_t y = 0; y < 3; ++y)
    for (std::uint8_t x = 0; x < 3; ++x) {
      std::uint8_t* p = &buffer[y * 16 + x * 4];
      p[0] = x;
      p[1] = y;
      p[2] = 7;
      p[3] = 255;
    }
  std::vector<std::uint8_t> out;
  crop_rect({buffer.data(), 3, 3, 16}, {1, 1, 2, 2}, out);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{7, 1, 1, 255, 7, 1, 2, 255, 7, 2, 1, 255, 7, 2, 2, 255}));
}

TEST(Payloads, FramePayloadKeepsKeyOrderAndStandardBase64) {
  const std::vector<std::uint8_t> rgba{0xFB, 0xFF, 0x00, 0xFF, 0x3E, 0x3F, 0x40, 0xFF};
  const Json payload = Json::parse(frame_payload_json("s-1", {3, 4, 2, 1}, rgba));
  EXPECT_EQ(payload.dump(), R"({"sessionId":"s-1","x":3,"y":4,"width":2,"height":1,"pixels":"+/8A/z4/QP8="})");
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{'a'}), "YQ==");
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{}), "");
}

TEST(Payloads, StatusGoesToTheSessionThenToThePlainName) {
  EventRecorder events;
  emit_status("abc", "error", std::string("Could not reach x:1: boom"));
  emit_status("bad id", "connecting", std::nullopt);
  const auto all = events.snapshot();
  ASSERT_EQ(all.size(), 3u);  // the invalid name loses only its own event
  EXPECT_EQ(all[0].name, "rdp-status-abc");
  EXPECT_EQ(all[0].payload.dump(), R"({"sessionId":"abc","status":"error","message":"Could not reach x:1: boom"})");
  EXPECT_EQ(all[1].name, "rdp-status");
  EXPECT_EQ(all[2].name, "rdp-status");
  EXPECT_EQ(all[2].payload.dump(), R"({"sessionId":"bad id","status":"connecting","message":null})");

  emit_resize("abc", 1024, 768);
  EXPECT_EQ(events.snapshot().back().payload.dump(), R"({"sessionId":"abc","width":1024,"height":768})");
}

std::string key_error(const Json& value) { return check_key_event(value); }
std::string mouse_error(const Json& value) { return check_mouse_event(value); }

TEST(InputDecoding, ObjectAndArrayFormsDecodeAlike) {
  const auto key = std::get<KeyEvent>(decode_key_event(Json{{"scan_code", 285}, {"down", true}, {"extended", true}, {"extra", 1}}));
  EXPECT_EQ(key.scan_code, 285);
  EXPECT_TRUE(key.down);
  EXPECT_TRUE(key.extended);
  const auto same = std::get<KeyEvent>(decode_key_event(Json::array({285, true, true})));
  EXPECT_EQ(same.scan_code, key.scan_code);

  const auto mouse = std::get<MouseEvent>(decode_mouse_event(Json::array({-5, 70000, 3, true, -2})));
  EXPECT_EQ(mouse.x, -5);
  EXPECT_EQ(mouse.y, 70000);
  EXPECT_EQ(mouse.button, 3);
  EXPECT_EQ(mouse.wheel, -2);
}

TEST(InputDecoding, FailuresNameTheFirstProblemInFieldOrder) {
  struct Case {
    Json value;
    std::string reason;
    bool mouse;
  } cases[] = {
      {Json{{"down", true}}, "missing field `scan_code`", false},
      {Json{{"scan_code", 1}, {"extended", "x"}}, "missing field `down`", false},
      {Json{{"scan_code", 1}, {"down", true}}, "missing field `extended`", false},
      {Json{{"scan_code", 65536}, {"down", true}, {"extended", false}}, "invalid value: integer `65536`, expected u16", false},
      {Json{{"scan_code", 1.5}, {"down", true}, {"extended", false}}, "invalid type: floating point `1.5`, expected u16", false},
      {Json{{"scan_code", 1}, {"down", 1}, {"extended", false}}, "invalid type: integer `1`, expected a boolean", false},
      {Json::array({1, true}), "invalid length 2, expected struct KeyEvent with 3 elements", false},
      {Json("key"), "invalid type: string \"key\", expected struct KeyEvent with 3 elements", false},
      {Json{{"y", 1}, {"button", 0}}, "missing field `x`", true},
      {Json{{"x", 1}, {"y", 1}, {"button", 0}, {"down", false}}, "missing field `wheel`", true},
      {Json::array({1, 2, 256, false, 0}), "invalid value: integer `256`, expected u8", true},
      {Json::array({2147483648LL, 2, 0, false, 0}), "invalid value: integer `2147483648`, expected i32", true},
      {Json::array({1, 2, 0, false, 40000}), "invalid value: integer `40000`, expected i16", true},
      {Json::array({1, 2, 0, false, 0, 9}), "invalid length 6, expected struct MouseEvent with 5 elements", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.mouse ? mouse_error(c.value) : key_error(c.value), c.reason) << c.value.dump();
  }
}

TEST(InputDecoding, BridgeWrapsTheReasonWithKeyAndCommand) {
  register_rdp_commands();
  const auto* definition = find_command("rdp_send_key");
  ASSERT_NE(definition, nullptr);
  auto decoded = decode_args(*definition, RequestBody{false, Json{{"id", "s"}, {"event", {{"down", true}, {"extended", false}}}}});
  ASSERT_TRUE(std::holds_alternative<std::string>(decoded));
  EXPECT_EQ(std::get<std::string>(decoded),
            "invalid args `event` for command `rdp_send_key`: missing field `scan_code`");
}

TEST(InputMapping, KeysCarryTheLowByteAndTheExtendedFlag) {
  EXPECT_EQ(map_key_event({285, true, false}),
            (std::vector<InputOp>{{InputOp::Kind::Keyboard, KBD_FLAGS_DOWN, 0x1D, 0, 0}}));
  EXPECT_EQ(map_key_event({0x4B, false, true}),
            (std::vector<InputOp>{{InputOp::Kind::Keyboard, KBD_FLAGS_RELEASE | KBD_FLAGS_EXTENDED, 0x4B, 0, 0}}));
}

TEST(InputMapping, PointerEventsMoveFirstAndClampIntoTheDesktop) {
  using K = InputOp::Kind;
  struct Case {
    MouseEvent in;
    std::vector<InputOp> out;
  } cases[] = {
      // negative coordinates clamp to the edge; beyond the desktop to its last pixel
      {{-20, -1, 0, false, 0}, {{K::Mouse, PTR_FLAGS_MOVE, 0, 0, 0}}},
      {{70000, 900, 0, false, 0}, {{K::Mouse, PTR_FLAGS_MOVE, 0, 1023, 767}}},
      // buttons 0 and 4 only move, whatever `down` says
      {{5, 6, 4, true, 0}, {{K::Mouse, PTR_FLAGS_MOVE, 0, 5, 6}}},
      {{5, 6, 0, true, 0}, {{K::Mouse, PTR_FLAGS_MOVE, 0, 5, 6}}},
      {{5, 6, 1, true, 0}, {{K::Mouse, PTR_FLAGS_MOVE, 0, 5, 6}, {K::Mouse, PTR_FLAGS_BUTTON1 | PTR_FLAGS_DOWN, 0, 5, 6}}},
      {{5, 6, 2, false, 0}, {{K::Mouse, PTR_FLAGS_MOVE, 0, 5, 6}, {K::Mouse, PTR_FLAGS_BUTTON2, 0, 5, 6}}},
      {{5, 6, 3, true, 0}, {{K::Mouse, PTR_FLAGS_MOVE, 0, 5, 6}, {K::Mouse, PTR_FLAGS_BUTTON3 | PTR_FLAGS_DOWN, 0, 5, 6}}},
      // one wheel step is 120 units; down is the nine-bit negative form
      {{1, 1, 0, false, 1}, {{K::Mouse, PTR_FLAGS_MOVE, 0, 1, 1}, {K::Mouse, PTR_FLAGS_WHEEL | 0x78, 0, 1, 1}}},
      {{1, 1, 0, false, -1},
       {{K::Mouse, PTR_FLAGS_MOVE, 0, 1, 1}, {K::Mouse, PTR_FLAGS_WHEEL | PTR_FLAGS_WHEEL_NEGATIVE | 0x88, 0, 1, 1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(map_mouse_event(c.in, 1024, 768), c.out) << c.in.x << "," << c.in.y << " b" << int(c.in.button) << " w" << c.in.wheel;
  }
}

TEST(InputMapping, LargeWheelTurnsAreSplitIntoStepsAndSaturate) {
  const auto up = map_mouse_event({0, 0, 0, false, 300}, 100, 100);
  ASSERT_EQ(up.size(), 1u + 274u);  // 32767 units: 273 full steps and one of 7
  EXPECT_EQ(up[1].flags, PTR_FLAGS_WHEEL | 120);
  EXPECT_EQ(up.back().flags, PTR_FLAGS_WHEEL | 7);
  const auto down = map_mouse_event({0, 0, 0, false, -300}, 100, 100);
  ASSERT_EQ(down.size(), 1u + 274u);  // -32768 units: 273 full steps and one of 8
  EXPECT_EQ(down.back().flags, PTR_FLAGS_WHEEL | PTR_FLAGS_WHEEL_NEGATIVE | ((0x200 - 8) & 0xFF));
}

TEST(ConnectorSettings, ReadBackFromTheStack) {
  for (const bool effects : {false, true}) {
    RdpConnectSettings config;
    build_connector_config(config, "alice", "secret", std::nullopt, 1280, 720, 16, true, effects, true);
    freerdp* instance = freerdp_new();
    ASSERT_TRUE(freerdp_context_new(instance));
    rdpSettings* s = instance->context->settings;
    ASSERT_TRUE(apply_connector_settings(config, 42, s));

    EXPECT_STREQ(freerdp_settings_get_string(s, FreeRDP_ServerHostname), "|42");
    EXPECT_EQ(freerdp_settings_get_uint32(s, FreeRDP_DesktopWidth), 1280u);
    EXPECT_EQ(freerdp_settings_get_uint32(s, FreeRDP_DesktopHeight), 720u);
    EXPECT_EQ(freerdp_settings_get_uint32(s, FreeRDP_ColorDepth), 16u);
    EXPECT_TRUE(freerdp_settings_get_bool(s, FreeRDP_TlsSecurity));
    EXPECT_TRUE(freerdp_settings_get_bool(s, FreeRDP_NlaSecurity));
    EXPECT_FALSE(freerdp_settings_get_bool(s, FreeRDP_RdpSecurity));
    EXPECT_STREQ(freerdp_settings_get_string(s, FreeRDP_ClientHostname), "Vintral");
    EXPECT_STREQ(freerdp_settings_get_string(s, FreeRDP_ClientDir), "C:\\Windows\\System32\\mstscax.dll");
    EXPECT_EQ(freerdp_settings_get_uint32(s, FreeRDP_KeyboardType), 4u);
    EXPECT_EQ(freerdp_settings_get_uint32(s, FreeRDP_KeyboardSubType), 0u);
    EXPECT_EQ(freerdp_settings_get_uint32(s, FreeRDP_KeyboardFunctionKey), 12u);
    EXPECT_EQ(freerdp_settings_get_uint32(s, FreeRDP_ClientBuild), 0u);
    EXPECT_EQ(freerdp_settings_get_uint32(s, FreeRDP_PerformanceFlags), effects ? 0x180u : 0x2Fu);
    EXPECT_TRUE(freerdp_settings_get_bool(s, FreeRDP_AudioPlayback));
    EXPECT_TRUE(freerdp_settings_get_bool(s, FreeRDP_AutoLogonEnabled));
    EXPECT_FALSE(freerdp_settings_get_bool(s, FreeRDP_AutoReconnectionEnabled));
    EXPECT_EQ(freerdp_settings_get_uint32(s, FreeRDP_RedirectionPreferType), 0x7u);
    EXPECT_FALSE(freerdp_settings_get_bool(s, FreeRDP_RemoteFxCodec));
    EXPECT_FALSE(freerdp_settings_get_bool(s, FreeRDP_NSCodec));
    EXPECT_FALSE(freerdp_settings_get_bool(s, FreeRDP_SupportGraphicsPipeline));
    EXPECT_FALSE(freerdp_settings_get_bool(s, FreeRDP_SupportDynamicChannels));
    EXPECT_TRUE(freerdp_settings_get_bool(s, FreeRDP_ExternalCertificateManagement));
    // Credentials stay out of the settings until authentication asks for them.
    EXPECT_EQ(freerdp_settings_get_string(s, FreeRDP_Username), nullptr);
    EXPECT_EQ(freerdp_settings_get_string(s, FreeRDP_Password), nullptr);
    freerdp_context_free(instance);
    freerdp_free(instance);
  }
}

TEST(Base64, MatchesTheReferenceEncoderAtEveryLengthAndSplit) {
  // Lengths around the vector step (24 bytes, reading 28) and the group of three; bytes that
  // hit every character of the alphabet.
  std::vector<std::uint8_t> bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 167 + 13);
  for (std::size_t size = 0; size <= bytes.size(); ++size) {
    std::string expected(4 * ((size + 2) / 3) + 1, '\0');
    expected.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()), bytes.data(), static_cast<int>(size))));
    ASSERT_EQ(base64_encode(std::span(bytes.data(), size)), expected) << size;
    // The same text when the bytes come in pieces of any length, as rows of a picture do.
    for (std::size_t piece : {1u, 2u, 7u, 29u}) {
      std::string streamed(base64_encoded_size(size), '\0');
      Base64Stream stream;
      std::size_t at = 0;
      for (std::size_t off = 0; off < size; off += piece) {
        at += base64_encode_more(stream, bytes.data() + off, std::min(piece, size - off), streamed.data() + at);
      }
      at += base64_encode_end(stream, streamed.data() + at);
      ASSERT_EQ(at, streamed.size()) << size << "/" << piece;
      ASSERT_EQ(streamed, expected) << size << "/" << piece;
    }
  }
}

TEST(Payloads, PicturePixelsReachThePageAsOpaqueRgba) {
  // Two pixels of the picture's order (B, G, R, unused), one with an odd unused byte.
  const std::vector<std::uint8_t> picture_bytes = {0x10, 0x20, 0x30, 0x00, 0xC0, 0xB0, 0xA0, 0x7F};
  const PictureView picture{picture_bytes.data(), 2, 1, 8};
  const Json payload = Json::parse(frame_payload_json("s", picture, {0, 0, 2, 1}));
  EXPECT_EQ(payload["pixels"], base64_encode(std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0xFF, 0xA0, 0xB0, 0xC0, 0xFF}));
  std::vector<std::uint8_t> cropped;
  crop_rect(picture, {1, 0, 1, 1}, cropped);
  EXPECT_EQ(cropped, (std::vector<std::uint8_t>{0xA0, 0xB0, 0xC0, 0xFF}));
}

TEST(Payloads, FrameIsEncodedStraightFromThePictureRows) {
  // A 5x3 picture with padded rows; the frame of its middle 3x2 equals the frame of the cropped bytes.
  std::vector<std::uint8_t> buffer(24 * 3);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 31);
  const PictureView picture{buffer.data(), 5, 3, 24};
  const Rect rect{1, 1, 3, 2};
  std::vector<std::uint8_t> cropped;
  crop_rect(picture, rect, cropped);
  EXPECT_EQ(frame_payload_json("s", picture, rect), frame_payload_json("s", rect, cropped));
}

TEST(DirtyRegion, StaysShortAndCoversEverythingAdded) {
  struct Case {
    const char* name;
    std::vector<Rect> added;
    std::vector<Rect> held;
  } cases[] = {
      {"one", {{1, 2, 3, 4}}, {{1, 2, 3, 4}}},
      {"repeat and inside", {{0, 0, 10, 10}, {0, 0, 10, 10}, {2, 2, 3, 3}}, {{0, 0, 10, 10}}},
      {"newcomer covers the old", {{2, 2, 3, 3}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
      {"row of tiles joins", {{0, 0, 4, 4}, {4, 0, 4, 4}, {8, 0, 4, 4}}, {{0, 0, 12, 4}}},
      {"joined rows then stack", {{0, 0, 4, 4}, {4, 0, 4, 4}, {0, 4, 4, 4}, {4, 4, 4, 4}}, {{0, 0, 8, 8}}},
      {"apart stay apart", {{0, 0, 2, 2}, {10, 10, 2, 2}}, {{0, 0, 2, 2}, {10, 10, 2, 2}}},
      {"empty ignored", {{3, 3, 0, 5}}, {}},
  };
  for (const auto& c : cases) {
    DirtyRegion region;
    for (const Rect& r : c.added) region.add(r);
    EXPECT_EQ(region.rects(), c.held) << c.name;
  }

  // Scattered changes past the limit fold into their bounding box.
  DirtyRegion region;
  for (int i = 0; i <= static_cast<int>(DirtyRegion::kMaxRects); ++i) region.add({i * 10, i * 5, 2, 2});
  const int last = static_cast<int>(DirtyRegion::kMaxRects);
  EXPECT_EQ(region.rects(), (std::vector<Rect>{{0, 0, last * 10 + 2, last * 5 + 2}}));
  EXPECT_EQ(region.take().size(), 1u);
  EXPECT_TRUE(region.empty());
}

TEST(HandedOverSocket, HighNumbersNotGivenAgainWhileTheirClientLives) {
  auto pair_end = [] {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ::close(ends[1]);
    return ends[0];
  };
  const int before = reserved_handover_numbers();
  const int low = pair_end();
  auto first = HandedOverSocket::take(low);
  ASSERT_TRUE(first.has_value());
  EXPECT_GT(first->number(), 512);
  EXPECT_EQ(::fcntl(low, F_GETFD), -1) << "the original number is given up";
  {
    // The stack closes its number; while the client lives no other connect is given it.
    ::close(first->number());
    auto second = HandedOverSocket::take(pair_end());
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second->number(), first->number());
    EXPECT_EQ(reserved_handover_numbers(), before + 2);
    second->close_unused();
  }
  EXPECT_EQ(reserved_handover_numbers(), before + 1);
  first.reset();
  EXPECT_EQ(reserved_handover_numbers(), before);
}

// A page that takes frames only when the test says so, and listens only when the test says so.
struct SlowPage {
  std::mutex lock;
  std::vector<std::pair<std::string, Json>> frames;
  std::vector<EventTaken> unanswered;
  bool listening = true;

  SlowPage() {
    set_event_sink(TrackedEventSink([this](std::string name, std::string payload, EventTaken taken) {
      std::lock_guard guard(lock);
      frames.emplace_back(std::move(name), Json::parse(payload));
      unanswered.push_back(std::move(taken));
    }));
    set_listener_probe([this](std::string_view) {
      std::lock_guard guard(lock);
      return listening;
    });
  }
  ~SlowPage() {
    set_event_sink(nullptr);
    set_listener_probe(nullptr);
  }
  void answer_all(bool delivered) {
    std::vector<EventTaken> due;
    {
      std::lock_guard guard(lock);
      due.swap(unanswered);
    }
    for (auto& taken : due) taken(delivered);
  }
  std::size_t count() {
    std::lock_guard guard(lock);
    return frames.size();
  }
  Json last() {
    std::lock_guard guard(lock);
    return frames.back().second;
  }
};

TEST(FrameFlow, OneFrameInFlightThenTheChangesSinceCroppedFromTheLivePicture) {
  SlowPage page;
  std::vector<std::uint8_t> pixels(32 * 8 * 4, 0);
  const PictureView picture{pixels.data(), 32, 8, 32 * 4};
  FrameFlow flow("ff");

  flow.changed({0, 0, 4, 4});
  flow.pump(picture);
  ASSERT_EQ(page.count(), 1u);
  EXPECT_EQ(page.frames[0].first, "rdp-frame-ff");

  // While the page draws, changes only collect: more scattered ones than the list holds fold
  // into their bounding box.
  for (int i = 0; i <= static_cast<int>(DirtyRegion::kMaxRects); ++i) {
    flow.changed({3 * i, i % 8, 1, 1});
    flow.pump(picture);
  }
  EXPECT_EQ(page.count(), 1u);
  EXPECT_EQ(WaitForSingleObject(flow.wake_event(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // The page takes the frame: the session is woken and sends what changed, as it is now (the
  // picture's pixels are B, G, R, unused; the page's are R, G, B, A).
  pixels[24 * 4] = 0xAB;
  page.answer_all(true);
  EXPECT_EQ(WaitForSingleObject(flow.wake_event(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  flow.pump(picture);
  ASSERT_EQ(page.count(), 2u);
  const Json second = page.last();
  const int last = static_cast<int>(DirtyRegion::kMaxRects);
  EXPECT_EQ(second["x"], 0);
  EXPECT_EQ(second["y"], 0);
  EXPECT_EQ(second["width"], 3 * last + 1);
  EXPECT_EQ(second["height"], 8);
  std::vector<std::uint8_t> row0;
  for (int x = 0; x < 3 * last + 1; ++x) row0.insert(row0.end(), {0, 0, 0, 0xFF});
  row0[24 * 4 + 2] = 0xAB;
  const std::string text = second["pixels"].get<std::string>();
  EXPECT_EQ(text.substr(0, base64_encoded_size(row0.size()) - 4), base64_encode(row0).substr(0, base64_encoded_size(row0.size()) - 4))
      << "the change made after the first frame is in it";
}

TEST(FrameFlow, NothingIsEncodedWhileNobodyListensAndADroppedFrameIsSentAgainWhole) {
  SlowPage page;
  std::vector<std::uint8_t> pixels(8 * 8 * 4, 7);
  const PictureView picture{pixels.data(), 8, 8, 8 * 4};
  FrameFlow flow("quiet");
  page.listening = false;
  flow.changed({1, 1, 2, 2});
  flow.pump(picture);
  EXPECT_EQ(page.count(), 0u);
  EXPECT_TRUE(flow.waiting_for_listener());

  page.listening = true;
  flow.pump(picture);  // the session's next look
  ASSERT_EQ(page.count(), 1u);
  EXPECT_EQ(page.last()["width"], 2);

  // The page went away before drawing it: the next look after that offers the whole picture.
  page.answer_all(false);
  flow.pump(picture);
  EXPECT_EQ(page.count(), 1u);
  EXPECT_TRUE(flow.waiting_for_listener());
  flow.pump(picture);
  ASSERT_EQ(page.count(), 2u);
  EXPECT_EQ(page.last()["width"], 8);
  EXPECT_EQ(page.last()["height"], 8);
}

TEST(FrameFlow, LargeChangesGoOutAsBandsOfOneFrame) {
  SlowPage page;
  std::vector<std::uint8_t> pixels(10 * 12 * 4, 1);
  const PictureView picture{pixels.data(), 10, 12, 10 * 4};
  FrameFlow flow("bands", 40);  // at most 40 pixels a band
  auto sent = [&](std::size_t from) {
    Json out = Json::array();
    for (std::size_t i = from; i < page.count(); ++i) {
      const Json& f = page.frames[i].second;
      out.push_back(Json::array({f["x"], f["y"], f["width"], f["height"]}));
    }
    return out;
  };
  flow.changed_all(picture);
  flow.pump(picture);
  EXPECT_EQ(sent(0), Json::parse("[[0,0,10,4],[0,4,10,4],[0,8,10,4]]"));

  // Until the page has taken every band, changes only collect.
  flow.changed({1, 1, 3, 9});
  auto answer_first = [&](std::size_t n) {
    std::vector<EventTaken> due;
    {
      std::lock_guard guard(page.lock);
      due.assign(std::make_move_iterator(page.unanswered.begin()), std::make_move_iterator(page.unanswered.begin() + n));
      page.unanswered.erase(page.unanswered.begin(), page.unanswered.begin() + n);
    }
    for (auto& taken : due) taken(true);
  };
  answer_first(2);
  flow.pump(picture);
  EXPECT_EQ(page.count(), 3u);
  answer_first(1);
  flow.pump(picture);
  // A narrow area makes taller bands: 13 rows of 3 pixels fit in one.
  EXPECT_EQ(sent(3), Json::parse("[[1,1,3,9]]"));
}

SessionPtr make_handle(const std::string& id, std::shared_ptr<CommandChannel> channel) {
  auto handle = std::make_shared<RdpSessionHandle>();
  handle->id = id;
  handle->serial = next_session_serial();
  handle->stop = std::make_shared<std::atomic<bool>>(false);
  handle->commands = std::make_shared<CommandSender>(std::move(channel));
  return handle;
}

TEST(Registry, ReplaceRemoveOnlyOwnAndStoppedSessions) {
  auto first_channel = std::make_shared<CommandChannel>();
  auto first = make_handle("reg", first_channel);
  const auto first_serial = first->serial;
  insert_session("reg", first);
  first.reset();

  // A newer session under the same id replaces the old one, whose channel then closes.
  auto second_channel = std::make_shared<CommandChannel>();
  auto second = make_handle("reg", second_channel);
  insert_session("reg", second);
  SessionCommand command;
  EXPECT_EQ(first_channel->receive(command), CommandChannel::Next::Closed);

  // The old session's end leaves the new entry alone.
  EXPECT_EQ(remove_session_if_own("reg", first_serial), nullptr);
  EXPECT_EQ(get_session("reg"), second);

  // A session whose thread has gone refuses input.
  second_channel->close_receiving();
  EXPECT_EQ(send_session_command("reg", KeyEvent{30, true, false}).value, "Session task has stopped");
  EXPECT_EQ(send_session_command("nobody", KeyEvent{30, true, false}).value, "No active session: nobody");

  EXPECT_EQ(remove_session_if_own("reg", second->serial), second);
  EXPECT_EQ(remove_session("reg"), nullptr);
  EXPECT_FALSE(is_connected("reg"));
}

TEST(CommandChannel, WaitingPointerMovesMergeButClicksKeepTheirPlace) {
  CommandChannel channel;
  for (int i = 0; i < 1000; ++i) channel.send(MouseEvent{i, i, 0, false, 0});
  channel.send(MouseEvent{5, 5, 1, true, 0});
  channel.send(MouseEvent{6, 6, 0, false, 0});
  channel.send(MouseEvent{7, 7, 0, false, 0});
  std::vector<MouseEvent> got;
  SessionCommand command;
  while (channel.receive(command) == CommandChannel::Next::Command) got.push_back(std::get<MouseEvent>(command));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].x, 999);
  EXPECT_EQ(got[1].button, 1);
  EXPECT_EQ(got[2].x, 7);
}

TEST(KnownCerts, RecordedOnlyWhenToldAndAChangeIsRefused) {
  const auto dir = std::filesystem::temp_directory_path() / ("vintral-known-certs-" + std::to_string(::getpid()));
  const std::string path = (dir / "sub" / "pins").string();
  std::filesystem::remove_all(dir);
  // Looking up records nothing; recording is a separate step taken after a connect succeeded.
  EXPECT_EQ(check_certificate(path, "Host.Example", 3389, "aa:bb").kind, CertVerdict::Kind::Unknown);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(record_certificate(path, "Host.Example", 3389, "aa:bb"), "");
  EXPECT_EQ(check_certificate(path, "host.example", 3389, "aa:bb").kind, CertVerdict::Kind::Known);
  EXPECT_EQ(record_certificate(path, "host.example", 3390, "cc:dd"), "");
  const auto changed = check_certificate(path, "host.example", 3389, "ee:ff");
  EXPECT_EQ(changed.kind, CertVerdict::Kind::Changed);
  EXPECT_EQ(changed.detail, "aa:bb");
  // A connect beside this one recorded first: its entry stays.
  EXPECT_EQ(record_certificate(path, "host.example", 3389, "ee:ff"), "");
  EXPECT_EQ(record_certificate(path, "::1", 3389, "aa:bb"), "");
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "host.example:3389 aa:bb\nhost.example:3390 cc:dd\n[::1]:3389 aa:bb\n");
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::group_read, std::filesystem::perms::none);
  std::filesystem::remove_all(dir);

  ::setenv("VINTRAL_RDP_KNOWN_CERTS", "/tmp/elsewhere", 1);
  EXPECT_EQ(known_certs_path(), "/tmp/elsewhere");
  ::unsetenv("VINTRAL_RDP_KNOWN_CERTS");
  ::setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(known_certs_path(), "/data/com.dunmarrow.vintral/rdp-known-certs");
}

}  // namespace
TEST(StackLoggers, NamesAreWholeTextsWithTheStacksPrefixes) {
  using namespace std::string_view_literals;
  const auto bytes =
      "\0com.freerdp.core.nla\0com.winpr.sspi\0com.freerdp.core.nla\0"  // a repeat is kept once
      "xcom.freerdp.crypto\0"                                           // inside a longer text: still the name
      "com.freerdp.\0com.winpr.\0com.freerdp.core.\0"                    // bare prefix, trailing dot
      "com.freerdp.core %s\0com.winpr.utils"                            // followed by other text; at the very end
      ""sv;
  EXPECT_EQ(logger_names_in(bytes),
            (std::vector<std::string>{"com.freerdp.core.nla", "com.freerdp.crypto", "com.winpr.sspi", "com.winpr.utils"}));
  EXPECT_TRUE(logger_names_in("").empty());
}

// A session that ends while the stack runs the server's deactivation-reactivation sequence ends in
// the reactivation: a stall without an error of the stack's own, or the stack's failure.
TEST(SessionEnd, EndsDuringAReactivationAreNamedAsSuch) {
  struct Case {
    bool reactivating;
    UINT32 error;
    std::string text;  // the exit message starts with this
  } cases[] = {
      {true, FREERDP_ERROR_SUCCESS, "Reactivation sequence ended before finalizing"},
      {true, FREERDP_ERROR_CONNECT_TRANSPORT_FAILED, "Reactivation failed: [ERRCONNECT_CONNECT_TRANSPORT_FAILED]"},
      {false, FREERDP_ERROR_SUCCESS, "Connection lost: the server closed the connection"},
      {false, FREERDP_ERROR_CONNECT_TRANSPORT_FAILED, "Connection lost: [ERRCONNECT_CONNECT_TRANSPORT_FAILED]"},
  };
  for (const Case& c : cases) {
    auto client = RdpClient::create("ending", "127.0.0.1", 3389);
    ASSERT_NE(client, nullptr);
    client->state().reactivating = c.reactivating;
    if (c.error != FREERDP_ERROR_SUCCESS) freerdp_set_last_error(client->instance()->context, c.error);
    const std::string message = describe_session_end(*client);
    EXPECT_EQ(message.substr(0, c.text.size()), c.text) << message;
  }
}

// The warm-up's connection goes through the stack's TLS steps against its own peer and ends; it
// leaves no descriptor and no reserved socket number behind (each test runs in a fresh process).
TEST(StackWarmUp, EndsOnItsOwnAndLeavesNothingOpen) {
  const auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  const auto before = open_descriptors();
  start_stack_warm_up();
  ASSERT_TRUE(wait_for_stack_warm_up(std::chrono::seconds(20)));
  start_stack_warm_up();  // once per process: nothing more to wait for
  EXPECT_TRUE(wait_for_stack_warm_up(std::chrono::milliseconds(0)));
  EXPECT_EQ(reserved_handover_numbers(), 0);
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace vintral::rdp
