#include "ssh/auth_prompts.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "lib/events.h"
#include "ssh/ssh_timings.h"

namespace vintral::ssh {
namespace {

// Where answers for one waiting prompt arrive.
struct Mailbox {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<SecretText> answers;
  bool replaced = false;  // a newer prompt for the same id took the table entry
  bool closed = false;    // the prompt has stopped waiting
  bool answered = false;  // it stopped with an answer: a repeated answer is taken and ignored
};
using MailboxPtr = std::shared_ptr<Mailbox>;

std::mutex g_pending_lock;
std::map<std::string, MailboxPtr>& pending_prompts() {
  static std::map<std::string, MailboxPtr> table;
  return table;
}

std::atomic<std::uint64_t> g_next_nonce{1};

void register_mailbox(const std::string& id, const MailboxPtr& mailbox) {
  MailboxPtr older;
  {
    std::lock_guard guard(g_pending_lock);
    auto& slot = pending_prompts()[id];
    older = std::move(slot);
    slot = mailbox;
  }
  if (older) {
    std::lock_guard guard(older->lock);
    older->replaced = true;
    older->arrived.notify_all();
  }
}

// Removes the entry only while it is still this prompt's: a newer prompt's entry stays answerable.
void unregister_mailbox(const std::string& id, const MailboxPtr& mailbox) {
  std::lock_guard guard(g_pending_lock);
  auto it = pending_prompts().find(id);
  if (it != pending_prompts().end() && it->second == mailbox) pending_prompts().erase(it);
}

}  // namespace

SecretText prompt_user(const std::string& id, const std::string& prompt, bool echo) {
  const SshTimings timings = ssh_timings();
  auto mailbox = std::make_shared<Mailbox>();
  register_mailbox(id, mailbox);
  const std::uint64_t nonce = g_next_nonce.fetch_add(1);
  const std::string event = "ssh-auth-prompt-" + id;
  const Json payload{{"sessionId", id}, {"nonce", nonce}, {"instructions", ""}, {"prompt", prompt}, {"echo", echo}};

  SecretText answer;
  {
    std::unique_lock guard(mailbox->lock);
    for (int emission = 0; emission < timings.prompt_emissions; ++emission) {
      guard.unlock();
      emit_event(event, payload);
      guard.lock();
      const bool woke = mailbox->arrived.wait_for(guard, timings.prompt_interval,
                                                  [&] { return !mailbox->answers.empty() || mailbox->replaced; });
      if (woke) break;
    }
    if (!mailbox->answers.empty()) {
      answer = std::move(mailbox->answers.front());
      mailbox->answered = true;
    }
    mailbox->answers.clear();
    mailbox->closed = true;
  }
  // An answered prompt stays in the table, closed, until the next prompt for the id or the end of
  // the connect, so a second answer sent in the meantime (a double submit) is not an error.
  if (!mailbox->answered) unregister_mailbox(id, mailbox);
  return answer;
}

void forget_answered_prompt(const std::string& id) {
  std::lock_guard guard(g_pending_lock);
  auto it = pending_prompts().find(id);
  if (it == pending_prompts().end()) return;
  std::lock_guard mailbox_guard(it->second->lock);
  if (it->second->closed) pending_prompts().erase(it);
}

CommandResult auth_respond(const std::string& id, SecretText answer) {
  MailboxPtr mailbox;
  {
    std::lock_guard guard(g_pending_lock);
    auto it = pending_prompts().find(id);
    if (it == pending_prompts().end()) return CommandResult::failure("No pending auth prompt for this session");
    mailbox = it->second;
  }
  std::lock_guard guard(mailbox->lock);
  if (mailbox->closed && mailbox->answered) return CommandResult::success();  // taken and ignored
  if (mailbox->closed || mailbox->replaced) return CommandResult::failure("Auth prompt is no longer waiting");
  mailbox->answers.push_back(std::move(answer));
  mailbox->arrived.notify_all();
  return CommandResult::success();
}

}  // namespace vintral::ssh
