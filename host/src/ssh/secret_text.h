#pragma once

#include <string.h>

#include <string>

namespace vintral::ssh {

// Overwrites a secret's bytes before the string lets go of them.
inline void wipe(std::string& secret) {
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

// Holds a password, key or prompt answer and wipes it when it goes out of scope.
class SecretText {
 public:
  SecretText() = default;
  // Takes the secret out of `source`, leaving it wiped.
  explicit SecretText(std::string& source) : value_(source) { wipe(source); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  // Copies, then wipes the source: a moved-from short string would keep its bytes.
  SecretText(SecretText&& other) noexcept : value_(other.value_) { wipe(other.value_); }
  SecretText& operator=(SecretText&& other) noexcept {
    if (this != &other) {
      wipe(value_);
      value_ = other.value_;
      wipe(other.value_);
    }
    return *this;
  }
  ~SecretText() { wipe(value_); }

  const std::string& value() const { return value_; }
  bool empty() const { return value_.empty(); }

 private:
  std::string value_;
};

}  // namespace vintral::ssh
