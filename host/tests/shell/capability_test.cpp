/*
 * Checks which commands the main window may call and which addresses it may open, against the
 * capability that make_app_context delivers. Tables pair an input with its expected verdict and
 * include near misses next to accepted forms. The glob matcher is tested separately with literal
 * patterns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/app_context.h"
#include "lib/capability.h"

namespace vintral {
namespace {

// Built on first use and then shared by the tests; const keeps one test from changing what another
// sees.
const MainWindowCapability& capability() {
  static const MainWindowCapability loaded = make_app_context({}, {}).capability;
  return loaded;
}

TEST(Capability, ListsExactlyTheAllowedShellCommands) {
  // The table below only samples the list, so this total is what notices an extra or lost command
  // that has no row there.
  EXPECT_EQ(capability().allowed.size(), 113u);
  struct Case {
    std::string command;
    bool allowed;
  };
  // Names must match exactly: a capital W or a trailing space is enough for refusal, so nothing is
  // folded or trimmed.
  const std::vector<Case> cases = {
      {"plugin:window|minimize", true},
      {"plugin:window|toggle_maximize", true},
      {"plugin:window|is_maximized", true},
      {"plugin:window|close", true},
      {"plugin:window|start_dragging", true},
      {"plugin:app|version", true},
      {"plugin:app|page_drawn", true},
      {"plugin:event|listen", true},
      {"plugin:event|unlisten", true},
      {"plugin:updater|download_and_install", true},
      {"plugin:process|restart", true},
      {"plugin:opener|open_url", true},
      {"plugin:window-state|save_window_state", true},
      {"plugin:window|set_title", false},
      {"plugin:window|set_size", false},
      {"plugin:shell|execute", false},
      {"plugin:fs|read_file", false},
      {"plugin:Window|minimize", false},
      {"plugin:window|minimize ", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(capability_allows(capability(), c.command, "main", true), c.allowed) << c.command;
}

TEST(Capability, BoundToWindowMainAndTheLocalOrigin) {
  // Uses a command that is allowed for "main", so the refusal can come only from the window label
  // here and from the false last argument in the next check.
  EXPECT_FALSE(capability_allows(capability(), "plugin:window|minimize", "other", true));
  EXPECT_FALSE(capability_allows(capability(), "plugin:window|minimize", "main", false));
  EXPECT_EQ(not_allowed_text("plugin:window|set_title"), "Command plugin:window|set_title not allowed by ACL");
}

TEST(OpenerScope, OnlyWebMailAndTelephoneAddresses) {
  struct Case {
    std::string url;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"https://example.com/a?b=c#d", true},
      {"http://example.com", true},
      {"mailto:ops@example.com", true},
      {"tel:+4912345", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"vnc://10.0.0.1", false},
      {"ftp://example.com", false},
      {"HTTPS://example.com", false},
      {" https://example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(opener_scope_allows(capability(), c.url), c.allowed) << c.url;
}

TEST(Glob, StarMatchesAnyRunIncludingSlashes) {
  // The first star takes "/x/" and the second "/y/". A star may also match nothing, but the
  // pattern must cover the whole text: "a*c" fails on "abcd" because "d" is left over.
  EXPECT_TRUE(glob_matches("a*b*c", "a/x/b/y/c"));
  EXPECT_TRUE(glob_matches("*", ""));
  EXPECT_FALSE(glob_matches("a*c", "abcd"));
  EXPECT_TRUE(glob_matches("main", "main"));
  EXPECT_FALSE(glob_matches("main", "mainx"));
}

}  // namespace
}  // namespace vintral
