#include "lib/keychain/secret_buffer.h"

namespace vintral::keychain {

void secure_zero(void* data, std::size_t size) {
  // Writes through a volatile pointer are observable behaviour, so they survive optimisation.
  auto* p = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

void wipe(std::string& text) {
  // Growing to the capacity never reallocates and makes the whole buffer addressable.
  text.resize(text.capacity());
  secure_zero(text.data(), text.size());
  text.clear();
}

}  // namespace vintral::keychain
