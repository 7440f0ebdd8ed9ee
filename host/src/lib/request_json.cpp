#include "lib/request_json.h"

#include <fmt/format.h>

#include <unordered_map>
#include <utility>
#include <vector>

namespace vintral {
namespace {

// Objects up to this size find a repeated key by a plain scan; larger ones keep an index.
constexpr std::size_t kScanLimit = 16;

// Builds the value from the parser's events with an explicit stack. The library's own builder
// looks every key up in the ordered object, which is quadratic in the number of keys.
class RequestBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return place(Json(nullptr)) != nullptr; }
  bool boolean(bool value) { return place(Json(value)) != nullptr; }
  bool number_integer(number_integer_t value) { return place(Json(value)) != nullptr; }
  bool number_unsigned(number_unsigned_t value) { return place(Json(value)) != nullptr; }
  bool number_float(number_float_t value, const string_t&) { return place(Json(value)) != nullptr; }
  bool string(string_t& value) { return place(Json(std::move(value))) != nullptr; }
  bool binary(binary_t& value) { return place(Json::binary(std::move(value))) != nullptr; }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& name) {
    key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    reason_ = error.what();
    return false;
  }

  Json& root() { return root_; }
  const std::string& reason() const { return reason_; }

 private:
  struct Frame {
    Json* container;
    std::unordered_map<std::string, std::size_t> index;  // only once the object outgrows kScanLimit
  };

  bool open(Json empty) {
    if (stack_.size() >= kMaxRequestDepth) {
      reason_ = fmt::format("nested deeper than {} levels", kMaxRequestDepth);
      return false;
    }
    Json* slot = place(std::move(empty));
    stack_.push_back(Frame{slot, {}});
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  // Puts a value where the parser is; the open containers never grow while a child is open,
  // so the pointers on the stack stay valid.
  Json* place(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& top = stack_.back();
    if (top.container->is_array()) {
      auto& array = top.container->get_ref<Json::array_t&>();
      array.push_back(std::move(value));
      return &array.back();
    }
    auto& object = top.container->get_ref<Json::object_t&>();
    if (auto* existing = find_key(top, object)) {
      *existing = std::move(value);
      return existing;
    }
    if (!top.index.empty() || object.size() >= kScanLimit) {
      if (top.index.empty())
        for (std::size_t i = 0; i < object.size(); ++i) top.index.emplace((object.begin() + static_cast<std::ptrdiff_t>(i))->first, i);
      top.index.emplace(key_, object.size());
    }
    object.emplace_back(std::move(key_), std::move(value));
    return &object.back().second;
  }

  Json* find_key(Frame& frame, Json::object_t& object) {
    if (!frame.index.empty()) {
      auto it = frame.index.find(key_);
      return it == frame.index.end() ? nullptr : &(object.begin() + static_cast<std::ptrdiff_t>(it->second))->second;
    }
    for (auto& [name, value] : object)
      if (name == key_) return &value;
    return nullptr;
  }

  Json root_;
  std::vector<Frame> stack_;
  std::string key_;
  std::string reason_;
};

}  // namespace

std::variant<Json, std::string> parse_request_json(std::string_view text) {
  RequestBuilder builder;
  if (!Json::sax_parse(text, &builder)) {
    std::string reason = builder.reason().empty() ? std::string("not valid JSON") : builder.reason();
    return reason;
  }
  return std::move(builder.root());
}

}  // namespace vintral
