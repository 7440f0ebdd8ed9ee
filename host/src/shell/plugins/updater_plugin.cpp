#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>

#include "lib/async_runtime.h"
#include "lib/events.h"
#include "shell/plugins/plugins.h"
#include "shell/shell_state.h"
#include "updater/installation.h"
#include "updater/update_flow.h"
#include "updater/update_texts.h"

namespace vintral::shell {
namespace {

using updater::FoundUpdate;
using updater::UpdaterConfig;

// A release found by a check, kept under its handle until the page closes it.
struct PendingUpdate {
  FoundUpdate update;
  std::mutex lock;
  std::shared_ptr<const std::string> downloaded;  // verified bytes, once `download` ran; guarded by lock
};

std::mutex g_lock;
std::map<std::uint32_t, std::shared_ptr<PendingUpdate>> g_pending;  // guarded by g_lock
std::uint32_t g_next_rid = 1;                                       // guarded by g_lock
// One download or installation at a time, whichever screen asks: two would race on the switch.
std::atomic<bool> g_busy{false};

constexpr std::string_view kChannelPrefix = "channel:";
constexpr std::size_t kMaxPending = 8;

UpdaterConfig current_config() {
  const AppConfig& config = app_context().config;
  const auto it = config.plugin_settings.find("updater");
  return updater::updater_config_from(it == config.plugin_settings.end() ? Json() : *it, config.version_text);
}

std::shared_ptr<PendingUpdate> pending_of(const Json& args) {
  if (!args.is_object() || !args.contains("rid") || !args["rid"].is_number_unsigned()) return nullptr;
  std::lock_guard guard(g_lock);
  const auto it = g_pending.find(args["rid"].get<std::uint32_t>());
  return it == g_pending.end() ? nullptr : it->second;
}

// Progress messages on the page's per-call channel. Chunks are summed into messages of at least
// 64 KiB (or 50 ms of transfer), so a fast download does not flood the page with tiny events.
class ProgressChannel {
 public:
  explicit ProgressChannel(std::string name) : name_(std::move(name)) {}

  void started(std::optional<std::uint64_t> length) {
    Json data = Json::object();
    if (length && *length > 0) data["contentLength"] = *length;
    emit_event(name_, Json{{"event", "Started"}, {"data", std::move(data)}});
    last_ = std::chrono::steady_clock::now();
  }

  void chunk(std::size_t length) {
    unsent_ += length;
    const auto now = std::chrono::steady_clock::now();
    if (unsent_ >= kMinChunk || now - last_ >= kMinInterval) flush(now);
  }

  // Sends what is left and "Finished"; the future is ready once the page has taken it.
  std::future<void> finished() {
    if (unsent_ > 0) flush(std::chrono::steady_clock::now());
    auto delivered = std::make_shared<std::promise<void>>();
    auto future = delivered->get_future();
    if (!emit_event_json_then(name_, R"({"event":"Finished"})", [delivered](bool) { delivered->set_value(); }))
      delivered->set_value();
    return future;
  }

 private:
  static constexpr std::size_t kMinChunk = 64 * 1024;
  static constexpr auto kMinInterval = std::chrono::milliseconds(50);

  void flush(std::chrono::steady_clock::time_point now) {
    emit_event(name_, Json{{"event", "Progress"}, {"data", {{"chunkLength", unsent_}}}});
    unsent_ = 0;
    last_ = now;
  }

  std::string name_;
  std::size_t unsent_ = 0;
  std::chrono::steady_clock::time_point last_;
};

std::optional<std::string> channel_of(const Json& args) {
  if (!args.is_object() || !args.contains("onEvent") || !args["onEvent"].is_string()) return std::nullopt;
  std::string name = args["onEvent"].get<std::string>();
  if (!name.starts_with(kChannelPrefix) || !is_valid_event_name(name)) return std::nullopt;
  return name;
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view why) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, why);
}

// Installs verified release bytes into this installation. Empty on success.
std::string install_bytes(const FoundUpdate& update, const std::string& bytes) {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string(updater::kInstallFailedText);
  const auto installation = updater::find_installation(executable);
  if (!installation) return std::string(updater::kInstallFailedText);
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return updater::install_release_archive(*installation, data, updater::format_version(update.manifest.parsed));
}

