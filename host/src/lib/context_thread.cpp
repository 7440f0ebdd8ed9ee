/*
 * Builds the application context on a short-lived thread with a stack size of its own, while the
 * caller waits. A Job on the caller's stack carries the builder in and the result out, and an
 * empty result is the one sign of failure.
 */
#include "lib/context_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace vintral {
namespace {

struct Job {
  const std::function<AppContext()>* build;
  std::optional<AppContext> result;
};

[[noreturn]] void fatal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  // Skips destructors and exit handlers, which is why stderr is flushed by hand first.
  std::_Exit(101);
}

void* build_thread(void* data) {
  auto* job = static_cast<Job*>(data);
  pthread_setname_np(pthread_self(), "build-app-ctx");
  // An exception leaving a thread's start function would terminate the process, so it is reported
  // here and the result stays empty.
  try {
    job->result.emplace((*job->build)());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "building the application context failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "building the application context failed\n");
  }
  return nullptr;
}

}  // namespace

AppContext build_context_on_own_thread(const std::function<AppContext()>& build) {
  Job job{&build, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, build_thread, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) fatal("unable to create thread with 8MiB stack");
  // The join must come before the result is read: it ends the thread's use of `job`, which lives
  // in this frame.
  pthread_join(thread, nullptr);
  if (!job.result) fatal("the generated application context failed during creation");
  return std::move(*job.result);
}

}  // namespace vintral
