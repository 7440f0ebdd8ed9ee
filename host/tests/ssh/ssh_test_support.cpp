/*
 * Reads the details of a running SSH server and gives tests what they need to drive the SSH
 * commands against it. A command goes through the dispatcher and blocks for its answer, while
 * emitted events and log records reach the recorder from the installed sinks and wake whoever
 * waits on it. The recorder's mutex guards everything it has collected. The relay runs one poll
 * thread steered by an atomic state and a wake-up pipe. Recorder and commands must be in place
 * before a session starts, and readers must have ended before the recorder goes.
 */
#include "ssh_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

#include "lib/dispatcher.h"
#include "lib/events.h"
#include "ssh/diagnostics.h"
#include "ssh/register_ssh_commands.h"
#include "ssh/shell_flow.h"
#include "ssh/ssh_timings.h"

namespace vintral::ssh::testing {

namespace fs = std::filesystem;

const Sshd* sshd() {
  // The lambda runs once per process, so a missing file is remembered as null and a later call
  // doesn't look again. The object is never freed, which keeps the pointer valid for the whole
  // run.
  static const Sshd* loaded = []() -> const Sshd* {
    std::ifstream in(VINTRAL_SSHD_ENV);
    if (!in) return nullptr;
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
      const auto eq = line.find('=');
      // Splits at the first '=', so a value may contain more of them: `A=b=c` gives key `A` and
      // value `b=c`. Lines without '=' are skipped.
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    auto* s = new Sshd;
    s->host = values["SSH_HOST"];
    // The port has to be present and numeric: an absent key reads as an empty string, on which
    // std::stoi throws.
    s->port = static_cast<std::uint16_t>(std::stoi(values["SSH_PORT"]));
    s->user = values["SSH_USER"];
    s->password = values["SSH_PASSWORD"];
    s->key_ed25519 = values["SSH_KEY_ED25519"];
    s->key_ecdsa = values["SSH_KEY_ECDSA"];
    s->key_rsa = values["SSH_KEY_RSA"];
    s->host_key_ed25519 = values["SSH_HOST_KEY_ED25519"];
    s->host_key_rsa = values["SSH_HOST_KEY_RSA"];
    s->spare_host_key_ed25519 = values["SSH_SPARE_HOST_KEY_ED25519"];
    s->workdir = values["SSH_WORKDIR"];
    return s;
  }();
  return loaded;
}

bool running_under_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// The callback refers to the promise on this stack frame, which holds because the function stays
// in get() until the handler has answered. A handler may therefore answer from another thread, but
// one that never answers blocks the test here.
CommandResult call(std::string_view name, Json args) {
  std::promise<CommandResult> promise;
  auto future = promise.get_future();
  const bool handled = invoke_handler(name, RequestBody{false, std::move(args)},
                                      [&promise](CommandResult r) { promise.set_value(std::move(r)); });
  // With no handler nobody would fulfil the promise, so this must return before get().
  if (!handled) return CommandResult::failure(not_found_text(name));
  return future.get();
}

Recorder::Recorder() {
  set_event_sink([this](std::string name, std::string payload) {
    std::lock_guard guard(lock_);
    Json value = Json::parse(payload);
    // Only string payloads count as shell text; other JSON values are kept as events alone. Text
    // is stored in bytes but acknowledged in UTF-16 units, so "é" adds two bytes to the one and
    // one unit to the other.
    if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      texts_[name] += text;
      unacknowledged_[name] += utf16_length(text);
    }
    // `text` refers into `value`, so the move has to come after both totals are updated.
    events_.push_back({std::move(name), std::move(value)});
    changed_.notify_all();
  });
  set_diagnostic_sink([this](std::string_view, std::string_view message) {
    std::lock_guard guard(lock_);
    logs_.emplace_back(message);
    changed_.notify_all();
  });
}

// Both sinks capture `this`, so they are removed before the members they write to are destroyed.
Recorder::~Recorder() {
  set_event_sink(nullptr);
  set_diagnostic_sink(nullptr);
}

std::vector<Event> Recorder::events(const std::string& name) const {
  std::lock_guard guard(lock_);
  std::vector<Event> found;
  for (const auto& e : events_) {
    if (e.name == name) found.push_back(e);
  }
  return found;
}

std::string Recorder::shell_text(const std::string& id) const {
  std::lock_guard guard(lock_);
  auto it = texts_.find("ssh-data-" + id);
  return it == texts_.end() ? std::string() : it->second;
}

std::size_t Recorder::shell_size(const std::string& id) const {
  std::lock_guard guard(lock_);
  auto it = texts_.find("ssh-data-" + id);
  return it == texts_.end() ? 0 : it->second.size();
}

