/*
 * Answers page requests from a table of brotli-compressed files. serve_asset drives the work: it
 * resolves the request path to a table key, decompresses that entry and picks the content type
 * from the key. For HTML it also writes the same nonce into the policy and into the page, since a
 * browser runs a nonced script just when the two agree. The table is filled once by
 * make_asset_table and merely read afterwards.
 */
#include "lib/asset_table.h"

#include <brotli/decode.h>
#include <fmt/format.h>
#include <glib.h>

#include <sys/random.h>

#include <memory>

namespace vintral {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Given a null third argument, GLib accepts every validly escaped character, including an escaped
// slash. The result is GLib memory, hence g_free as the deleter.
std::string percent_decode(std::string_view text) {
  std::unique_ptr<char, decltype(&g_free)> decoded(g_uri_unescape_segment(text.data(), text.data() + text.size(), nullptr),
                                                   g_free);
  // A malformed escape ("%zz", "%00") leaves the text as it came: it then simply finds nothing.
  return decoded ? std::string(decoded.get()) : std::string(text);
}

// Table keys start with "/", while the rest of the code passes them without it; the slash is put
// back here.
const std::string_view* find(const AssetTable& table, const std::string& key) {
  auto it = table.files.find("/" + key);
  return it == table.files.end() ? nullptr : &it->second;
}

std::optional<std::string> brotli_decompress(std::string_view stored) {
  std::string out;
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::size_t available_in = stored.size();
  const auto* next_in = reinterpret_cast<const uint8_t*>(stored.data());
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // The decompressed size is not known up front, so the buffer grows by four times the input or 64
  // KiB, whichever is more: 10,000 bytes get 65,536 a round, 100,000 get 400,000. Truncated input
  // ends the loop with a different result and is refused below.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    const std::size_t offset = out.size();
    out.resize(offset + std::max<std::size_t>(stored.size() * 4, 64 * 1024));
    std::size_t available_out = out.size() - offset;
    // Taken anew in each round, because resize may have moved the buffer.
    auto* next_out = reinterpret_cast<uint8_t*>(out.data() + offset);
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    // Cuts off what the decoder left unused, so the next round continues right after the last
    // written byte.
    out.resize(out.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

AssetTable make_asset_table(std::span<const EmbeddedFile> files, std::vector<std::string> script_hashes) {
  AssetTable table;
  // The table holds views, not copies, so the embedded data must outlive it. For a duplicate path
  // emplace keeps the first entry.
  for (const auto& file : files) table.files.emplace(file.path, file.bytes);
  table.script_hashes = std::move(script_hashes);
  return table;
}

std::string resolve_asset_path(const AssetTable& table, std::string_view request_path) {
  std::string_view path = request_path;
  // Cut before decoding, so an escaped "%3F" stays part of the file name.
  path = path.substr(0, path.find_first_of("?#"));
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string key = percent_decode(path);
  if (key.empty()) {
    key = "index.html";
  } else if (key.front() == '/') {
    key.erase(0, 1);
  }
  // "/docs/" has become "docs" by now and tries "docs", "docs.html" and "docs/index.html" in that
  // order.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"})
    if (find(table, candidate) != nullptr) return candidate;
  g_debug("Asset `%s` not found; fallback to index.html", key.c_str());
  return find(table, "index.html") != nullptr ? "index.html" : "";
}

std::string content_type_for(std::string_view path) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
  };
  // The comparison is case-sensitive: "a.PNG" gets the generic type at the end.
  for (const auto& [extension, type] : kTypes)
    if (ends_with(path, extension)) return std::string(type);
  return "application/octet-stream";
}

std::string policy_with_shell_scripts(std::string_view policy, const std::vector<std::string>& script_hashes,
                                      std::string_view nonce) {
  std::string extra;
  for (const auto& hash : script_hashes) extra += " " + hash;
  extra += fmt::format(" 'nonce-{}'", nonce);
  std::string result(policy);
  const std::string_view directive = "script-src";
  std::size_t at = result.find(directive);
  if (at == std::string::npos) return result + fmt::format("; script-src 'self'{}", extra);
  // The additions go in front of the directive's closing ';', or at the end of the text if it is
  // the last one.
  std::size_t end = result.find(';', at);
  result.insert(end == std::string::npos ? result.size() : end, extra);
  return result;
}

std::optional<AssetResponse> serve_asset(const AssetTable& table, std::string_view request_path,
                                         std::string_view policy, std::string_view nonce) {
  std::string key = resolve_asset_path(table, request_path);
  if (key.empty()) return std::nullopt;
  // The pointer is not null here, because a non-empty key has already been found in the table.
  auto body = brotli_decompress(*find(table, key));
  if (!body) return std::nullopt;
  AssetResponse response{key, std::move(*body), content_type_for(key), std::nullopt};
  if (ends_with(key, ".html")) {
    response.content_security_policy = policy_with_shell_scripts(policy, table.script_hashes, nonce);
    replace_all(response.body, kNoncePlaceholder, nonce);
  }
  return response;
}

std::string make_nonce() {
  guint8 bytes[32];
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or fail when interrupted; the loop asks again for
  // what is still missing. The 32 bytes become 44 base64 characters.
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  gchar* encoded = g_base64_encode(bytes, sizeof bytes);
  std::string nonce(encoded);
  g_free(encoded);
  return nonce;
}

}  // namespace vintral
