#pragma once

#include <chrono>

namespace vintral::rdp {

// FreeRDP 2 makes some process-wide objects the first time a connection needs them, without a lock:
// its socket and TLS handlers (BIO methods hidden inside the library) and the loggers on the way.
// One connection through those steps against a peer of our own inside the process makes them all
// before real connects run, so those run side by side from the very first one and never wait for
// each other's network. Started once per process, on its own thread; later calls do nothing.
void start_stack_warm_up();

// Waits for the warm-up to end, at most `limit`. False if it is still running then.
bool wait_for_stack_warm_up(std::chrono::milliseconds limit);

}  // namespace vintral::rdp
