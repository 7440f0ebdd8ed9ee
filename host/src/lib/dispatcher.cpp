/*
 * Connects command names to the bodies that carry them out and runs one request at a time through
 * lookup, decoding, wiping and answering. Bodies sit in an array with one slot per table row,
 * guarded by a shared lock. Sync commands are decoded and run on the calling thread before
 * invoke_handler returns; async ones do both in a spawned task.
 */
#include "lib/dispatcher.h"

#include <array>
#include <fmt/format.h>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

#include "lib/async_runtime.h"
#include "lib/json_wipe.h"

namespace vintral {
namespace {

struct Binding {
  SyncBody sync;
  AsyncBody async;
};

std::shared_mutex g_bindings_lock;
std::array<Binding, kCommandCount>& bindings() {
  static std::array<Binding, kCommandCount> table;
  return table;
}

// Valid only for pointers into the command table: the second row gives 1.
std::size_t index_of(const CommandSpec* definition) { return static_cast<std::size_t>(definition - all_commands().data()); }

const CommandSpec& definition_for_binding(std::string_view name, CommandMode mode) {
  const CommandSpec* definition = find_command(name);
  if (definition == nullptr) throw std::invalid_argument(fmt::format("no command named {}", name));
  if (definition->mode != mode) throw std::invalid_argument(fmt::format("command {} is bound with the wrong mode", name));
  return *definition;
}

// A body is not meant to throw; if one does, the caller still gets one answer and the host lives on.
template <typename Body>
CommandResult run_guarded(Body&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    return CommandResult::failure(fmt::format("Internal error: {}", e.what()));
  }
}

}  // namespace

void bind_sync_command(std::string_view name, SyncBody body) {
  const CommandSpec& definition = definition_for_binding(name, CommandMode::Sync);
  std::unique_lock lock(g_bindings_lock);
  // Replaces the whole slot, so binding a name again drops its earlier body.
  bindings()[index_of(&definition)] = Binding{std::move(body), {}};
}

void bind_async_command(std::string_view name, AsyncBody body) {
  const CommandSpec& definition = definition_for_binding(name, CommandMode::Async);
  std::unique_lock lock(g_bindings_lock);
  bindings()[index_of(&definition)] = Binding{{}, std::move(body)};
}

void unbind_all_commands() {
  std::unique_lock lock(g_bindings_lock);
  bindings().fill(Binding{});
}

bool invoke_handler(std::string_view name, RequestBody body, Resolver resolve) {
  const CommandSpec* definition = find_command(name);
  if (definition == nullptr) return false;
  Binding binding;
  {
    std::shared_lock lock(g_bindings_lock);
    // Copies the body out so that it runs without the lock. A body may then bind commands itself,
    // and unbinding cannot destroy it in mid-run.
    binding = bindings()[index_of(definition)];
  }
  if (definition->mode == CommandMode::Sync) {
    if (!binding.sync) return false;
    auto decoded = decode_args(*definition, body);
    // Wiped before the outcome is looked at, so a request that fails to decode is cleared too.
    wipe_texts(body.json);
    if (auto* error = std::get_if<std::string>(&decoded)) {
      resolve(CommandResult::failure(std::move(*error)));
      // True means the request was answered, even if with a failure; false is kept for names
      // without a body.
      return true;
    }
    resolve(run_guarded([&] { return binding.sync(std::get<CommandArgs>(decoded)); }));
    return true;
  }
  if (!binding.async) return false;
  spawn_task([definition, body = std::move(body), resolve = std::move(resolve), run = std::move(binding.async)]() mutable {
    auto decoded = decode_args(*definition, body);
    wipe_texts(body.json);  // the request's copy of any secret goes as soon as it is decoded
    if (auto* error = std::get_if<std::string>(&decoded)) {
      resolve(CommandResult::failure(std::move(*error)));
      return;
    }
    try {
      // The resolver is passed as a copy, because the handler below still needs one if the body
      // throws.
      run(std::move(std::get<CommandArgs>(decoded)), resolve);
    } catch (const std::exception& e) {
      resolve(CommandResult::failure(fmt::format("Internal error: {}", e.what())));
    }
  });
  return true;
}

std::string not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

}  // namespace vintral
