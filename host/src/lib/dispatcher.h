#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "lib/command_args.h"
#include "lib/command_result.h"

namespace vintral {

// Answers one request exactly once; may be called from any thread.
using Resolver = std::function<void(CommandResult)>;
// Runs on the UI thread.
using SyncBody = std::function<CommandResult(CommandArgs& args)>;
// Runs on a worker of the async runtime after its arguments decoded; it may block there, or
// hand the resolver on and answer later from another thread.
using AsyncBody = std::function<void(CommandArgs args, Resolver resolve)>;

// Binds a command body. The name must be one of the table's commands with that mode.
// Until a command is bound it answers exactly as an unknown name does.
void bind_sync_command(std::string_view name, SyncBody body);
void bind_async_command(std::string_view name, AsyncBody body);
void unbind_all_commands();  // for tests

// The shell's handler for every request whose name is not a plug-in command. Returns false
// when the name is not a (bound) command: the request is then dropped unanswered and the
// shell rejects it with not_found_text(name).
bool invoke_handler(std::string_view name, RequestBody body, Resolver resolve);

std::string not_found_text(std::string_view name);

}  // namespace vintral
