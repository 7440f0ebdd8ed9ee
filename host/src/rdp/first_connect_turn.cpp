/*
 * Lets one connect at a time through until the first success, using two process-wide flags under
 * one mutex.
 */
#include "rdp/first_connect_turn.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vintral::rdp {
namespace {

std::mutex turn_lock;
std::condition_variable turn_changed;
bool stack_warm = false;
bool turn_taken = false;

}  // namespace

FirstConnectTurn::FirstConnectTurn(const std::function<bool()>& give_up) {
  std::unique_lock lock(turn_lock);
  while (!stack_warm && turn_taken) {
    if (give_up()) return;
    // Cancels and the connect's time limit are seen within this pause.
    turn_changed.wait_for(lock, std::chrono::milliseconds(50));
  }
  granted_ = true;
  // On a warm stack no turn is taken, so the destructor has none to give back.
  if (!stack_warm) holds_turn_ = turn_taken = true;
}

void FirstConnectTurn::connected() {
  std::lock_guard lock(turn_lock);
  // Nobody is notified here: waiters see the flag when the destructor notifies, or after their 50
  // ms pause.
  stack_warm = true;
}

FirstConnectTurn::~FirstConnectTurn() {
  if (!holds_turn_) return;
  {
    std::lock_guard lock(turn_lock);
    turn_taken = false;
  }
  turn_changed.notify_all();
}

}  // namespace vintral::rdp
