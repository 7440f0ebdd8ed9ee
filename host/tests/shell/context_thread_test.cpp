/*
 * Checks build_context_on_own_thread both ways: a successful build runs on a thread other than the
 * caller's with at least kContextThreadStack bytes of stack, and a build that throws ends the
 * process.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "lib/context_thread.h"

namespace vintral {
namespace {

TEST(ContextThread, BuildsOnItsOwnThreadWithAnEightMebibyteStack) {
  const pthread_t caller = pthread_self();
  std::size_t stack = 0;
  bool other_thread = false;
  build_context_on_own_thread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    other_thread = !pthread_equal(caller, pthread_self());
    return make_app_context({}, {});
  });
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, kContextThreadStack);
}

TEST(ContextThreadDeathTest, AFailedBuildEndsTheProcessWith101) {
  // The statement runs in a child process, so its exit leaves the test run alive; the pattern is
  // matched against the child's stderr.
  EXPECT_EXIT(build_context_on_own_thread([]() -> AppContext { throw std::runtime_error("policy does not parse"); }),
              ::testing::ExitedWithCode(101), "policy does not parse(.|\n)*failed during creation");
}

}  // namespace
}  // namespace vintral
