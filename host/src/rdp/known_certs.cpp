/*
 * Keeps a text file with one line per server, made of a host and port key, a space and a
 * certificate fingerprint, and compares servers against it. check_certificate only reads and
 * returns a verdict, while record_certificate adds a line for a key that has none. Both hold the
 * same lock from reading the file to the end of their work. Errors travel as text and an empty
 * string means success, except in certificate_fingerprint, where an empty string means failure.
 */
#include "rdp/known_certs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vintral::rdp {
namespace {

std::mutex g_store_lock;  // one writer at a time within the process

std::string entry_key(std::string_view host, std::uint16_t port) {
  std::string lowered(host);
  // Host names do not depend on case, so one server typed in two ways gets one key.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A colon in the host means an IPv6 address; the brackets keep its last group apart from the
  // port, as in [fe80::1]:3389.
  if (lowered.find(':') != std::string::npos) return fmt::format("[{}]:{}", lowered, port);
  return fmt::format("{}:{}", lowered, port);
}

std::string errno_text(int err) { return std::strerror(err); }

// Writes the whole file next to itself and renames it into place, private to the user.
std::string write_store(const std::filesystem::path& path, const std::string& contents) {
  std::error_code ec;
  const auto dir = path.parent_path();
  if (!dir.empty()) {
    std::filesystem::create_directories(dir, ec);
    if (ec) return fmt::format("cannot create {}: {}", dir.string(), ec.message());
  }
  // Lies in the same directory as the store, so the rename stays within one file system and
  // replaces the old file in one step.
  const std::string temp = path.string() + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fmt::format("cannot write {}: {}", temp, errno_text(errno));
  std::size_t done = 0;
  while (done < contents.size()) {
    // A write may take only part of the data, so the loop goes on from what was accepted; a call
    // interrupted by a signal is simply repeated.
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close and unlink may overwrite errno.
      const int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return fmt::format("cannot write {}: {}", temp, errno_text(err));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(temp.c_str());
    return fmt::format("cannot write {}: {}", temp, errno_text(errno));
  }
  // Reached only once the data is written and synced, so the store's name never points at a
  // half-written file.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return fmt::format("cannot replace {}: {}", path.string(), errno_text(err));
  }
  return {};
}

}  // namespace

std::string known_certs_path() {
  // This variable names the file itself, while XDG_DATA_HOME and HOME only give a base directory.
  // An empty variable counts as unset.
  if (const char* explicit_path = std::getenv("VINTRAL_RDP_KNOWN_CERTS"); explicit_path && *explicit_path) {
    return explicit_path;
  }
  std::filesystem::path base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = "/tmp";
  }
  return (base / "com.dunmarrow.vintral" / "rdp-known-certs").string();
}

std::string certificate_fingerprint(std::string_view pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return {};
  // Reads only the first certificate in the text. It does not depend on the buffer afterwards, so
  // the BIO can be freed at once.
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (cert == nullptr) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // SHA-256 over the certificate's DER encoding, so line breaks in the PEM text make no
  // difference. The 32 bytes become 95 characters: 64 lower-case hex digits and 31 colons. Stored
  // lines are compared as text, so a change of this format would make every recorded server look
  // changed.
  const bool ok = X509_digest(cert, EVP_sha256(), digest, &length) == 1;
  X509_free(cert);
  if (!ok) return {};
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    if (i != 0) hex += ':';
    hex += fmt::format("{:02x}", digest[i]);
  }
  return hex;
}

namespace {

// The store's text, or the reason it cannot be read. A missing file is an empty store.
bool read_store(const std::string& store_path, std::string& contents, std::string& error) {
  std::ifstream in(store_path, std::ios::binary);
  if (in) {
    std::ostringstream all;
    all << in.rdbuf();
    contents = all.str();
    return true;
  }
  // A file that exists but cannot be opened must not pass for an empty store: known servers would
  // look new, and the next record would replace the file with a single line.
  if (std::filesystem::exists(store_path)) {
    error = fmt::format("cannot read {}", store_path);
    return false;
  }
  return true;
}

// The fingerprint recorded under `key`, if any.
std::optional<std::string> recorded_for(const std::string& contents, const std::string& key) {
  std::istringstream lines(contents);
  std::string line;
  while (std::getline(lines, line)) {
    const auto space = line.find(' ');
    // The whole key has to match up to the first space, so host:33 does not find the line of
    // host:3389. Lines without a space are skipped, and the first match wins.
    if (space == std::string::npos || space != key.size() || line.compare(0, space, key) != 0) continue;
    return line.substr(space + 1);
  }
  return std::nullopt;
}

}  // namespace

CertVerdict check_certificate(const std::string& store_path, std::string_view host, std::uint16_t port,
                              const std::string& fingerprint) {
  const std::string key = entry_key(host, port);
  std::lock_guard guard(g_store_lock);
  std::string contents;
  std::string error;
  if (!read_store(store_path, contents, error)) return {CertVerdict::Kind::StoreFailed, error};
  const auto recorded = recorded_for(contents, key);
  if (!recorded) return {CertVerdict::Kind::Unknown, {}};
  if (*recorded == fingerprint) return {CertVerdict::Kind::Known, {}};
  // Carries the recorded fingerprint, not the one just presented, which the caller already has.
  return {CertVerdict::Kind::Changed, *recorded};
}

std::string record_certificate(const std::string& store_path, std::string_view host, std::uint16_t port,
                               const std::string& fingerprint) {
  const std::string key = entry_key(host, port);
  std::lock_guard guard(g_store_lock);
  std::string contents;
  std::string error;
  if (!read_store(store_path, contents, error)) return error;
  // An existing entry is left as it is and reported as success, even when its fingerprint differs
  // from the new one.
  if (recorded_for(contents, key)) return {};
  // Without this, a last line lacking its newline would run together with the new entry.
  if (!contents.empty() && contents.back() != '\n') contents += '\n';
  contents += fmt::format("{} {}\n", key, fingerprint);
  return write_store(store_path, contents);
}

}  // namespace vintral::rdp
