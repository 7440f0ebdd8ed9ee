/*
 * Answers the page's requests for app: addresses from assets held by the program, without touching
 * the network. WebKit calls serve for each request; it checks the origin, looks up the path, and
 * finishes the request once, with either a response or a not-found error. The body's bytes are
 * handed over without a copy.
 */
#include "shell/asset_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "shell/shell_state.h"

namespace vintral::shell {
namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  ShellState& s = state();
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_local_origin_uri(uri)) return finish_not_found(request);
  std::string path = std::string(uri).substr(local_origin().size());
  auto answer = serve_asset(s.context.assets, path, s.context.config.content_security_policy, s.nonce);
  if (!answer) return finish_not_found(request);

  // The bytes point into this string, so it lives on the heap and is deleted with the last
  // reference to them, which may be long after serve returns.
  auto* body = new std::string(std::move(answer->body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, answer->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer->content_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", local_origin().c_str());
  if (answer->content_security_policy)
    soup_message_headers_append(headers, "Content-Security-Policy", answer->content_security_policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop only our own references; WebKit keeps the response, and through it the stream and
  // bytes, until the body has been read.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, "app", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

}  // namespace vintral::shell
