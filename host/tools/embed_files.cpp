// Build-time tool: turns files into C++ sources that are compiled into the executable.
//   embed_files assets <out.cpp> <function> <folder>      every file, Brotli-compressed, keyed by "/relative/path"
//   embed_files texts  <out.cpp> <function> <name=file>... plain text with its SHA-256 (base64)
//   embed_files icon   <out.cpp> <function> <image> <size> the image scaled to size x size RGBA pixels
#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "embed_files: " << message << "\n";
  std::exit(1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A string literal split into lines; hex escapes everywhere keep it valid for any byte.
void write_literal(std::ostream& out, const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  if (bytes.empty()) {
    out << "\"\"";
    return;
  }
  for (std::size_t i = 0; i < bytes.size(); i += 64) {
    out << "\n    \"";
    for (std::size_t j = i; j < std::min(bytes.size(), i + 64); ++j) {
      const auto c = static_cast<unsigned char>(bytes[j]);
      out << "\\x" << digits[c >> 4] << digits[c & 15];
    }
    out << "\"";
  }
}

std::string brotli(const std::string& input) {
  std::string output(BrotliEncoderMaxCompressedSize(input.size()) + 64, '\0');
  std::size_t size = output.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                             reinterpret_cast<const uint8_t*>(input.data()), &size,
                             reinterpret_cast<uint8_t*>(output.data())))
    fail("compression failed");
  output.resize(size);
  return output;
}

std::string sha256_base64(const std::string& text) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* encoded = g_base64_encode(digest, length);
  std::string result(encoded);
  g_free(encoded);
  return result;
}

void write_if_changed(const fs::path& path, const std::string& text) {
  std::error_code ignored;
  if (fs::exists(path, ignored) && read_file(path) == text) return;  // keeps the object file up to date
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) fail("cannot write " + path.string());
}

std::string header(const std::string& function, const char* type) {
  std::ostringstream out;
  out << "// Generated at build time by embed_files; do not edit.\n#include \"lib/embedded.h\"\n\n"
      << "namespace vintral {\nnamespace {\nconst " << type << " kEntries[] = {";
  (void)function;
  return out.str();
}

int embed_assets(const fs::path& out_path, const std::string& function, const fs::path& folder) {
  if (!fs::is_directory(folder)) fail("no folder " + folder.string());
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::ostringstream out;
  out << header(function, "EmbeddedFile");
  for (const auto& file : files) {
    const std::string key = "/" + fs::relative(file, folder).generic_string();
    const std::string stored = brotli(read_file(file));
    out << "\n  {\"" << key << "\", {";
    write_literal(out, stored);
    out << ", " << stored.size() << "}},";
  }
  if (files.empty()) out << "\n  {\"\", {}},";
  out << "\n};\n}  // namespace\n\nstd::span<const EmbeddedFile> " << function << "() {\n  return {kEntries, "
      << (files.empty() ? "0u" : "std::size(kEntries)") << "};\n}\n\n}  // namespace vintral\n";
  write_if_changed(out_path, out.str());
  return 0;
}

int embed_texts(const fs::path& out_path, const std::string& function, int count, char** pairs) {
  std::ostringstream out;
  out << header(function, "EmbeddedText");
  for (int i = 0; i < count; ++i) {
    const std::string pair = pairs[i];
    const auto eq = pair.find('=');
    if (eq == std::string::npos) fail("expected name=file, got " + pair);
    const std::string text = read_file(pair.substr(eq + 1));
    out << "\n  {\"" << pair.substr(0, eq) << "\", {";
    write_literal(out, text);
    out << ", " << text.size() << "}, \"" << sha256_base64(text) << "\"},";
  }
  out << "\n};\n}  // namespace\n\nstd::span<const EmbeddedText> " << function
      << "() {\n  return {kEntries, std::size(kEntries)};\n}\n\n}  // namespace vintral\n";
  write_if_changed(out_path, out.str());
  return 0;
}

int embed_icon(const fs::path& out_path, const std::string& function, const fs::path& image, int size) {
  GError* error = nullptr;
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file_at_scale(image.c_str(), size, size, FALSE, &error);
  if (loaded == nullptr) fail(std::string("cannot load icon: ") + (error ? error->message : "unknown"));
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  std::string pixels;
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* data = gdk_pixbuf_read_pixels(rgba);
  for (int y = 0; y < size; ++y) pixels.append(reinterpret_cast<const char*>(data + y * stride), static_cast<std::size_t>(size) * 4);
  g_object_unref(rgba);
  std::ostringstream out;
  out << "// Generated at build time by embed_files; do not edit.\n#include \"lib/embedded.h\"\n\n"
      << "namespace vintral {\n\nEmbeddedImage " << function << "() {\n  return {" << size << ", " << size
      << ", {";
  write_literal(out, pixels);
  out << ", " << pixels.size() << "}};\n}\n\n}  // namespace vintral\n";
  write_if_changed(out_path, out.str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) fail("usage: embed_files assets|texts|icon <out.cpp> <function> ...");
  const std::string mode = argv[1];
  if (mode == "assets") return embed_assets(argv[2], argv[3], argv[4]);
  if (mode == "texts") return embed_texts(argv[2], argv[3], argc - 4, argv + 4);
  if (mode == "icon" && argc == 6) return embed_icon(argv[2], argv[3], argv[4], std::atoi(argv[5]));
  fail("unknown mode " + mode);
}
