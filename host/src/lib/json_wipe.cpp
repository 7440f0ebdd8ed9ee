/*
 * Zeroes strings in place, using a stack of pointers into the value.
 */
#include "lib/json_wipe.h"

#include <string.h>

#include <vector>

namespace vintral {

void wipe_texts(Json& value) {
  std::vector<Json*> pending{&value};
  while (!pending.empty()) {
    Json* next = pending.back();
    pending.pop_back();
    if (next->is_string()) {
      auto& text = next->get_ref<std::string&>();
      // Unlike memset, this is not optimised away when the text is freed soon after.
      explicit_bzero(text.data(), text.size());
    } else if (next->is_structured()) {
      for (auto& child : *next) pending.push_back(&child);
    }
  }
}

}  // namespace vintral
