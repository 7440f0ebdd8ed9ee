/*
 * Downloads one https address into memory with libcurl, within size and time limits. https_get
 * prepares the handle and runs the transfer on the calling thread; meanwhile curl passes each
 * piece of the body to on_body, and the two share a Transfer that lives on the stack of https_get.
 * When on_body stops a transfer, curl reports no more than a write error, so the real cause is
 * worked out afterwards from the Transfer and the HTTP status.
 */
#include "updater/https_fetch.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "updater/update_manifest.h"

namespace vintral::updater {
namespace {

void init_curl_once() {
  // Global set-up has to be finished before a handle is made; workers that arrive together wait
  // here for the first one.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  const FetchRequest* request = nullptr;
  CURL* curl = nullptr;
  FetchResponse response;
  // Set when a success body begins. It keeps on_start to one call and later shows https_get
  // whether a body came at all.
  bool started = false;
  std::string failure;  // set by the callbacks when they end the transfer
};

bool is_success(long status) { return status >= 200 && status < 300; }

// Curl goes on only if the full length is returned; CURL_WRITEFUNC_ERROR ends the transfer with
// CURLE_WRITE_ERROR.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (!transfer->started) {
    long status = 0;
    curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
    transfer->response.status = status;
    if (!is_success(status)) return CURL_WRITEFUNC_ERROR;  // the body of an error page is not wanted
    transfer->started = true;
    // Stays negative when the server announces no length, and on_start then gets nullopt.
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (transfer->request->on_start)
      transfer->request->on_start(announced >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(announced))
                                                 : std::nullopt);
  }
  // Checked before appending, so the stored body stays within the limit: with a limit of 100 and
  // 90 bytes held, a piece of 20 fails. CURLOPT_MAXFILESIZE_LARGE alone is not enough, as a length
  // may be missing or count compressed bytes.
  if (transfer->response.body.size() + length > transfer->request->max_bytes) {
    transfer->failure = fmt::format("the response is larger than {} bytes", transfer->request->max_bytes);
    return CURL_WRITEFUNC_ERROR;
  }
  transfer->response.body.append(data, length);
  if (transfer->request->on_chunk) transfer->request->on_chunk(length);
  return length;
}

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

std::variant<FetchResponse, std::string> https_get(const FetchRequest& request) {
  if (!is_https_url(request.url)) return std::string("only https addresses are allowed");
  init_curl_once();
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return std::string("the HTTP client could not start");
  Transfer transfer;
  transfer.request = &request;
  transfer.curl = curl.get();
  // Curl keeps a pointer to this list and does not copy it, so it must live until the transfer is
  // over.
  std::unique_ptr<curl_slist, SlistFree> headers(curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));
  char error[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // This covers the first address; the next option covers the redirects.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no alarm signals for name look-ups
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, request.connect_timeout_seconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, request.low_speed_bytes_per_second);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.low_speed_seconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, request.total_timeout_seconds);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  if (!request.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (!request.ca_file.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
    // Without this, curl could also accept CAs from its default folder besides the given file.
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }

  const CURLcode code = curl_easy_perform(c);
  // Read again here because on_body does not run for a response without a body.
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = status;
  // The order matters, from the most specific cause to the most general. An oversized body also
  // ends in CURLE_WRITE_ERROR, and its own text must win.
  if (!transfer.failure.empty()) return transfer.failure;
  if (code == CURLE_FILESIZE_EXCEEDED) return fmt::format("the response is larger than {} bytes", request.max_bytes);
  // An error page with a body lands here, since on_body refused it: a 404 gives "the server
  // answered 404".
  if (code == CURLE_WRITE_ERROR && !is_success(status)) return fmt::format("the server answered {}", status);
  if (code == CURLE_UNSUPPORTED_PROTOCOL) return std::string("a redirect left https");
  // Curl does not fill the buffer for every error, so the general text of the code stands in.
  if (code != CURLE_OK) return fmt::format("{}", error[0] != '\0' ? error : curl_easy_strerror(code));
  // An error status without a body counts as success for curl and is caught here.
  if (!is_success(status)) return fmt::format("the server answered {}", status);
  // An empty success body never reaches on_body, so the start is reported here with length 0.
  if (!transfer.started && request.on_start) request.on_start(std::uint64_t{0});
  return std::move(transfer.response);
}

}  // namespace vintral::updater
