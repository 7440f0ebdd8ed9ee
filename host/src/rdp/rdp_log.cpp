/*
 * Hands each record to the installed sink on the calling thread, or drops it.
 */
#include "rdp/rdp_log.h"

#include <atomic>
#include <memory>

namespace vintral::rdp {
namespace {

std::atomic<std::shared_ptr<const LogSink>> g_sink;

}  // namespace

void set_log_sink(LogSink sink) { g_sink.store(sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr); }

void log_record(LogLevel level, std::string_view target, std::string_view text) {
  // This copy keeps the sink alive even if it is replaced mid-call.
  auto sink = g_sink.load();
  if (sink) (*sink)(level, target, text);
}

}  // namespace vintral::rdp
