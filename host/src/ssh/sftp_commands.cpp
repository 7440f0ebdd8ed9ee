/*
 * Lists, reads, writes, creates, deletes and renames files on the server over SFTP. Each command
 * is a lambda given to run_sftp_command, which finds the session, opens an SFTP channel and closes
 * it afterwards. The lambda first refuses paths that hold NUL, then takes the session lock through
 * context.call() for its library calls and turns a failure into text for the step that failed.
 * That lock is not recursive and closing a handle or the channel takes it too, so it has to be
 * released before either is closed.
 */
#include "ssh/sftp_commands.h"

#include <fmt/format.h>

#include <vector>

#include "ssh/sftp_session.h"
#include "ssh/ssh_error.h"
#include "ssh/utf8_text.h"

namespace vintral::ssh {
namespace {

constexpr std::size_t kReadLimit = 1'048'576;
// Entry names come in one SFTP packet, so no name is longer than this: no entry is ever cut.
constexpr std::size_t kNameBufferSize = 256 * 1024;

constexpr unsigned long kTypeMask = 0170000;
constexpr unsigned long kDirectoryType = 0040000;

bool is_directory(const LIBSSH2_SFTP_ATTRIBUTES& attrs) {
  // Without the permissions flag the type is unknown and the entry counts as a file. The whole
  // type field is compared because other types share the bit: a block device is 0060000.
  return (attrs.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) && (attrs.permissions & kTypeMask) == kDirectoryType;
}

Json file_entry(std::string_view directory, std::string_view raw_name, const LIBSSH2_SFTP_ATTRIBUTES& attrs) {
  std::string name = utf8_lossy(raw_name);
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  // The trailing slashes are gone by now, so "/" with the entry "etc" gives "/etc", and
  // "/var/log/" with "syslog" gives "/var/log/syslog".
  std::string path = fmt::format("{}/{}", directory, name);
  const bool has_permissions = attrs.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS;
  // Attributes the server left out become 0, and the permissions the text "0". The mask drops the
  // file type, so 0100644 is shown as "644".
  return Json{{"name", std::move(name)},
              {"path", std::move(path)},
              {"size", (attrs.flags & LIBSSH2_SFTP_ATTR_SIZE) ? attrs.filesize : 0},
              {"is_dir", is_directory(attrs)},
              {"permissions", has_permissions ? fmt::format("{:o}", attrs.permissions & 07777) : std::string("0")},
              {"modified", (attrs.flags & LIBSSH2_SFTP_ATTR_ACMODTIME) ? attrs.mtime : 0}};
}

// Writes every byte, going on after partial writes; the failure text otherwise.
std::optional<std::string> write_all(SftpContext& context, LIBSSH2_SFTP_HANDLE* file, std::string_view data,
                                     std::string_view step) {
  while (!data.empty()) {
    ssize_t n = 0;
    {
      auto held = context.call();
      n = libssh2_sftp_write(file, data.data(), data.size());
      // Built before the lock goes, since another call on this session could replace the last
      // error.
      if (n < 0) return sftp_failure(context, step, static_cast<int>(n));
    }
    // Without this a write that takes nothing could repeat for ever.
    if (n == 0) return step_failure(step, "failed to write whole buffer");
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

}  // namespace

CommandResult sftp_list(const std::string& id, const std::string& path) {
  return run_sftp_command(id, [&](SftpContext& context) {
    constexpr std::string_view kStep = "Read dir failed";
    if (auto refused = refuse_nul_path(kStep, path)) return std::move(*refused);
    SftpHandle dir(context);
    if (auto failure = open_remote(context, dir, path, 0, 0, LIBSSH2_SFTP_OPENDIR, kStep)) {
      return CommandResult::failure(std::move(*failure));
    }
    Json entries = Json::array();
    std::vector<char> name(kNameBufferSize);
    for (;;) {
      LIBSSH2_SFTP_ATTRIBUTES attrs{};
      int n = 0;
      {
        auto held = context.call();
        n = libssh2_sftp_readdir_ex(dir.get(), name.data(), name.size(), nullptr, 0, &attrs);
        if (n < 0) return CommandResult::failure(sftp_failure(context, kStep, n));
      }
      if (n == 0) break;
      const std::string_view entry(name.data(), static_cast<std::size_t>(n));
      if (entry == "." || entry == "..") continue;
      entries.push_back(file_entry(path, entry, attrs));
    }
    return CommandResult::success(std::move(entries));
  });
}

CommandResult sftp_read(const std::string& id, const std::string& path) {
  return run_sftp_command(id, [&](SftpContext& context) {
    if (auto refused = refuse_nul_path("File open failed", path)) return std::move(*refused);
    SftpHandle file(context);
    if (auto failure = open_remote(context, file, path, LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE, "File open failed")) {
      return CommandResult::failure(std::move(*failure));
    }
    std::string bytes(kReadLimit, '\0');
    std::size_t have = 0;
    // A read may bring fewer bytes than asked for, so it goes on until the end of the file or
    // kReadLimit; a longer file yields its first 1,048,576 bytes.
    while (have < kReadLimit) {
      ssize_t n = 0;
      {
        auto held = context.call();
        n = libssh2_sftp_read(file.get(), bytes.data() + have, kReadLimit - have);
        if (n < 0) return CommandResult::failure(sftp_failure(context, "File read failed", static_cast<int>(n)));
      }
      if (n == 0) break;
      have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
    // The content becomes a JSON string, so bytes that are not UTF-8 fail the command instead of
    // being replaced as in file_entry.
    if (auto error = utf8_error(bytes)) return CommandResult::failure(step_failure("UTF-8 decode failed", *error));
    return CommandResult::success(Json(std::move(bytes)));
  });
}

CommandResult sftp_write(const std::string& id, const std::string& path, const std::string& content) {
  return run_sftp_command(id, [&](SftpContext& context) {
    if (auto refused = refuse_nul_path("File create failed", path)) return std::move(*refused);
    SftpHandle file(context);
    // TRUNC empties an existing file at the open, so a write that fails later leaves only the part
    // sent before it. Empty content skips the loop in write_all and leaves an empty file.
    if (auto failure = open_remote(context, file, path, LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC, 0644,
                                   LIBSSH2_SFTP_OPENFILE, "File create failed")) {
      return CommandResult::failure(std::move(*failure));
    }
    if (auto failure = write_all(context, file.get(), content, "File write failed")) {
      return CommandResult::failure(std::move(*failure));
    }
    return CommandResult::success();
  });
}

CommandResult sftp_mkdir(const std::string& id, const std::string& path) {
  return run_sftp_command(id, [&](SftpContext& context) {
    if (auto refused = refuse_nul_path("Mkdir failed", path)) return std::move(*refused);
    // Held to the end of the lambda: there is no handle to close here, and the channel is closed
    // only after the lambda has returned.
    auto held = context.call();
    const int rc = libssh2_sftp_mkdir_ex(context.sftp, path.data(), path_length(path), 0755);
    if (rc != 0) return CommandResult::failure(sftp_failure(context, "Mkdir failed", rc));
    return CommandResult::success();
  });
}

CommandResult sftp_delete(const std::string& id, const std::string& path) {
  return run_sftp_command(id, [&](SftpContext& context) {
    if (auto refused = refuse_nul_path("File delete failed", path)) return std::move(*refused);
    // The path itself, not what a symbolic link points to: a link to a folder goes as a link.
    auto held = context.call();
    LIBSSH2_SFTP_ATTRIBUTES attrs{};
    // A failed lookup is not reported: the path is then treated as a file and the unlink gives the
    // error, so a missing path ends as "File delete failed".
    const bool found = libssh2_sftp_stat_ex(context.sftp, path.data(), path_length(path), LIBSSH2_SFTP_LSTAT, &attrs) == 0;
    if (found && is_directory(attrs)) {
      // Nothing here removes a folder's entries first, and SFTP's rmdir is meant for empty
      // folders.
      const int rc = libssh2_sftp_rmdir_ex(context.sftp, path.data(), path_length(path));
      if (rc != 0) return CommandResult::failure(sftp_failure(context, "Dir delete failed", rc));
    } else {
      const int rc = libssh2_sftp_unlink_ex(context.sftp, path.data(), path_length(path));
      if (rc != 0) return CommandResult::failure(sftp_failure(context, "File delete failed", rc));
    }
    return CommandResult::success();
  });
}

CommandResult sftp_rename(const std::string& id, const std::string& from, const std::string& to) {
  return run_sftp_command(id, [&](SftpContext& context) {
    if (auto refused = refuse_nul_path("Rename failed", from)) return std::move(*refused);
    if (auto refused = refuse_nul_path("Rename failed", to)) return std::move(*refused);
    auto held = context.call();
    // OVERWRITE asks for an existing `to` to be replaced; whether that happens is up to the
    // server.
    const int rc = libssh2_sftp_rename_ex(
        context.sftp, from.data(), path_length(from), to.data(), path_length(to),
        LIBSSH2_SFTP_RENAME_OVERWRITE | LIBSSH2_SFTP_RENAME_ATOMIC | LIBSSH2_SFTP_RENAME_NATIVE);
    if (rc != 0) return CommandResult::failure(sftp_failure(context, "Rename failed", rc));
    return CommandResult::success();
  });
}

}  // namespace vintral::ssh
