// The keychain commands through the real dispatcher over the real Secret Service, on the
// private bus and keyring that fixtures/keyring.sh starts for the test run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "bridge_call.h"
#include "lib/register_lib_commands.h"

namespace vintral {
namespace {

using testing::Answer;
using testing::call;

const std::string kMissing = "No matching entry found in secure storage";

class KeychainStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* file = std::getenv("VINTRAL_KEYRING_BUS_FILE");
    ASSERT_NE(file, nullptr) << "VINTRAL_KEYRING_BUS_FILE is not set; run through ctest";
    std::ifstream in(file);
    std::string address;
    std::getline(in, address);
    ASSERT_FALSE(address.empty()) << "the keyring fixture left no bus address in " << file;
    // Must be in place before the first Secret Service call looks up the session bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    register_lib_commands();
  }

  // Each test works under its own service name: tests run in parallel against one keyring.
  std::string service(const std::string& suffix = "") const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("vintral.test.") + info->name() + suffix;
  }

  Answer save(const std::string& svc, const std::string& key, const std::string& value) {
    return call("keychain_save", Json{{"service", svc}, {"key", key}, {"value", value}});
  }
  Answer load(const std::string& svc, const std::string& key) {
    return call("keychain_load", Json{{"service", svc}, {"key", key}});
  }
  Answer remove(const std::string& svc, const std::string& key) {
    return call("keychain_delete", Json{{"service", svc}, {"key", key}});
  }
};

void expect_ok(const Answer& a, const Json& value = nullptr) {
  ASSERT_TRUE(a.handled);
  EXPECT_TRUE(a.result.ok) << a.result.value;
  EXPECT_EQ(a.result.value, value);
}

void expect_failure(const Answer& a, const std::string& text) {
  ASSERT_TRUE(a.handled);
  EXPECT_FALSE(a.result.ok);
  EXPECT_EQ(a.result.value, text);
}

TEST_F(KeychainStoreTest, SaveReplaceLoadDelete) {
  const std::string value = "p\xC3\xA4ss w\xC3\xB6rd \xF0\x9F\x94\x91";
  expect_ok(save(service(), "server-1", value));
  expect_ok(load(service(), "server-1"), value);

  expect_ok(save(service(), "server-1", "second"));
  expect_ok(load(service(), "server-1"), "second");

  // Another key under the same service is another secret.
  expect_ok(save(service(), "server-2", "other"));
  expect_ok(load(service(), "server-1"), "second");

  expect_ok(remove(service(), "server-1"));
  expect_failure(load(service(), "server-1"), "Keyring load failed: " + kMissing);
  expect_ok(load(service(), "server-2"), "other");
  expect_ok(remove(service(), "server-2"));
}

TEST_F(KeychainStoreTest, MissingEntry) {
  expect_failure(load(service(), "never-saved"), "Keyring load failed: " + kMissing);
  expect_failure(remove(service(), "never-saved"), "Keyring delete failed: " + kMissing);
}

TEST_F(KeychainStoreTest, LargestSecretRoundTrips) {
  // 1280 UTF-16 code units = 2560 bytes, mixing characters in and outside the BMP.
  std::string value;
  for (int i = 0; i < 320; ++i) value += "a\xC3\xA9\xF0\x9F\x98\x80";  // 1 + 1 + 2 units
  expect_ok(save(service(), "k", value));
  expect_ok(load(service(), "k"), value);
  expect_ok(remove(service(), "k"));
}

TEST_F(KeychainStoreTest, FailedSaveLeavesTheEarlierSecret) {
  expect_ok(save(service(), "k", "earlier"));
  expect_failure(save(service(), "k", std::string(1281, 'x')),
                 "Keyring save failed: Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
  expect_ok(load(service(), "k"), "earlier");
  expect_ok(remove(service(), "k"));
}

TEST_F(KeychainStoreTest, AddressesWithTheSameTargetShareOneSecret) {
  // (service "<s>.c", key "a") and (service "c", key "a.<s>") -> target "a.<s>.c"
  const std::string s = service();
  expect_ok(save(s + ".c", "a", "first"));
  expect_ok(load("c", "a." + s), "first");
  expect_ok(save("c", "a." + s, "second"));
  expect_ok(load(s + ".c", "a"), "second");
  expect_ok(remove(s + ".c", "a"));
  expect_failure(load("c", "a." + s), "Keyring load failed: " + kMissing);
}

TEST_F(KeychainStoreTest, EmptySecretRoundTrips) {
  expect_ok(save(service(), "k", ""));
  expect_ok(load(service(), "k"), "");
  expect_ok(remove(service(), "k"));
}

}  // namespace
}  // namespace vintral
