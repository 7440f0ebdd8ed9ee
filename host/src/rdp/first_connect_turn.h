#pragma once

#include <functional>

namespace vintral::rdp {

// FreeRDP 2 builds several process-wide objects the first time a connection needs them (its TLS
// socket methods, its security-package buffer table, loggers) without a lock. Until one connection
// has come through, connections therefore take turns; once one has, they run side by side.
class FirstConnectTurn {
 public:
  // Waits for the turn while the stack is not warm yet; gives up when `give_up` says so.
  explicit FirstConnectTurn(const std::function<bool()>& give_up);
  ~FirstConnectTurn();
  FirstConnectTurn(const FirstConnectTurn&) = delete;
  FirstConnectTurn& operator=(const FirstConnectTurn&) = delete;

  bool granted() const { return granted_; }
  // The connection came through: every shared object of the stack exists from now on.
  void connected();

 private:
  bool granted_ = false;
  bool holds_turn_ = false;
};

}  // namespace vintral::rdp
