#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <random>
#include <variant>
#include <vector>

#include "lib/events.h"
#include "ssh/sftp_commands.h"
#include "ssh/sftp_session.h"
#include "ssh/ssh_error.h"

namespace vintral::ssh {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Bytes handed to the library at once on upload: it keeps them in flight as many write requests,
// so the link never waits for one acknowledgement before the next request goes out.
constexpr std::size_t kUploadWindow = 4 * 1024 * 1024;
// Large reads let the library keep many read requests in flight.
constexpr std::size_t kDownloadBuffer = 2 * 1024 * 1024;
// Progress is counted in pieces of this size, and sent at most once per interval (and at the end),
// so a fast transfer does not flood the page with events.
constexpr std::uint64_t kProgressPiece = 32'768;
constexpr std::chrono::milliseconds kProgressInterval{50};
constexpr int kLinkHopLimit = 40;

// A local file descriptor closed when it goes.
struct LocalFile {
  int fd = -1;
  ~LocalFile() {
    if (fd >= 0) ::close(fd);
  }
};

std::string os_error(int err) { return std::strerror(err); }

int write_full(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The file a write to `path` lands in: symbolic links are followed (a dangling one names the file
// to create), so the link itself stays a link. Fails with ELOOP on a cycle.
std::variant<fs::path, int> resolve_links(fs::path path) {
  for (int hop = 0; hop < kLinkHopLimit; ++hop) {
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (n < 0) return errno;
    const fs::path next(std::string(target.data(), static_cast<std::size_t>(n)));
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return ELOOP;
}

// The download goes into a new file beside the target, renamed over it once complete: a download
// that fails half-way leaves the old local file as it was. The new file takes the old one's
// permission bits; with no old file it gets the mode any new file gets.
class TemporaryBeside {
 public:
  explicit TemporaryBeside(const std::string& requested) {
    auto resolved = resolve_links(requested);
    if (const int* err = std::get_if<int>(&resolved)) {
      error_ = *err;
      return;
    }
    target_ = std::get<fs::path>(resolved);
    const fs::path dir = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    temporary_ = dir / fmt::format(".{}.{:08x}.part", target_.filename().string(), std::random_device{}());
    struct stat old{};
    const bool replacing = ::stat(target_.c_str(), &old) == 0;
    // Private until the old file's bits are applied, so its content is never more open than before.
    file_.fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
    if (file_.fd < 0) {
      error_ = errno;
      return;
    }
    opened_ = true;
    if (replacing) keep_mode_ = old.st_mode & 07777;
  }
  ~TemporaryBeside() {
    if (opened_ && !committed_) ::unlink(temporary_.c_str());
  }
  int open_error() const { return error_; }
  int fd() const { return file_.fd; }
  // Closes and renames over the target; 0 or the error number.
  int commit() {
    if (keep_mode_ && ::fchmod(file_.fd, *keep_mode_) != 0) return errno;
    const int fd = file_.fd;
    file_.fd = -1;
    if (::close(fd) != 0) return errno;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
    committed_ = true;
    return 0;
  }

 private:
  fs::path target_;
  fs::path temporary_;
  LocalFile file_;
  std::optional<mode_t> keep_mode_;
  int error_ = 0;
  bool opened_ = false;
  bool committed_ = false;
};

// Sends "sftp-progress-<id>" as whole pieces complete, coalesced to one event per interval; the
// last piece is always reported.
class UploadProgress {
 public:
  UploadProgress(const std::string& id, std::uint64_t total) : event_("sftp-progress-" + id), total_(total) {}
  void sent(std::uint64_t bytes, bool finished) {
    const std::uint64_t reported = finished ? bytes : bytes - bytes % kProgressPiece;
    if (reported == 0 || reported == reported_) return;
    const auto now = Clock::now();
    if (!finished && reported_ != 0 && now - last_ < kProgressInterval) return;
    reported_ = reported;
    last_ = now;
    emit_event(event_, Json{{"bytes_sent", reported}, {"total_bytes", total_}});
  }

 private:
  std::string event_;
  std::uint64_t total_;
  std::uint64_t reported_ = 0;
  Clock::time_point last_{};
};

// Reads once into `into`; bytes read, 0 at the end, -1 with errno on failure.
ssize_t read_some(int fd, char* into, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, into, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

}  // namespace

CommandResult sftp_upload(const std::string& id, const std::string& local_path, const std::string& remote_path) {
  LocalFile local;
  std::uint64_t total = 0;
  const auto open_local = [&]() -> std::optional<CommandResult> {
    if (holds_nul(local_path)) return CommandResult::failure(step_failure("Local file read failed", kNulCause));
    local.fd = ::open(local_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info{};
    int err = 0;
    if (local.fd < 0 || ::fstat(local.fd, &info) != 0) {
      err = errno;
    } else if (S_ISDIR(info.st_mode)) {
      err = EISDIR;
    }
    if (err != 0) return CommandResult::failure(step_failure("Local file read failed", os_error(err)));
    // Only a hint: files such as /proc entries and pipes report 0 and still have content.
    total = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    return std::nullopt;
  };
  return run_sftp_command(
      id,
      [&](SftpContext& context) {
        if (auto refused = refuse_nul_path("Remote file create failed", remote_path)) return std::move(*refused);
        SftpHandle remote(context);
        if (auto failure = open_remote(context, remote, remote_path,
                                       LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC, 0644,
                                       LIBSSH2_SFTP_OPENFILE, "Remote file create failed")) {
          return CommandResult::failure(std::move(*failure));
        }
        UploadProgress progress(id, total);
        // buffer[begin, end) is what the library has not yet confirmed as written: the front part
        // is already in flight, and each call must start with it (that is how the library
        // continues its requests). More is read from the file as it is confirmed.
        // Three windows of room: the kept bytes move to the front only after two windows' worth
        // were confirmed, so each byte is moved at most about once.
        std::vector<char> buffer(3 * kUploadWindow);
        std::size_t begin = 0, end = 0;
        std::uint64_t sent = 0;
        bool at_end = false;
        for (;;) {
          if (!at_end && end - begin < kUploadWindow) {
            if (begin + kUploadWindow > buffer.size()) {
              std::memmove(buffer.data(), buffer.data() + begin, end - begin);
              end -= begin;
              begin = 0;
            }
            const ssize_t got = read_some(local.fd, buffer.data() + end, begin + kUploadWindow - end);
            if (got < 0) return CommandResult::failure(step_failure("Local file read failed", os_error(errno)));
            if (got == 0) at_end = true;
            end += static_cast<std::size_t>(got);
            if (!at_end && begin == end) continue;
          }
          if (begin == end) break;
          ssize_t n = 0;
          {
            auto held = context.call();
            n = libssh2_sftp_write(remote.get(), buffer.data() + begin, end - begin);
            if (n < 0) return CommandResult::failure(sftp_failure(context, "Upload write failed", static_cast<int>(n)));
          }
          if (n == 0) return CommandResult::failure(step_failure("Upload write failed", "failed to write whole buffer"));
          begin += static_cast<std::size_t>(n);
          sent += static_cast<std::uint64_t>(n);
          progress.sent(sent, at_end && begin == end);
        }
        return CommandResult::success();
      },
      open_local);
}

CommandResult sftp_download(const std::string& id, const std::string& remote_path, const std::string& local_path) {
  return run_sftp_command(id, [&](SftpContext& context) {
    if (auto refused = refuse_nul_path("Remote file open failed", remote_path)) return std::move(*refused);
    SftpHandle remote(context);
    if (auto failure = open_remote(context, remote, remote_path, LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE,
                                   "Remote file open failed")) {
      return CommandResult::failure(std::move(*failure));
    }
    if (holds_nul(local_path)) return CommandResult::failure(step_failure("Local file write failed", kNulCause));
    TemporaryBeside local(local_path);
    if (local.open_error() != 0) {
      return CommandResult::failure(step_failure("Local file write failed", os_error(local.open_error())));
    }
    std::vector<char> buffer(kDownloadBuffer);
    for (;;) {
      ssize_t n = 0;
      {
        auto held = context.call();
        n = libssh2_sftp_read(remote.get(), buffer.data(), buffer.size());
        if (n < 0) return CommandResult::failure(sftp_failure(context, "Remote file read failed", static_cast<int>(n)));
      }
      if (n == 0) break;
      if (const int err = write_full(local.fd(), buffer.data(), static_cast<std::size_t>(n)); err != 0) {
        return CommandResult::failure(step_failure("Local file write failed", os_error(err)));
      }
    }
    if (const int err = local.commit(); err != 0) {
      return CommandResult::failure(step_failure("Local file write failed", os_error(err)));
    }
    return CommandResult::success();
  });
}

}  // namespace vintral::ssh
