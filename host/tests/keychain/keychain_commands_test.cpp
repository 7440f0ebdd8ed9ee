/*
 * Tests the keychain commands against an in-memory store, so that limits, encoding and error texts
 * can be checked exactly. Requests go through the dispatcher as JSON and come back as an Answer,
 * while the tests look at the store directly to see what was written and how often it was reached.
 * The fixture binds the commands to its own store before each test and unbinds them afterwards.
 * Only the last test skips the dispatcher and calls save_secret itself, since it has to inspect
 * the caller's string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_call.h"
#include "lib/keychain/keychain_commands.h"
#include "memory_store.h"

namespace vintral::keychain {
namespace {

using vintral::testing::Answer;
using vintral::testing::call;

const std::string kGrinning = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 code units

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The limit appears in the text as the number given, although the cases below show it counting
// bytes for "user" and for the encoded password.
std::string too_long(const std::string& attribute, int limit) {
  return "Attribute '" + attribute + "' is longer than platform limit of " + std::to_string(limit) + " chars";
}

class KeychainCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { bind_keychain_commands(store); }
  // The commands work on this fixture's store itself, so they must be unbound before the store is
  // destroyed with the fixture.
  void TearDown() override { unbind_all_commands(); }

  Answer save(const std::string& service, const std::string& key, const std::string& value) {
    return call("keychain_save", Json{{"service", service}, {"key", key}, {"value", value}});
  }
  Answer load(const std::string& service, const std::string& key) {
    return call("keychain_load", Json{{"service", service}, {"key", key}});
  }
  Answer remove(const std::string& service, const std::string& key) {
    return call("keychain_delete", Json{{"service", service}, {"key", key}});
  }

  testing::MemoryStore store;
};

// Walks each limit from both sides, at the last accepted size and one step beyond. A refused save
// must not reach the store at all, which the call counter proves better than an empty store alone.
TEST_F(KeychainCommandsTest, LimitsAreCheckedBeforeTheStoreIsTouched) {
  struct Case {
    const char* name;
    std::string service;
    std::string key;
    std::string value;
    std::string failure;  // empty when the save goes through
  };
  const std::string entry = "Keyring entry error: ";
  const std::string save_failed = "Keyring save failed: ";
  // The key may have 513 bytes, counted as bytes: 257 two-byte characters make 514 and fail. The
  // target is key, dot and service, so a one-byte key with a service of 32765 bytes gives 1 + 1 +
  // 32765 = 32767, the largest allowed. The secret may have 2560 bytes of UTF-16, or 1280 units; a
  // character outside the BMP takes two, so 640 of them fit, while 1279 + 2 = 1281 units do not.
  const std::vector<Case> cases = {
      {"key of 513 bytes", "svc", std::string(513, 'k'), "v", ""},
      {"key of 514 bytes", "svc", std::string(514, 'k'), "v", entry + too_long("user", 513)},
      {"key of 514 bytes in 257 two-byte characters", "svc", repeat("\xC3\xA9", 257), "v",
       entry + too_long("user", 513)},
      {"target of 32767 bytes", std::string(32765, 's'), "k", "v", ""},
      {"target of 32768 bytes", std::string(32766, 's'), "k", "v", entry + too_long("target", 32767)},
      {"secret of 1280 code units", "svc", "k", std::string(1280, 'v'), ""},
      {"secret of 1281 code units", "svc", "k", std::string(1281, 'v'),
       save_failed + too_long("password encoded as UTF-16", 2560)},
      {"secret of 640 characters outside the BMP", "svc", "k", repeat(kGrinning, 640), ""},
      {"secret of 1279 units and one character outside the BMP", "svc", "k", std::string(1279, 'v') + kGrinning,
       save_failed + too_long("password encoded as UTF-16", 2560)},
      {"entry limits come before the secret's", "svc", std::string(514, 'k'), std::string(1281, 'v'),
       entry + too_long("user", 513)},
      {"NUL inside the key", "svc", std::string("a\0b", 3), "v",
       entry + "Attribute 'user' must not contain a NUL character"},
      {"NUL inside the service", std::string("s\0vc", 4), "k", "v",
       entry + "Attribute 'target' must not contain a NUL character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so entries and the counter are reset; otherwise an earlier
    // successful save would spoil the checks for zero calls.
    store.items.clear();
    store.calls = 0;
    Answer a = save(c.service, c.key, c.value);
    ASSERT_TRUE(a.handled);
    if (c.failure.empty()) {
      EXPECT_TRUE(a.result.ok) << a.result.value;
      // A successful save answers with JSON null, and it reaches the store exactly once.
      EXPECT_EQ(a.result.value, nullptr);
      EXPECT_EQ(store.calls, 1);
    } else {
      EXPECT_FALSE(a.result.ok);
      EXPECT_EQ(a.result.value, c.failure);
      EXPECT_EQ(store.calls, 0);
      EXPECT_TRUE(store.items.empty());
    }
  }
}

// A key of 514 bytes could never have been saved, yet load and delete must report the limit rather
// than a missing entry, and must do so without asking the store.
TEST_F(KeychainCommandsTest, LoadAndDeleteCheckTheEntryLimitsToo) {
  const std::string expected = "Keyring entry error: " + too_long("user", 513);
  for (const char* command : {"keychain_load", "keychain_delete"}) {
    SCOPED_TRACE(command);
    Answer a = call(command, Json{{"service", "svc"}, {"key", std::string(514, 'k')}});
    EXPECT_FALSE(a.result.ok);
    EXPECT_EQ(a.result.value, expected);
  }
  EXPECT_EQ(store.calls, 0);
}

// Pins the stored format, because entries already written become unreadable or unfindable if the
// target or the byte order changes.
TEST_F(KeychainCommandsTest, SecretIsStoredAsUtf16LittleEndianUnderKeyDotService) {
  ASSERT_TRUE(save("vintral.server.password.id-1", "id-1", "a\xC3\xA9" + kGrinning).result.ok);
  ASSERT_EQ(store.items.size(), 1u);
  const auto& [target, item] = *store.items.begin();
  EXPECT_EQ(target, "id-1.vintral.server.password.id-1");
  EXPECT_EQ(item.user, "id-1");
  // "a" is 61 00 and U+00E9 is E9 00. U+1F600 becomes the surrogate pair D83D DE00, each unit with
  // its low byte first: 3D D8 00 DE.
  const std::vector<std::uint8_t> utf16le = {0x61, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
  EXPECT_EQ(item.secret, utf16le);

  Answer loaded = load("vintral.server.password.id-1", "id-1");
  EXPECT_TRUE(loaded.result.ok);
  EXPECT_EQ(loaded.result.value, "a\xC3\xA9" + kGrinning);
}

// Joining with a dot is ambiguous: key "a" with service "b.c" and key "a.b" with service "c" both
// give "a.b.c". The test fixes the result as one shared entry, so saving or deleting through
// either address affects the other.
TEST_F(KeychainCommandsTest, AddressesWithTheSameTargetShareOneSecret) {
  ASSERT_TRUE(save("b.c", "a", "first").result.ok);
  EXPECT_EQ(load("c", "a.b").result.value, "first");
  ASSERT_TRUE(save("c", "a.b", "second").result.ok);
  EXPECT_EQ(load("b.c", "a").result.value, "second");
  EXPECT_EQ(store.items.size(), 1u);
  ASSERT_TRUE(remove("c", "a.b").result.ok);
  EXPECT_FALSE(load("b.c", "a").result.ok);
}

// Neither the address nor the secret is trimmed: the spaces end up in the target, and the trimmed
// address finds nothing.
TEST_F(KeychainCommandsTest, TextIsUsedExactlyAsReceived) {
  ASSERT_TRUE(save(" svc ", " key ", "  padded secret\n").result.ok);
  EXPECT_EQ(store.items.count(" key . svc "), 1u);
  EXPECT_EQ(load(" svc ", " key ").result.value, "  padded secret\n");
  EXPECT_FALSE(load("svc", "key").result.ok);
}

// An empty secret is an entry with zero bytes, distinct from a missing one: load succeeds with ""
// instead of failing.
TEST_F(KeychainCommandsTest, EmptySecretRoundTrips) {
  ASSERT_TRUE(save("svc", "k", "").result.ok);
  EXPECT_TRUE(store.items.at("k.svc").secret.empty());
  Answer a = load("svc", "k");
  EXPECT_TRUE(a.result.ok);
  EXPECT_EQ(a.result.value, "");
}

// Load must refuse broken UTF-16 instead of returning repaired or shortened text. As units, the
// surrogate cases are 0061 D83D, D83D 0061 and DE00 0061; the first case has three bytes and so
// cannot split into units.
TEST_F(KeychainCommandsTest, UndecodableStoredSecretsAreRefusedOnLoad) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"odd number of bytes", {0x61, 0x00, 0x62}},
      {"lone high surrogate at the end", {0x61, 0x00, 0x3D, 0xD8}},
      {"high surrogate followed by a plain unit", {0x3D, 0xD8, 0x61, 0x00}},
      {"lone low surrogate", {0x00, 0xDE, 0x61, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written straight into the store, since a save through the command encodes its text properly
    // and could not produce these bytes.
    store.items["k.svc"] = {"k", c.bytes};
    Answer a = load("svc", "k");
    EXPECT_FALSE(a.result.ok);
    EXPECT_EQ(a.result.value, "Keyring load failed: Stored secret is not valid UTF-16 text");
  }
}

// Each command puts its own prefix before the same text for a store error code. Codes without a
// name of their own are shown as a number, and 4294967295 checks that it is printed unsigned.
TEST_F(KeychainCommandsTest, StoreErrorCodesReadAsTheirMessages) {
  struct Case {
    std::uint32_t code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {1168, "No matching entry found in secure storage"},
      {1312, "Couldn't access platform secure storage: Windows ERROR_NO_SUCH_LOGON_SESSION"},
      {87, "Platform secure storage failure: Windows ERROR_INVALID_PARAMETER"},
      {1004, "Platform secure storage failure: Windows ERROR_INVALID_FLAGS"},
      {2202, "Platform secure storage failure: Windows ERROR_BAD_USERNAME"},
      {5, "Platform secure storage failure: Windows error code 5"},
      {4294967295u, "Platform secure storage failure: Windows error code 4294967295"},
  };
  // The entry exists, so a "No matching entry" answer on load or delete comes from the injected
  // code 1168 and not from an empty store.
  store.items["k.svc"] = {"k", {0x61, 0x00}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    store.fail_with = c.code;
    EXPECT_EQ(save("svc", "k", "v").result.value, "Keyring save failed: " + c.message);
    EXPECT_EQ(load("svc", "k").result.value, "Keyring load failed: " + c.message);
    EXPECT_EQ(remove("svc", "k").result.value, "Keyring delete failed: " + c.message);
  }
}

// An entry that was deleted must read the same as one that never existed.
TEST_F(KeychainCommandsTest, MissingEntryOnLoadAndDelete) {
  EXPECT_EQ(load("svc", "nobody").result.value, "Keyring load failed: No matching entry found in secure storage");
  EXPECT_EQ(remove("svc", "nobody").result.value, "Keyring delete failed: No matching entry found in secure storage");
  ASSERT_TRUE(save("svc", "k", "v").result.ok);
  ASSERT_TRUE(remove("svc", "k").result.ok);
  EXPECT_EQ(load("svc", "k").result.value, "Keyring load failed: No matching entry found in secure storage");
}

// The second value is one unit over the limit of 1280, so it is refused before anything is
// overwritten.
TEST_F(KeychainCommandsTest, FailedSaveLeavesTheEarlierSecret) {
  ASSERT_TRUE(save("svc", "k", "earlier").result.ok);
  EXPECT_FALSE(save("svc", "k", std::string(1281, 'x')).result.ok);
  EXPECT_EQ(load("svc", "k").result.value, "earlier");
}

// Arguments are checked before the command does any work. Where several keys are absent the first
// one, service, is named; an array body has no named keys at all and is therefore reported the
// same way.
TEST_F(KeychainCommandsTest, BadArgumentsGetTheBridgesRejectionAndTouchNothing) {
  struct Case {
    const char* command;
    Json body;
    std::string rejection;
  };
  // Builds the common outer text; missing() fills in the reason for an absent key, and the type
  // errors pass their own.
  auto frame = [](const std::string& key, const std::string& command, const std::string& reason) {
    return "invalid args `" + key + "` for command `" + command + "`: " + reason;
  };
  auto missing = [&](const std::string& key, const std::string& command) {
    return frame(key, command, "command " + command + " missing required key " + key);
  };
  const std::vector<Case> cases = {
      {"keychain_save", Json{{"key", "k"}, {"value", "v"}}, missing("service", "keychain_save")},
      {"keychain_save", Json{{"service", "s"}, {"value", "v"}}, missing("key", "keychain_save")},
      {"keychain_save", Json{{"service", "s"}, {"key", "k"}}, missing("value", "keychain_save")},
      {"keychain_save", Json{{"service", nullptr}, {"key", "k"}, {"value", "v"}},
       frame("service", "keychain_save", "invalid type: null, expected a string")},
      {"keychain_save", Json{{"service", "s"}, {"key", 5}, {"value", "v"}},
       frame("key", "keychain_save", "invalid type: integer `5`, expected a string")},
      {"keychain_save", Json{{"service", "s"}, {"key", "k"}, {"value", Json::array({"v"})}},
       frame("value", "keychain_save", "invalid type: sequence, expected a string")},
      {"keychain_save", Json::array({"s", "k", "v"}), missing("service", "keychain_save")},
      {"keychain_load", Json{{"key", "k"}}, missing("service", "keychain_load")},
      {"keychain_load", Json{{"service", "s"}}, missing("key", "keychain_load")},
      {"keychain_load", Json{{"service", true}, {"key", "k"}},
       frame("service", "keychain_load", "invalid type: boolean `true`, expected a string")},
      {"keychain_load", Json{{"service", "s"}, {"key", Json::object()}},
       frame("key", "keychain_load", "invalid type: map, expected a string")},
      {"keychain_delete", Json{{"key", "k"}}, missing("service", "keychain_delete")},
      {"keychain_delete", Json{{"service", "s"}}, missing("key", "keychain_delete")},
      {"keychain_delete", Json{{"service", "s"}, {"key", 1.5}},
       frame("key", "keychain_delete", "invalid type: floating point `1.5`, expected a string")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    Answer a = call(c.command, c.body);
    // A known command with bad arguments still counts as handled: the rejection arrives as its
    // answer, not as an unknown command.
    ASSERT_TRUE(a.handled);
    EXPECT_FALSE(a.result.ok);
    EXPECT_EQ(a.result.value, c.rejection);
  }
  EXPECT_EQ(store.calls, 0);
}

// save_secret takes the string by reference and must leave it empty and overwritten, so that the
// secret does not linger in the caller's memory.
TEST(KeychainSaveTest, SecretArgumentIsZeroedAfterUse) {
  testing::MemoryStore store;
  // The sizes cover a short string that common libraries keep inside the object, a longer one on
  // the heap, and one of 1281 units that is refused, so the wiping must also happen on the failure
  // path.
  for (std::string value : {std::string(5, 'x'), std::string(200, 'x'), std::string(1281, 'x')}) {
    // Taken beforehand, because the string is empty once save_secret returns.
    const std::size_t size = value.size();
    save_secret(store, "svc", "k", value);
    EXPECT_TRUE(value.empty());
    // The buffer stays allocated; whatever was in it is gone.
    EXPECT_EQ(std::string(value.data(), size).find('x'), std::string::npos);
  }
}

}  // namespace
}  // namespace vintral::keychain
