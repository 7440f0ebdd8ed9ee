#pragma once

#include <span>
#include <string_view>

namespace vintral {

// Files compiled into the executable by the build's embed_files step.
struct EmbeddedFile {
  std::string_view path;   // "/assets/index-1a2b.js"
  std::string_view bytes;  // Brotli-compressed
};

struct EmbeddedText {
  std::string_view name;
  std::string_view text;
  std::string_view sha256_base64;  // for the security policy's script hashes
};

struct EmbeddedImage {
  int width = 0;
  int height = 0;
  std::string_view rgba;  // rows top to bottom, 4 bytes a pixel
};

// The built front end; generated from the folder named by VINTRAL_WEB_DIST.
std::span<const EmbeddedFile> built_in_assets();
// Configuration files and the shell's page scripts, by file name.
std::span<const EmbeddedText> built_in_texts();
// The default window icon.
EmbeddedImage built_in_icon();

// The text of one built-in file; empty when there is none of that name.
const EmbeddedText* find_built_in_text(std::string_view name);

}  // namespace vintral
