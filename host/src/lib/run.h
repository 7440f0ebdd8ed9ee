#pragma once

namespace vintral {

// Assembles the application (shell, plug-ins, setup hook, command dispatcher), builds its context
// on a thread of its own and runs the event loop. Never returns: the process ends with the loop's
// exit code, or with 101 when start-up fails.
[[noreturn]] void run(int argc, char** argv);

}  // namespace vintral