std::size_t Recorder::take_unacknowledged(const std::string& id) {
  std::lock_guard guard(lock_);
  // Reading and resetting under one lock means a chunk arriving meanwhile is counted in this call
  // or the next, never in both or neither.
  return std::exchange(unacknowledged_["ssh-data-" + id], 0);
}

// The thread holds a reference to the recorder, so the recorder must outlive this object. `stop_`
// is declared before `thread_` and is thus initialised before the loop first reads it.
Acknowledger::Acknowledger(Recorder& recorder, std::string id)
    : thread_([this, &recorder, id = std::move(id)] {
        while (!stop_) {
          if (const std::size_t units = recorder.take_unacknowledged(id)) {
            call("ssh_shell_ack", Json{{"id", id}, {"chars", units}});
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      }) {}

Acknowledger::~Acknowledger() {
  stop_ = true;
  thread_.join();
}

bool Recorder::wait(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::size_t seen = 0;
    {
      std::lock_guard guard(lock_);
      seen = events_.size() + logs_.size();
    }
    // `ready` runs without the lock because callers' predicates use Recorder methods that take it
    // themselves, and std::mutex can't be locked twice by one thread.
    if (ready()) return true;
    std::unique_lock guard(lock_);
    // Only sleep when nothing arrived since `seen` was taken, so no wake-up is missed.
    const bool arrived = changed_.wait_until(guard, deadline, [&] { return events_.size() + logs_.size() != seen; });
    if (!arrived) {
      guard.unlock();
      // On timeout the condition gets one last look, which also covers predicates that depend on
      // something other than events or logs.
      return ready();
    }
  }
}

bool Recorder::wait_for_shell_text(const std::string& id, const std::string& needle, std::chrono::milliseconds limit) {
  // Searches only what arrived since the last look, so waiting on megabytes of output stays cheap.
  std::size_t from = 0;
  const std::string event = "ssh-data-" + id;
  return wait(
      [&] {
        std::lock_guard guard(lock_);
        const std::string& text = texts_[event];
        if (text.find(needle, from) != std::string::npos) return true;
        // Steps back by the needle's length less one, so a match split between two events is still
        // found. With a 4-byte needle and 10 bytes of text the next search starts at 7.
        from = text.size() >= needle.size() ? text.size() - needle.size() + 1 : 0;
        return false;
      },
      limit);
}

bool Recorder::saw_log(const std::string& message) const {
  std::lock_guard guard(lock_);
  for (const auto& m : logs_) {
    // The whole message must match; a log line that merely contains it doesn't count.
    if (m == message) return true;
  }
  return false;
}

VariantSshd::VariantSshd(const fs::path& dir, const std::string& variant) : dir_(dir) {
  const std::string command = std::string(VINTRAL_SSHD_SCRIPT) + " start '" + dir.string() + "' " + variant + " >/dev/null";
  // A failed start leaves the port at 0. The destructor runs the stop command in either case.
  if (std::system(command.c_str()) != 0) return;
  std::ifstream in(dir / "sshd.env");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SSH_PORT=", 0) == 0) port_ = static_cast<std::uint16_t>(std::stoi(line.substr(9)));
  }
}

VariantSshd::~VariantSshd() {
  const std::string command = std::string(VINTRAL_SSHD_SCRIPT) + " stop '" + dir_.string() + "'";
  (void)std::system(command.c_str());
}

Relay::Relay(std::uint16_t target_port) : target_port_(target_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in `address` is still zero, so the system picks a free one, which getsockname then
  // reports.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0) return;
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (::pipe(wake_) != 0) return;
  thread_ = std::thread([this] { run(); });
}