// Runs a download (and, with `install`, the installation) on a worker; answers `reply` once.
void start_download(const std::string& command, const Json& args, Resolver reply, bool install) {
  auto pending = pending_of(args);
  if (!pending) return reply(CommandResult::failure(std::string(updater::kUnknownUpdateText)));
  auto channel_name = channel_of(args);
  if (!channel_name) return reply(CommandResult::failure(invalid_args_text("onEvent", command, "expected a progress channel")));
  if (g_busy.exchange(true)) return reply(CommandResult::failure(std::string(updater::kDownloadRunningText)));
  spawn_task([config = current_config(), pending, channel = ProgressChannel(*channel_name), reply, install]() mutable {
    auto finish = [&reply](CommandResult result) {
      g_busy = false;
      reply(std::move(result));
    };
    std::future<void> taken;
    updater::DownloadCallbacks callbacks{[&channel](auto length) { channel.started(length); },
                                         [&channel](std::size_t length) { channel.chunk(length); },
                                         [&channel, &taken] { taken = channel.finished(); }};
    auto downloaded = updater::download_release(config, pending->update, callbacks);
    if (auto* error = std::get_if<std::string>(&downloaded)) return finish(CommandResult::failure(*error));
    auto bytes = std::make_shared<const std::string>(std::move(std::get<updater::VerifiedRelease>(downloaded).bytes));
    if (!install) {
      std::lock_guard guard(pending->lock);
      pending->downloaded = bytes;
    } else if (auto failure = install_bytes(pending->update, *bytes); !failure.empty()) {
      return finish(CommandResult::failure(failure));
    }
    // The page hears "Finished" before the call resolves, so it never goes back to "installing".
    if (taken.valid()) taken.wait_for(std::chrono::seconds(5));
    finish(CommandResult::success());
  });
}

}  // namespace

bool close_update(std::uint32_t rid) {
  std::lock_guard guard(g_lock);
  return g_pending.erase(rid) > 0;
}

Plugin updater_plugin() {
  Plugin p;
  p.name = "updater";
  // check {} -> metadata of a newer release, or null.
  p.commands["check"] = [](const Json&, Resolver reply) {
    spawn_task([config = current_config(), reply] {
      auto outcome = updater::check_for_update(config);
      if (auto* error = std::get_if<std::string>(&outcome)) return reply(CommandResult::failure(*error));
      auto& found = std::get<std::optional<FoundUpdate>>(outcome);
      if (!found) return reply(CommandResult::success());
      auto pending = std::make_shared<PendingUpdate>();
      pending->update = std::move(*found);
      std::uint32_t rid = 0;
      {
        std::lock_guard guard(g_lock);
        rid = g_next_rid++;
        g_pending[rid] = pending;
        // Pages that never close their handles (a reload drops them) keep only the latest few.
        while (g_pending.size() > kMaxPending) g_pending.erase(g_pending.begin());
      }
      reply(CommandResult::success(updater::update_metadata(rid, config, pending->update)));
    });
  };
  // download {onEvent, rid}: fetches and verifies, keeping the bytes for `install`.
  p.commands["download"] = [](const Json& args, Resolver reply) { start_download("download", args, std::move(reply), false); };
  // download_and_install {onEvent, rid}: fetches, verifies and installs.
  p.commands["download_and_install"] = [](const Json& args, Resolver reply) {
    start_download("download_and_install", args, std::move(reply), true);
  };
  // install {rid}: installs what `download` fetched.
  p.commands["install"] = [](const Json& args, Resolver reply) {
    auto pending = pending_of(args);
    if (!pending) return reply(CommandResult::failure(std::string(updater::kUnknownUpdateText)));
    std::shared_ptr<const std::string> bytes;
    {
      std::lock_guard guard(pending->lock);
      bytes = pending->downloaded;
    }
    if (!bytes) return reply(CommandResult::failure(std::string(updater::kInvalidBinaryText)));
    if (g_busy.exchange(true)) return reply(CommandResult::failure(std::string(updater::kDownloadRunningText)));
    spawn_task([pending, bytes, reply] {
      auto failure = install_bytes(pending->update, *bytes);
      g_busy = false;
      reply(failure.empty() ? CommandResult::success() : CommandResult::failure(failure));
    });
  };
  return p;
}

Plugin resources_plugin() {
  Plugin p;
  p.name = "resources";
  // close {rid}: the page is done with a handle (today only pending updates have one).
  p.commands["close"] = [](const Json& args, Resolver reply) {
    if (args.is_object() && args.contains("rid") && args["rid"].is_number_unsigned())
      close_update(args["rid"].get<std::uint32_t>());
    reply(CommandResult::success());
  };
  return p;
}

}  // namespace vintral::shell
