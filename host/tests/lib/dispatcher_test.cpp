#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "lib/dispatcher.h"

namespace vintral {
namespace {

struct Answer {
  bool handled = false;
  CommandResult result;
};

// Calls the dispatcher and waits for the answer, whether it comes inline or from a worker.
Answer call(std::string_view name, Json body) {
  std::promise<CommandResult> promise;
  auto future = promise.get_future();
  Answer answer;
  answer.handled = invoke_handler(name, RequestBody{false, std::move(body)},
                                  [&promise](CommandResult r) { promise.set_value(std::move(r)); });
  if (answer.handled) answer.result = future.get();
  return answer;
}

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bind_sync_command("ssh_shell_resize", [](CommandArgs& a) {
      return CommandResult::success(Json{{"cols", a.u32("cols")}, {"rows", a.u32("rows")}});
    });
    bind_sync_command("launch_vnc", [](CommandArgs& a) {
      return CommandResult::success(Json{{"username", a.optional_text("username").value_or("<none>")},
                                         {"password", a.optional_text("password").value_or("<none>")}});
    });
    bind_sync_command("keychain_load", [](CommandArgs&) { return CommandResult::failure("Credential not found"); });
    bind_async_command("ssh_connect", [](CommandArgs a, Resolver resolve) {
      resolve(CommandResult::success(Json(a.u16("port"))));
    });
    bind_async_command("rdp_connect", [](CommandArgs, Resolver resolve) { resolve(CommandResult::success()); });
  }
  void TearDown() override { unbind_all_commands(); }
};

Json connect_args(Json port) {
  return Json{{"id", "s1"}, {"host", "h"}, {"port", std::move(port)}, {"username", "u"}, {"authMethod", "password"}};
}

