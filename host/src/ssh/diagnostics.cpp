/*
 * Keeps one process-wide sink for diagnostic records and drops messages while there is none.
 */
#include "ssh/diagnostics.h"

#include <atomic>
#include <memory>

namespace vintral::ssh {
namespace {

std::atomic<std::shared_ptr<const DiagnosticSink>> g_sink;

}  // namespace

void set_diagnostic_sink(DiagnosticSink sink) {
  g_sink.store(sink ? std::make_shared<const DiagnosticSink>(std::move(sink)) : nullptr);
}

void log_info(std::string_view target, const std::string& message) {
  // The loaded pointer keeps the sink alive through the call, even if another thread replaces it
  // meanwhile.
  if (auto sink = g_sink.load()) (*sink)(target, message);
}

}  // namespace vintral::ssh
