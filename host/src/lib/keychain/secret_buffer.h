#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vintral::keychain {

// Overwrites memory with zeros in a way the compiler may not drop as a dead store.
void secure_zero(void* data, std::size_t size);

// Zeros a string's whole buffer (short strings live inside the object) and empties it.
void wipe(std::string& text);

// The encoded form of a secret. Its buffer is zeroed when the bytes are released;
// it can be moved but not copied, so no stray copy is left behind.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::size_t size) : bytes_(size) {}
  SecretBytes(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}
  ~SecretBytes() { clear(); }

  SecretBytes(SecretBytes&&) noexcept = default;
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      clear();
      bytes_ = std::move(other.bytes_);
    }
    return *this;
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  void clear() {
    secure_zero(bytes_.data(), bytes_.size());
    bytes_.clear();
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vintral::keychain