Relay::~Relay() {
  // The state is set before the wake-up byte, so the thread sees the new value once poll returns.
  // Descriptors are closed only after the join, since the thread still polls them until then.
  state_ = 3;
  if (wake_[1] >= 0) (void)::write(wake_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  for (int fd : {listener_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void Relay::freeze() {
  // The poll has no timeout, so without the byte the thread would keep watching the old set of
  // sockets and pass on one more piece.
  state_ = 1;
  (void)::write(wake_[1], "x", 1);
}

void Relay::freeze_after(std::size_t bytes) { bytes_to_freeze_ = static_cast<long long>(bytes); }

void Relay::cut() {
  state_ = 2;
  (void)::write(wake_[1], "x", 1);
}

// Slot 0 is the wake-up pipe, slot 1 the listener, and pair i takes slots 2+2i (client) and 3+2i
// (server). Outside the passing state the pairs are left out of the set, so their data stays
// unread in the sockets while new connections are still accepted.
void Relay::run() {
  struct Pair {
    int client, server;
  };
  std::vector<Pair> pairs;
  const auto close_pair = [](const Pair& pair) {
    ::close(pair.client);
    ::close(pair.server);
  };
  std::vector<char> buffer(65536);
  while (state_ != 3) {
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    if (state_ == 0) {
      for (const auto& pair : pairs) {
        fds.push_back({pair.client, POLLIN, 0});
        fds.push_back({pair.server, POLLIN, 0});
      }
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) {
      (void)::read(wake_[0], buffer.data(), buffer.size());
      if (state_ == 2) {
        for (const auto& pair : pairs) close_pair(pair);
        pairs.clear();
      }
      // Starts over because `fds` may now name sockets that were just closed.
      continue;
    }
    std::vector<bool> ended(pairs.size(), false);
    for (std::size_t i = 2; i < fds.size(); ++i) {
      // Slot 5, for example, is the server side of pair 1. Once one side has ended, the other
      // side's event is ignored, as both are closed below.
      if (!fds[i].revents || ended[(i - 2) / 2]) continue;
      const Pair& pair = pairs[(i - 2) / 2];
      const int from = fds[i].fd, to = from == pair.client ? pair.server : pair.client;
      const ssize_t n = ::read(from, buffer.data(), buffer.size());
      bool ok = n > 0;
      for (ssize_t done = 0; ok && done < n;) {
        const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
        ok = w > 0;
        done += w;
      }
      if (!ok) ended[(i - 2) / 2] = true;
      // The piece has already been forwarded whole when it is counted, so the freeze may come
      // late: after freeze_after(100), two reads of 60 leave 40 and then -20, and 120 bytes have
      // passed. -1 means no freeze is pending.
      if (ok && from == pair.server && bytes_to_freeze_ >= 0 && (bytes_to_freeze_ -= n) <= 0) {
        bytes_to_freeze_ = -1;
        state_ = 1;
        break;
      }
    }
    // Goes backwards so that erasing a pair doesn't shift the ones still to be visited. Accepting
    // comes afterwards because `ended` has no entry for a new pair.
    for (std::size_t i = pairs.size(); i-- > 0;) {
      if (!ended[i]) continue;
      close_pair(pairs[i]);
      pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (fds[1].revents) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(target_port_);
      if (client >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        pairs.push_back({client, server});
      } else {
        if (client >= 0) ::close(client);
        ::close(server);
      }
    }
  }
  for (const auto& pair : pairs) close_pair(pair);
}

void SshServerTest::SetUp() {
  // Returns from SetUp when there is no server. TearDown still copes, since no ids or shells have
  // been noted by then.
  REQUIRE_SSHD();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = fs::temp_directory_path() / ("vintral-ssh-test-" + std::to_string(::getpid()) + "-" + info->name());
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  known_hosts_ = dir_ / "known_hosts";
  ::setenv("VINTRAL_KNOWN_HOSTS", known_hosts_.c_str(), 1);
  set_ssh_timings(SshTimings{});
  // Recording starts before the commands are bound, so no event of theirs is missed.
  recorder_ = std::make_unique<Recorder>();
  register_ssh_commands();
}

void SshServerTest::TearDown() {
  // Disconnecting ends the readers, and the recorder must still be alive to see their exit
  // messages. Commands are unbound only after that, because this call needs them.
  for (const auto& id : ids_) call("ssh_disconnect", Json{{"id", id}});
  for (const auto& id : shells_) {
    EXPECT_TRUE(recorder_->wait([&] { return recorder_->saw_log("SSH reader thread exited for session " + id); },
                                std::chrono::seconds(10)))
        << "reader of " << id << " still running";
  }
  recorder_.reset();
  unbind_all_commands();
  set_ssh_timings(SshTimings{});
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string SshServerTest::new_id() {
  std::string id = "session-test-" + std::to_string(ids_.size() + 1) + "-" + std::to_string(::getpid());
  // Noting the id here is what gets it disconnected in TearDown, even if the test never connects
  // it.
  ids_.push_back(id);
  return id;
}

Json SshServerTest::password_args(const std::string& id) const {
  return Json{{"id", id},
              {"host", sshd()->host},
              {"port", sshd()->port},
              {"username", sshd()->user},
              {"authMethod", "password"},
              {"password", sshd()->password}};
}

CommandResult SshServerTest::connect_with_password(const std::string& id) { return call("ssh_connect", password_args(id)); }

void SshServerTest::open_shell(const std::string& id) {
  auto connected = connect_with_password(id);
  ASSERT_TRUE(connected.ok) << connected.value;
  auto opened = call("ssh_shell_open", Json{{"id", id}});
  ASSERT_TRUE(opened.ok) << opened.value;
  // Noted only once the open succeeded, as a failed one has no reader to wait for, yet before the
  // last check so that a failure there doesn't skip the wait.
  shells_.push_back(id);
  ASSERT_EQ(opened.value, "");
}

}  // namespace vintral::ssh::testing
