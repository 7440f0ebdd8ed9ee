// The page's only way to the host. Frames of any other origin, opaque ones (sandboxed or srcdoc
// frames) included, never get the function, so nothing they run reaches a command.
#include "shell/page_extension/request_channel.h"

#include <cstring>

namespace vintral::page_extension {
namespace {

constexpr const char* kRequestMessage = "vintral-request";
constexpr const char* kSendFunction = "__VINTRAL_SEND__";

// Filled by install_request_channel before its signal handler is connected. While it is empty,
// is_own_uri refuses every address.
std::string g_origin;

bool is_own_uri(const char* uri) {
  if (uri == nullptr || g_origin.empty()) return false;
  return std::strncmp(uri, g_origin.c_str(), g_origin.size()) == 0 &&
         (uri[g_origin.size()] == '/' || uri[g_origin.size()] == 0);
}

// One request on its way: the page's callback, kept until the host answers.
struct InFlight {
  // Holds a reference taken in send_request and released in on_answer.
  JSCValue* done;
};

void answer_page(JSCValue* done, const char* text) {
  JSCContext* context = jsc_value_get_context(done);
  JSCValue* reply = jsc_value_new_string(context, text);
  JSCValue* result = jsc_value_function_call(done, JSC_TYPE_VALUE, reply, G_TYPE_NONE);
  if (result != nullptr) g_object_unref(result);
  g_object_unref(reply);
  // An exception thrown by the page's callback would otherwise stay pending on the context.
  jsc_context_clear_exception(context);
}

// Runs once the send has completed. A failed send and a reply that isn't a string both become the
// error text, so the page's callback is called either way.
void on_answer(GObject* page, GAsyncResult* outcome, gpointer data) {
  auto* request = static_cast<InFlight*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), outcome, &error);
  GVariant* parameter = reply != nullptr ? webkit_user_message_get_parameters(reply) : nullptr;
  if (parameter != nullptr && g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) {
    answer_page(request->done, g_variant_get_string(parameter, nullptr));
  } else {
    answer_page(request->done, R"({"ok":false,"error":"The host did not answer the request"})");
  }
  if (reply != nullptr) g_object_unref(reply);
  if (error != nullptr) g_error_free(error);
  g_object_unref(request->done);
  delete request;
}

// Without a callable `done` there is nobody to answer, so the call is dropped silently. The page's
// address is checked again on each call, not just when the function was installed.
void send_request(JSCValue* text, JSCValue* done, gpointer data) {
  auto* page = static_cast<WebKitWebPage*>(data);
  if (!jsc_value_is_function(done)) return;
  if (!jsc_value_is_string(text) || !is_own_uri(webkit_web_page_get_uri(page))) {
    answer_page(done, R"({"ok":false,"error":"Malformed request: expected the request as JSON text"})");
    return;
  }
  char* request_text = jsc_value_to_string(text);
  // A string GVariant must hold valid UTF-8. The repaired text is a new allocation, so the old one
  // is freed.
  if (!g_utf8_validate(request_text, -1, nullptr)) {
    char* valid = g_utf8_make_valid(request_text, -1);
    g_free(request_text);
    request_text = valid;
  }
  // The variant takes ownership of `request_text`, which must not be freed here.
  WebKitUserMessage* message = webkit_user_message_new(kRequestMessage, g_variant_new_take_string(request_text));
  auto* request = new InFlight{JSC_VALUE(g_object_ref(done))};
  webkit_web_page_send_message_to_view(page, message, nullptr, on_answer, request);
}

void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame) || !is_own_uri(webkit_frame_get_uri(frame))) return;
  JSCContext* context = webkit_frame_get_js_context(frame);
  // Both arguments arrive as plain script values, so send_request has to check their types itself.
  JSCValue* function = jsc_value_new_function(context, kSendFunction, G_CALLBACK(send_request), page, nullptr,
                                              G_TYPE_NONE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* window = jsc_context_get_global_object(context);
  // Configurable but not writable: plain assignment in the page can't replace the function, though
  // redefining the property can.
  jsc_value_object_define_property_data(window, kSendFunction, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(window);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

void install_request_channel(WebKitWebExtension*, const std::string& origin) {
  g_origin = origin;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}

}  // namespace vintral::page_extension
