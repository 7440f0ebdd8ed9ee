/*
 * Remembers each server's host key in an OpenSSH known-hosts file and refuses a server whose key
 * no longer matches. recorded_host_key_methods turns the recorded keys into a list of host key
 * algorithms, while verify_host_key checks the key the server sent and records it when the server
 * is new. Each of them takes the process lock, then the file lock, and then loads the file afresh,
 * so no table is kept between calls. Failures travel as text for the user, and an empty optional
 * from verify_host_key means the key is accepted.
 */
#include "ssh/known_hosts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <random>

namespace vintral::ssh {
namespace {

namespace fs = std::filesystem;

// Read-check-record of the file is one step, within the process (this lock) and across
// processes (an flock on a lock file beside it, which outlives the file's atomic replacement), so
// two connects recording keys at the same time do not lose one of them.
std::mutex g_file_lock;

std::mutex g_folder_lock;
// Read and written only under g_folder_lock.
fs::path& data_folder() {
  static fs::path folder;
  return folder;
}

// Holds an flock on "<file>.lock" for its lifetime; without a lock file (read-only folder) the
// step goes on with the process lock alone.
class FileLock {
 public:
  FileLock(const fs::path& file, int operation) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    const fs::path lock_path = file.string() + ".lock";
    fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    // A signal can interrupt the wait, and only then is the lock asked for again.
    while (::flock(fd_, operation) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

struct HostsDeleter {
  void operator()(LIBSSH2_KNOWNHOSTS* hosts) const { libssh2_knownhost_free(hosts); }
};
using HostsPtr = std::unique_ptr<LIBSSH2_KNOWNHOSTS, HostsDeleter>;

// The port is written even when it is 22, as in "[example.org]:22", so an entry with the bare host
// name is not found under this name.
std::string entry_name(const std::string& host, std::uint16_t port) { return fmt::format("[{}]:{}", host, port); }

// Callers check failure before they use hosts, which is null when the allocation failed.
struct Loaded {
  HostsPtr hosts;
  std::optional<std::string> failure;
};

Loaded load(LIBSSH2_SESSION* session, const fs::path& path) {
  Loaded loaded{HostsPtr(libssh2_knownhost_init(session)), std::nullopt};
  if (!loaded.hosts) {
    loaded.failure = "Host key check failed: could not allocate the known-hosts table";
    return loaded;
  }
  std::error_code ec;
  // No file yet means an empty table, not a failure, so the first connect can create it.
  if (!fs::exists(path, ec)) return loaded;
  // The library returns the number of entries read, so 0 is a success and only a negative value is
  // an error.
  if (libssh2_knownhost_readfile(loaded.hosts.get(), path.c_str(), LIBSSH2_KNOWNHOST_FILE_OPENSSH) < 0) {
    loaded.failure = fmt::format("Host key check failed: {} could not be read", path.string());
  }
  return loaded;
}

// The session and the known-hosts table number key types differently; this translates the first
// into the second.
int known_key_bits(int hostkey_type) {
  switch (hostkey_type) {
    case LIBSSH2_HOSTKEY_TYPE_RSA: return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case LIBSSH2_HOSTKEY_TYPE_DSS: return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256: return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384: return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521: return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case LIBSSH2_HOSTKEY_TYPE_ED25519: return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default: return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
  }
}

// One RSA key can sign with several methods, so a recorded RSA key yields all three of them, while
// the other types yield one each. An unknown type yields an empty string, which callers must
// handle.
std::string_view methods_for_key_bits(int bits) {
  switch (bits) {
    case LIBSSH2_KNOWNHOST_KEY_SSHRSA: return "rsa-sha2-512,rsa-sha2-256,ssh-rsa";
    case LIBSSH2_KNOWNHOST_KEY_SSHDSS: return "ssh-dss";
    case LIBSSH2_KNOWNHOST_KEY_ECDSA_256: return "ecdsa-sha2-nistp256";
    case LIBSSH2_KNOWNHOST_KEY_ECDSA_384: return "ecdsa-sha2-nistp384";
    case LIBSSH2_KNOWNHOST_KEY_ECDSA_521: return "ecdsa-sha2-nistp521";
    case LIBSSH2_KNOWNHOST_KEY_ED25519: return "ssh-ed25519";
    default: return "";
  }
}

std::string_view key_type_name(int hostkey_type) {
  const std::string_view methods = methods_for_key_bits(known_key_bits(hostkey_type));
  // The method list for RSA names signature methods, so the key's own type name is given here
  // instead.
  if (hostkey_type == LIBSSH2_HOSTKEY_TYPE_RSA) return "ssh-rsa";
  return methods.empty() ? "unknown" : methods;
}

std::string sha256_fingerprint(LIBSSH2_SESSION* session) {
  const char* hash = libssh2_hostkey_hash(session, LIBSSH2_HOSTKEY_HASH_SHA256);
  if (hash == nullptr) return "SHA256:?";
  unsigned char encoded[64] = {};
  // 32 hash bytes become 44 base64 characters, the last one a "=" pad. Stripping it leaves the 43
  // characters that OpenSSH also shows, and the buffer of 64 has room for the terminating zero.
  const int length = EVP_EncodeBlock(encoded, reinterpret_cast<const unsigned char*>(hash), 32);
  std::string text(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
  while (!text.empty() && text.back() == '=') text.pop_back();
  return "SHA256:" + text;
}

// Writes every entry to a temporary file beside `path` and renames it over the old file, so a
// crash never leaves a half-written list. Returns the failure cause, or "".
std::string write_atomically(LIBSSH2_KNOWNHOSTS* hosts, const fs::path& path) {
  std::string content;
  libssh2_knownhost* entry = nullptr;
  // A null previous entry starts the walk at the first one, and a non-zero result ends it.
  while (libssh2_knownhost_get(hosts, &entry, entry) == 0) {
    std::string line(4096, '\0');
    std::size_t length = 0;
    // An entry that does not fit the 4096 bytes fails the whole write. No temporary file exists at
    // this point, so the old list stays as it was.
    if (libssh2_knownhost_writeline(hosts, entry, line.data(), line.size(), &length, LIBSSH2_KNOWNHOST_FILE_OPENSSH) != 0) {
      return "an entry could not be written";
    }
    content.append(line.data(), length);
  }
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) return ec.message();
  // It lies in the same folder because a rename is atomic only within one file system. The process
  // id and random number keep writers apart, and O_EXCL refuses a name that already exists.
  const fs::path temporary = fmt::format("{}.{}.{:x}.tmp", path.string(), ::getpid(), std::random_device{}());
  // The list takes over this owner-only mode through the rename.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress counts as an I/O error; otherwise the loop might never end.
    if (n <= 0) {
      // Kept now, because close and unlink may overwrite errno.
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(temporary.c_str());
      return std::strerror(err);
    }
    // A write may take only part of the data, so the loop goes on with the rest.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename puts it under the real name.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    return std::strerror(err);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    return std::strerror(err);
  }
  return {};
}

}  // namespace

void set_known_hosts_folder(const fs::path& folder) {
  std::lock_guard guard(g_folder_lock);
  data_folder() = folder;
}

fs::path known_hosts_path() {
  // The first source that applies wins: this variable, the folder set by the application,
  // XDG_DATA_HOME, HOME, and last the temporary folder. A variable set to an empty string counts
  // as unset.
  if (const char* configured = std::getenv("VINTRAL_KNOWN_HOSTS"); configured != nullptr && *configured != '\0') {
    return configured;
  }
  {
    std::lock_guard guard(g_folder_lock);
    if (!data_folder().empty()) return data_folder() / "known_hosts";
  }
  fs::path data;
  // A relative path is ignored here, as the XDG specification asks.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    data = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    data = fs::path(home) / ".local" / "share";
  } else {
    data = fs::temp_directory_path();
  }
  return data / "com.dunmarrow.vintral" / "known_hosts";
}

PinnedMethods recorded_host_key_methods(LIBSSH2_SESSION* session, const std::string& host, std::uint16_t port) {
  // known_hosts_path takes g_folder_lock while this lock is held, here and in verify_host_key.
  // Code that holds the folder lock must therefore never ask for this one, or the two could
  // deadlock.
  std::lock_guard guard(g_file_lock);
  const fs::path path = known_hosts_path();
  // Shared, so several processes can read at once, while a process that is recording a key keeps
  // them out.
  FileLock shared(path, LOCK_SH);
  PinnedMethods pinned;
  Loaded loaded = load(session, path);
  if (loaded.failure) {
    pinned.failure = std::move(loaded.failure);
    return pinned;
  }
  const std::string name = entry_name(host, port);
  libssh2_knownhost* entry = nullptr;
  while (libssh2_knownhost_get(loaded.hosts.get(), &entry, entry) == 0) {
    // Entries with a hashed host name carry no plain name and are passed over.
    if (entry->name == nullptr || name != entry->name) continue;
    const std::string_view methods = methods_for_key_bits(entry->typemask & LIBSSH2_KNOWNHOST_KEY_MASK);
    // Skips unknown key types and a type already listed. An RSA and an Ed25519 entry for one
    // server give "rsa-sha2-512,rsa-sha2-256,ssh-rsa,ssh-ed25519", in the order of the file.
    if (methods.empty() || pinned.methods.find(methods) != std::string::npos) continue;
    if (!pinned.methods.empty()) pinned.methods += ',';
    pinned.methods += methods;
  }
  return pinned;
}

std::string changed_key_type_failure(const std::string& host, std::uint16_t port, const std::string& methods,
                                     const std::optional<std::string>& offered) {
  // Only the first recorded method is named, even when the list holds several; without a comma the
  // whole text is taken.
  std::string recorded = methods.substr(0, methods.find(','));
  // "rsa-sha2-512" is a signature method, whereas the file records the key as "ssh-rsa".
  if (recorded.starts_with("rsa-sha2")) recorded = "ssh-rsa";
  return fmt::format(
      "Host key verification failed: {} no longer offers the {} key recorded in {}; its host key has changed{}",
      entry_name(host, port), recorded, known_hosts_path().string(),
      offered ? fmt::format(" (it now offers {})", *offered) : std::string());
}

std::optional<std::string> describe_host_key(LIBSSH2_SESSION* session) {
  std::size_t key_length = 0;
  int key_type = LIBSSH2_HOSTKEY_TYPE_UNKNOWN;
  if (libssh2_session_hostkey(session, &key_length, &key_type) == nullptr) return std::nullopt;
  // Worded to complete the "it now offers" part of changed_key_type_failure.
  return fmt::format("the {} key {}", key_type_name(key_type), sha256_fingerprint(session));
}

std::optional<std::string> verify_host_key(LIBSSH2_SESSION* session, const std::string& host, std::uint16_t port) {
  std::size_t key_length = 0;
  int key_type = LIBSSH2_HOSTKEY_TYPE_UNKNOWN;
  // The key belongs to the session and must not be freed here.
  const char* key = libssh2_session_hostkey(session, &key_length, &key_type);
  if (key == nullptr) return "Host key check failed: the server sent no host key";

  std::lock_guard guard(g_file_lock);
  const fs::path path = known_hosts_path();
  // Exclusive from the load to the rename, since this call may add an entry.
  FileLock exclusive(path, LOCK_EX);
  Loaded loaded = load(session, path);
  if (loaded.failure) return loaded.failure;

  const std::string name = entry_name(host, port);
  // The name is stored as plain text, and the key is passed as the raw bytes the session holds,
  // not as base64.
  const int typemask = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | known_key_bits(key_type);
  const int check = libssh2_knownhost_check(loaded.hosts.get(), name.c_str(), key, key_length, typemask, nullptr);
  switch (check) {
    case LIBSSH2_KNOWNHOST_CHECK_MATCH: return std::nullopt;
    // The file is left alone, so the refusal repeats for as long as the recorded entry stands.
    case LIBSSH2_KNOWNHOST_CHECK_MISMATCH:
      return fmt::format(
          "Host key verification failed: the {} key {} offered by {} differs from the key recorded in {}",
          key_type_name(key_type), sha256_fingerprint(session), name, path.string());
    // A server seen for the first time is accepted, provided its key can be recorded below.
    case LIBSSH2_KNOWNHOST_CHECK_NOTFOUND: break;
    default: return std::string("Host key check failed: the server's key could not be compared");
  }
  // Changes only the table in memory; the file follows with write_atomically.
  if (libssh2_knownhost_addc(loaded.hosts.get(), name.c_str(), nullptr, key, key_length, nullptr, 0, typemask, nullptr) != 0) {
    return std::string("Host key check failed: the server's key could not be recorded");
  }
  // A key that could not be stored fails the check, because the next connect would have nothing to
  // compare with.
  if (auto cause = write_atomically(loaded.hosts.get(), path); !cause.empty()) {
    return fmt::format("Host key check failed: {} could not be written: {}", path.string(), cause);
  }
  return std::nullopt;
}

}  // namespace vintral::ssh
