/*
 * Feeds a scrollback chunks of very different sizes and, after each append, compares its text with
 * the tail of everything sent so far. Input and expectation both come from numbered(), which
 * derives each byte from its position in the stream, so the full input need not be stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ssh/session_table.h"

namespace vintral::ssh {
namespace {

constexpr std::size_t kLimit = Scrollback::kLimit;

// Distinct bytes at every position, so a wrong cut shows.
std::string numbered(std::size_t from, std::size_t size) {
  std::string out(size, '\0');
  // The pattern repeats every 23 bytes, so being off by a 4096-byte block still shows, as a shift
  // of 2 letters.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (from + i) % 23);
  return out;
}

TEST(Scrollback, KeepsExactlyTheLastBytesWhateverTheChunkSizes) {
  struct Case {
    const char* name;
    std::vector<std::size_t> chunks;
  };
  const std::vector<Case> cases = {
      {"little", {5, 7}},
      {"exactly the limit", {kLimit}},
      {"many small past the limit", std::vector<std::size_t>(600, 4096)},
      {"large events past twice the limit", std::vector<std::size_t>(40, 65536)},
      {"one chunk larger than the limit", {100, kLimit + 3}},
      {"limit less one, then two", {kLimit - 1, 2}},
      {"mixed", {1, kLimit - 1, 3, 2 * kLimit - 5, 7, 65536, 65536, 65536, 65536, 65536}},
  };
  for (const auto& c : cases) {
    Scrollback scrollback;
    std::size_t total = 0;
    for (std::size_t size : c.chunks) {
      const std::string bytes = numbered(total, size);
      scrollback.append(bytes.data(), bytes.size());
      total += size;
      // For "limit less one, then two" the total is kLimit + 1 and kLimit bytes are kept, so the
      // expected text starts at stream position 1.
      const std::size_t kept = std::min(total, kLimit);
      ASSERT_EQ(scrollback.text(), numbered(total - kept, kept)) << c.name << " after " << total << " bytes";
    }
  }
}

}  // namespace
}  // namespace vintral::ssh
