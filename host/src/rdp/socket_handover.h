#pragma once

#include <optional>

namespace vintral::rdp {

// The number under which the stack is given our connected socket. The stack may close that number
// and later try to use it again (a negotiation that falls back to another protocol does), so the
// number comes from the top of the process's descriptor range, where opens elsewhere (lowest free
// number first) never reach, and no other connect is given it while this one holds it: a second use
// by the stack finds it closed instead of someone else's descriptor.
class HandedOverSocket {
 public:
  // Moves `fd` (closed here on success) to a reserved high number; nothing when no such number is
  // free, and then `fd` is left as it was.
  static std::optional<HandedOverSocket> take(int fd);
  HandedOverSocket(HandedOverSocket&& other) noexcept : number_(other.number_) { other.number_ = -1; }
  HandedOverSocket& operator=(HandedOverSocket&&) = delete;
  HandedOverSocket(const HandedOverSocket&) = delete;
  ~HandedOverSocket();  // frees the reservation (the stack has closed the socket by then)

  int number() const { return number_; }
  // Closes the socket ourselves: the stack never took it over.
  void close_unused();

 private:
  explicit HandedOverSocket(int number) : number_(number) {}
  int number_ = -1;
};

// Numbers reserved right now; for tests.
int reserved_handover_numbers();

}  // namespace vintral::rdp