TEST_F(DispatcherTest, PortDecodingFollowsTheUnsigned16BitRules) {
  struct Case {
    Json port;
    std::string rejection;  // empty when accepted
  };
  const std::string frame = "invalid args `port` for command `ssh_connect`: ";
  const std::vector<Case> cases = {
      {0, ""},
      {65535, ""},
      {70000, frame + "invalid value: integer `70000`, expected u16"},
      {-1, frame + "invalid value: integer `-1`, expected u16"},
      {22.5, frame + "invalid type: floating point `22.5`, expected u16"},
      {22.0, frame + "invalid type: floating point `22.0`, expected u16"},
      {"22", frame + "invalid type: string \"22\", expected u16"},
      {nullptr, frame + "invalid type: null, expected u16"},
      {true, frame + "invalid type: boolean `true`, expected u16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port.dump());
    Answer a = call("ssh_connect", connect_args(c.port));
    ASSERT_TRUE(a.handled);
    if (c.rejection.empty()) {
      EXPECT_TRUE(a.result.ok);
      EXPECT_EQ(a.result.value, c.port);
    } else {
      EXPECT_FALSE(a.result.ok);
      EXPECT_EQ(a.result.value, c.rejection);
    }
  }
}

TEST_F(DispatcherTest, MissingKeysAndNonObjectBodies) {
  const std::string missing_service =
      "invalid args `service` for command `keychain_load`: command keychain_load missing required key service";
  for (const Json& body : {Json::object(), Json::array({"a", "b"}), Json(nullptr), Json(5)}) {
    SCOPED_TRACE(body.dump());
    Answer a = call("keychain_load", body);
    ASSERT_TRUE(a.handled);
    EXPECT_FALSE(a.result.ok);
    EXPECT_EQ(a.result.value, missing_service);
  }
  // Decoding stops at the first failure, in the table's order.
  Answer a = call("keychain_load", Json{{"key", 1}});
  EXPECT_EQ(a.result.value, missing_service);
}

TEST_F(DispatcherTest, OptionalTextAcceptsAbsentAndNullButNotOtherKinds) {
  Answer absent = call("launch_vnc", Json{{"host", "h"}, {"port", 5900}});
  EXPECT_EQ(absent.result.value, (Json{{"username", "<none>"}, {"password", "<none>"}}));
  Answer null = call("launch_vnc", Json{{"host", "h"}, {"port", 5900}, {"username", nullptr}, {"password", "p"}});
  EXPECT_EQ(null.result.value, (Json{{"username", "<none>"}, {"password", "p"}}));
  Answer number = call("launch_vnc", Json{{"host", "h"}, {"port", 5900}, {"username", 7}});
  EXPECT_EQ(number.result.value,
            "invalid args `username` for command `launch_vnc`: invalid type: integer `7`, expected a string");
}

TEST_F(DispatcherTest, RequiredTextRejectsNullEvenWhenLaterKeysAreFine) {
  Json args = {{"id", "r"},     {"host", "h"},   {"port", 3389},       {"username", "u"},
               {"password", nullptr}, {"width", 800}, {"height", 600}, {"colorDepth", 32},
               {"lossy", false}, {"visualEffects", false}, {"audio", false}};
  Answer a = call("rdp_connect", args);
  ASSERT_TRUE(a.handled);
  EXPECT_EQ(a.result.value,
            "invalid args `password` for command `rdp_connect`: invalid type: null, expected a string");
}

TEST_F(DispatcherTest, ZeroSizesDecodeAndExtraKeysAreIgnored) {
  Answer a = call("ssh_shell_resize", Json{{"id", "s"}, {"cols", 0}, {"rows", 4294967295u}, {"extra", "x"}});
  EXPECT_TRUE(a.result.ok);
  EXPECT_EQ(a.result.value, (Json{{"cols", 0}, {"rows", 4294967295u}}));
}

TEST_F(DispatcherTest, BodyFailureTextIsPassedThroughUnchanged) {
  Answer a = call("keychain_load", Json{{"service", "s"}, {"key", "k"}});
  EXPECT_FALSE(a.result.ok);
  EXPECT_EQ(a.result.value, "Credential not found");
}

TEST_F(DispatcherTest, UnknownCaseChangedAndUnboundNamesAreNotHandled) {
  for (std::string_view name : {"ssh_Connect", "SSH_CONNECT", "nope", "", "ssh_connect ", "ssh_execute"}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_FALSE(call(name, Json::object()).handled);
  }
  EXPECT_EQ(not_found_text("ssh_Connect"), "Command ssh_Connect not found");
}

TEST_F(DispatcherTest, RawBytesBodyFailsOnTheFirstKey) {
  std::promise<CommandResult> promise;
  ASSERT_TRUE(invoke_handler("keychain_load", RequestBody{true, {}},
                             [&](CommandResult r) { promise.set_value(std::move(r)); }));
  EXPECT_EQ(promise.get_future().get().value,
            "invalid args `service` for command `keychain_load`: command keychain_load expected a value for key "
            "service but the IPC call used a bytes payload");
}

TEST_F(DispatcherTest, ThrowingBodyStillAnswersOnce) {
  bind_sync_command("ssh_disconnect", [](CommandArgs&) -> CommandResult { throw std::runtime_error("boom"); });
  Answer a = call("ssh_disconnect", Json{{"id", "x"}});
  EXPECT_FALSE(a.result.ok);
}

// Bodies are wiped after decoding; a million levels under an undeclared key must not reach the stack.
TEST_F(DispatcherTest, DeeplyNestedBodiesAreDecodedAndWipedWithoutRecursion) {
  for (const char* command : {"ssh_shell_resize", "ssh_connect"}) {
    SCOPED_TRACE(command);
    Json deep = "innermost";
    for (int i = 0; i < 1'000'000; ++i) {
      Json outer = Json::array();
      outer.push_back(std::move(deep));
      deep = std::move(outer);
    }
    Json body = std::string(command) == "ssh_connect" ? connect_args(22) : Json{{"id", "s1"}, {"cols", 80}, {"rows", 24}};
    body["extra"] = std::move(deep);
    Answer a = call(command, std::move(body));
    EXPECT_TRUE(a.result.ok) << a.result.value;
  }
}

TEST(CommandTable, DeclaresTheCommandsWithTheDocumentedModes) {
  int sync = 0;
  for (const auto& definition : all_commands()) sync += definition.mode == CommandMode::Sync;
  EXPECT_EQ(all_commands().size(), 31u);
  EXPECT_EQ(sync, 13);  // the SSH commands that wait on the server run as async commands
  for (const char* name : {"ssh_connect", "sftp_download", "ssh_get_stats"}) {
    EXPECT_THROW(bind_sync_command(name, [](CommandArgs&) { return CommandResult::success(); }), std::invalid_argument)
        << name;
  }
  ASSERT_NE(find_command("ssh_shell_ack"), nullptr);
  EXPECT_EQ(find_command("ssh_shell_ack")->mode, CommandMode::Sync);
}

}  // namespace
}  // namespace vintral
