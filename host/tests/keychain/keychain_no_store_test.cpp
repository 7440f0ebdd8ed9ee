// With no Secret Service reachable the commands fail with the no-access message; nothing
// falls back to keeping the secret elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>

#include "bridge_call.h"
#include "lib/register_lib_commands.h"

namespace vintral {
namespace {

using testing::call;

TEST(KeychainWithoutStoreTest, EveryCommandReportsTheStoreOutOfReach) {
  // A bus address that leads nowhere; set before anything looks up the session bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vintral-test-bus", 1);
  register_lib_commands();

  struct Case {
    const char* command;
    Json body;
    std::string prefix;
  };
  const Json address = {{"service", "vintral.test.unreachable"}, {"key", "k"}};
  Json save_body = address;
  save_body["value"] = "secret";
  const std::string no_access = "Couldn't access platform secure storage: ";
  for (const Case& c : {Case{"keychain_save", save_body, "Keyring save failed: " + no_access},
                        Case{"keychain_load", address, "Keyring load failed: " + no_access},
                        Case{"keychain_delete", address, "Keyring delete failed: " + no_access}}) {
    SCOPED_TRACE(c.command);
    auto a = call(c.command, c.body);
    ASSERT_TRUE(a.handled);
    EXPECT_FALSE(a.result.ok);
    const std::string text = a.result.value.get<std::string>();
    EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vintral
