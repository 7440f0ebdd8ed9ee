#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <random>
#include <vector>

#include "lib/events.h"
#include "ssh/sftp_commands.h"
#include "ssh/sftp_session.h"
#include "ssh/ssh_error.h"

namespace vintral::ssh {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kUploadPiece = 32'768;
// Large reads let the library keep many read requests in flight.
constexpr std::size_t kDownloadBuffer = 2 * 1024 * 1024;

// A local file descriptor closed when it goes.
struct LocalFile {
  int fd = -1;
  ~LocalFile() {
    if (fd >= 0) ::close(fd);
  }
};

std::string os_error(int err) { return std::strerror(err); }

// Reads up to `size` bytes, fewer only at the end of the file; -1 with errno on failure.
ssize_t read_full(int fd, char* buffer, std::size_t size) {
  std::size_t have = 0;
  while (have < size) {
    const ssize_t n = ::read(fd, buffer + have, size - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(have);
}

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

// The download goes into a new file beside the target, renamed over it once complete: a download
// that fails half-way leaves the old local file as it was.
class TemporaryBeside {
 public:
  explicit TemporaryBeside(const std::string& target) : target_(target) {
    const fs::path path(target);
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    temporary_ = dir / fmt::format(".{}.{:08x}.part", path.filename().string(), std::random_device{}());
    file_.fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file_.fd < 0) error_ = errno;
  }
  ~TemporaryBeside() {
    if (error_ == 0 && !committed_) ::unlink(temporary_.c_str());
  }
  int open_error() const { return error_; }
  int fd() const { return file_.fd; }
  // Closes and renames over the target; 0 or the error number.
  int commit() {
    const int fd = file_.fd;
    file_.fd = -1;
    if (::close(fd) != 0) return errno;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
    committed_ = true;
    return 0;
  }

 private:
  std::string target_;
  fs::path temporary_;
  LocalFile file_;
  int error_ = 0;
  bool committed_ = false;
};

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
    total = static_cast<std::uint64_t>(info.st_size);
    return std::nullopt;
  };
  return run_sftp_command(
      id,
      [&](SftpContext& context) {
        if (auto refused = refuse_nul_path("Remote file create failed", remote_path)) return std::move(*refused);
        SftpHandle remote(libssh2_sftp_open_ex(context.sftp, remote_path.data(), path_length(remote_path),
                                               LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC, 0644,
                                               LIBSSH2_SFTP_OPENFILE));
        if (!remote) return CommandResult::failure(sftp_failure(context, "Remote file create failed", 0));
        const std::string event = "sftp-progress-" + id;
        std::vector<char> piece(kUploadPiece);
        std::uint64_t sent = 0;
        // Streamed piece by piece from the file instead of reading it whole into memory.
        while (sent < total) {
          const ssize_t got = read_full(local.fd, piece.data(), piece.size());
          if (got < 0) return CommandResult::failure(step_failure("Local file read failed", os_error(errno)));
          if (got == 0) break;  // the file shrank meanwhile
          std::string_view data(piece.data(), static_cast<std::size_t>(got));
          while (!data.empty()) {
            const ssize_t n = libssh2_sftp_write(remote.get(), data.data(), data.size());
            if (n < 0) return CommandResult::failure(sftp_failure(context, "Upload write failed", static_cast<int>(n)));
            if (n == 0) return CommandResult::failure(step_failure("Upload write failed", "failed to write whole buffer"));
            data.remove_prefix(static_cast<std::size_t>(n));
          }
          sent += static_cast<std::uint64_t>(got);
          emit_event(event, Json{{"bytes_sent", sent}, {"total_bytes", total}});
        }
        return CommandResult::success();
      },
      open_local);
}

CommandResult sftp_download(const std::string& id, const std::string& remote_path, const std::string& local_path) {
  return run_sftp_command(id, [&](SftpContext& context) {
    if (auto refused = refuse_nul_path("Remote file open failed", remote_path)) return std::move(*refused);
    SftpHandle remote(libssh2_sftp_open_ex(context.sftp, remote_path.data(), path_length(remote_path),
                                           LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE));
    if (!remote) return CommandResult::failure(sftp_failure(context, "Remote file open failed", 0));
    if (holds_nul(local_path)) return CommandResult::failure(step_failure("Local file write failed", kNulCause));
    TemporaryBeside local(local_path);
    if (local.open_error() != 0) {
      return CommandResult::failure(step_failure("Local file write failed", os_error(local.open_error())));
    }
    std::vector<char> buffer(kDownloadBuffer);
    for (;;) {
      const ssize_t n = libssh2_sftp_read(remote.get(), buffer.data(), buffer.size());
      if (n < 0) return CommandResult::failure(sftp_failure(context, "Remote file read failed", static_cast<int>(n)));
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
