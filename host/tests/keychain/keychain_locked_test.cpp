// A locked keyring is out of reach, not empty: on a keyring of its own (fixtures/keyring.sh), lock
// the login collection, then every command says the store cannot be reached; unlocked, it reads again.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "bridge_call.h"
#include "lib/register_lib_commands.h"

namespace vintral {
namespace {

using testing::call;

constexpr const char* kSecrets = "org.freedesktop.secrets";
constexpr const char* kCollection = "/org/freedesktop/secrets/collection/login";
constexpr const char* kUnlockPassword = "fixture-unlock";  // what fixtures/keyring.sh unlocks with

// A connection of the test's own to the keyring daemon, for what only the user would do.
class KeyringControl {
 public:
  // The address is that of a message bus, so the connection has to authenticate as a client and
  // then register with the bus; both flags are needed for that. Errors are not collected here: a
  // failed connection leaves bus_ null, which the test checks through connected().
  explicit KeyringControl(const std::string& address) {
    bus_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }
  ~KeyringControl() {
    if (bus_ != nullptr) g_object_unref(bus_);
  }
  KeyringControl(const KeyringControl&) = delete;
  KeyringControl& operator=(const KeyringControl&) = delete;

  bool lock() {
    const char* objects[] = {kCollection, nullptr};
    // The "^ao" format turns a null-terminated C array of path strings into a D-Bus array of
    // object paths.
    return ok(call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
                   g_variant_new("(^ao)", objects)));
  }

  // gnome-keyring's own unlock without a prompt, the master password sent over a plain session.
  bool unlock() {
    // The session has to be opened first, because the secret sent below must name the session it
    // belongs to.
    GVariant* opened = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
                            g_variant_new("(sv)", "plain", g_variant_new_string("")));
    if (opened == nullptr) return false;
    const gchar* session = nullptr;
    GVariant* output = nullptr;
    // The "v" hands over a reference that must be released, while "&o" only borrows the path from
    // the reply. That is why opened is released last, after session has been used.
    g_variant_get(opened, "(v&o)", &output, &session);
    // The fields are session path, parameters, value and content type; a plain session has no
    // parameters, hence the empty byte array. The new variant is floating and is taken over by the
    // call's parameters, so it is not released here.
    GVariant* secret = g_variant_new(
        "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kUnlockPassword, std::char_traits<char>::length(kUnlockPassword), 1),
        "text/plain");
    const bool done = ok(call("/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                              "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", kCollection, secret)));
    g_variant_unref(output);
    g_variant_unref(opened);
    return done;
  }

  bool connected() const { return bus_ != nullptr; }

 private:
  // Takes over the floating parameters and returns a reply the caller must release, or null after
  // recording a test failure. The wait is limited to 10000 milliseconds.
  GVariant* call(const char* path, const char* interface, const char* method, GVariant* parameters) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_, kSecrets, path, interface, method, parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (error != nullptr) {
      ADD_FAILURE() << method << ": " << error->message;
      g_error_free(error);
    }
    return reply;
  }
  // Releases the reply, so it must not be used afterwards. Success means only that a reply
  // arrived.
  static bool ok(GVariant* reply) {
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
  }

  GDBusConnection* bus_ = nullptr;
};

TEST(KeychainLockedTest, LockedKeyringIsOutOfReachUntilUnlocked) {
  const char* file = std::getenv("VINTRAL_KEYRING_BUS_FILE");
  ASSERT_NE(file, nullptr) << "VINTRAL_KEYRING_BUS_FILE is not set; run through ctest";
  std::string address;
  std::getline(std::ifstream(file), address);
  ASSERT_FALSE(address.empty());
  // Must come before the first keychain command, so that the commands find the same bus that the
  // control connection uses.
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  register_lib_commands();
  KeyringControl keyring(address);
  ASSERT_TRUE(keyring.connected());

  const Json stored = {{"service", "vintral.test.locked"}, {"key", "server-1"}};
  const Json never_stored = {{"service", "vintral.test.locked"}, {"key", "server-2"}};
  Json save_body = stored;
  save_body["value"] = "hunter2";
  // Saved while the keyring is open, so that there is a real entry to be out of reach and to read
  // again later.
  ASSERT_TRUE(call("keychain_save", save_body).result.ok);
  ASSERT_TRUE(keyring.lock());

  struct Case {
    const char* command;
    Json body;
    const char* prefix;
  };
  Json save_other = never_stored;
  save_other["value"] = "other";
  const std::string unreachable = "Couldn't access platform secure storage: ";
  // Each command runs for an entry that exists and for one that does not. Both must give the
  // unreachable text, since answering "No matching entry" while locked would pass off a hidden
  // secret as a missing one.
  for (const Case& c : {Case{"keychain_load", stored, "Keyring load failed: "},
                        Case{"keychain_load", never_stored, "Keyring load failed: "},
                        Case{"keychain_delete", stored, "Keyring delete failed: "},
                        Case{"keychain_delete", never_stored, "Keyring delete failed: "},
                        Case{"keychain_save", save_body, "Keyring save failed: "},
                        Case{"keychain_save", save_other, "Keyring save failed: "}}) {
    SCOPED_TRACE(std::string(c.command) + " " + c.body.dump());
    auto answer = call(c.command, c.body);
    ASSERT_TRUE(answer.handled);
    EXPECT_FALSE(answer.result.ok);
    const std::string text = answer.result.value.get<std::string>();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the cause that follows is left open.
    EXPECT_EQ(text.rfind(c.prefix + unreachable, 0), 0u) << text;
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  }

  ASSERT_TRUE(keyring.unlock());
  auto loaded = call("keychain_load", stored);
  EXPECT_TRUE(loaded.result.ok) << loaded.result.value;
  // The entry survived the delete attempted while locked, and the next check shows that the
  // refused save of server-2 left nothing behind.
  EXPECT_EQ(loaded.result.value, "hunter2");
  EXPECT_EQ(call("keychain_load", never_stored).result.value,
            "Keyring load failed: No matching entry found in secure storage");
  EXPECT_TRUE(call("keychain_delete", stored).result.ok);
}

}  // namespace
}  // namespace vintral
