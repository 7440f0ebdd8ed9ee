/*
 * Installs a release archive beside the running release and switches to it through the symbolic
 * link `current`. The archive is unpacked into a temporary folder under `versions`, checked for
 * the executable, flushed to disk and renamed to its final name; only then is the link replaced. A
 * failure before that last step leaves `current` as it was. Old folders go at the very end, except
 * the one the process runs from.
 */
#include "updater/installation.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <system_error>

#include "updater/update_texts.h"

namespace vintral::updater {
namespace fs = std::filesystem;
namespace {

// Nothing signed by us is this large unpacked; a bigger archive is not a release.
constexpr std::int64_t kMaxUnpackedBytes = std::int64_t{2} << 30;

// The two failures lead to different texts: not_a_release blames the archive, write_failed the
// work on this machine.
enum class Unpacked { ok, not_a_release, write_failed };

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};

// A relative path that stays inside the folder: no root, no "..".
bool is_safe_relative(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  // Whole parts are compared, so "a/../b" is refused while "a..b" passes.
  for (const auto& part : fs::path(name))
    if (part == "..") return false;
  return true;
}

// Checks and writes one entry at a time, so a refusal midway leaves earlier entries on disk; the
// caller removes the folder.
Unpacked unpack(std::span<const std::uint8_t> bytes, const fs::path& into) {
  std::unique_ptr<archive, ReadFree> reader(archive_read_new());
  std::unique_ptr<archive, WriteFree> writer(archive_write_disk_new());
  if (!reader || !writer) return Unpacked::write_failed;
  // The compression is detected from the data, but the content has to be a tar archive.
  archive_read_support_filter_all(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_read_support_format_gnutar(reader.get());
  // Entries are checked below (relative, no "..", files and folders only) and written under `into`,
  // an absolute path, so the writer is told only to refuse ".." and never to overwrite.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_NO_OVERWRITE);
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return Unpacked::not_a_release;
  std::int64_t total = 0;
  bool any = false;
  while (true) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) return Unpacked::not_a_release;
    const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    const auto type = archive_entry_filetype(entry);
    // A symbolic link could lead later entries out of `into`, so links, devices and pipes end the
    // unpack.
    if (!is_safe_relative(name) || (type != AE_IFREG && type != AE_IFDIR)) return Unpacked::not_a_release;
    // A hard link can show up as a regular file, so the type check above does not catch it.
    if (archive_entry_hardlink(entry) != nullptr) return Unpacked::not_a_release;
    // The size in the header counts before the entry's data is written. A total of exactly 2 GiB
    // still passes.
    total += archive_entry_size(entry);
    if (total > kMaxUnpackedBytes) return Unpacked::not_a_release;
    archive_entry_set_pathname(entry, (into / name).c_str());
    // Only the owner's execute bit is taken from the archive: 0700 becomes 0755, 0600 becomes
    // 0644, and a set-user-ID bit is dropped.
    archive_entry_set_perm(entry, type == AE_IFDIR ? 0755 : (archive_entry_perm(entry) & 0100 ? 0755 : 0644));
    archive_entry_set_uid(entry, getuid());
    archive_entry_set_gid(entry, getgid());
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) return Unpacked::write_failed;
    if (type == AE_IFREG) {
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      while (true) {
        // Each block comes with its offset in the file, so the holes of a sparse file are kept.
        const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
        if (read == ARCHIVE_EOF) break;
        if (read != ARCHIVE_OK) return Unpacked::not_a_release;
        if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) return Unpacked::write_failed;
      }
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) return Unpacked::write_failed;
    any = true;
  }
  // Closing carries out work the writer put off, such as final folder permissions, so it can still
  // fail.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) return Unpacked::write_failed;
  // An archive without entries reads without error but holds no release.
  return any ? Unpacked::ok : Unpacked::not_a_release;
}

// Flushes everything written under `folder` to the disk, so the switch never names half-written files.
bool flush_file_system(const fs::path& folder) {
  // syncfs flushes the whole file system that holds the descriptor, so the folder itself is
  // enough.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

// Makes `link` point at `target` in one step: a new link beside it, renamed over it.
bool replace_link(const fs::path& link, const fs::path& target, const std::string& unique) {
  const fs::path fresh = link.parent_path() / (".current-" + unique);
  std::error_code error;
  // Creating a link fails if the name is taken, so a leftover goes first.
  fs::remove(fresh, error);
  fs::create_symlink(target, fresh, error);
  if (error) return false;
  // Rename acts on the link itself, not its target, and anyone opening `link` finds either the old
  // release or the new one.
  fs::rename(fresh, link, error);
  if (error) {
    fs::remove(fresh, error);
    return false;
  }
  return true;
}

// Folders no start can reach any more: earlier releases and unpacks that never finished.
void remove_unreachable(const fs::path& versions, const fs::path& running, const fs::path& current) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(versions, error)) {
    const fs::path path = entry.path();
    // Compares the folders themselves, not their spelling, so two different paths to one folder
    // still match.
    if (fs::equivalent(path, running, error) || fs::equivalent(path, current, error)) continue;
    fs::remove_all(path, error);
  }
}

}  // namespace

// Works from the path alone at first: /opt/app/versions/1.2.0/app gives the root /opt/app and the
// executable name "app". Any other layout gives nullopt.
std::optional<Installation> find_installation(const fs::path& executable) {
  std::error_code error;
  const fs::path running_dir = executable.parent_path();
  const fs::path versions = running_dir.parent_path();
  if (versions.filename() != "versions") return std::nullopt;
  const fs::path root = versions.parent_path();
  // This has to be a link that leads to an existing folder; a plain folder or a dangling link
  // gives nullopt.
  const fs::path current = root / "current";
  // `current` may already name a newer release that is installed but not started yet.
  if (!fs::is_symlink(fs::symlink_status(current, error)) || !fs::is_directory(current, error)) return std::nullopt;
  return Installation{root, running_dir, executable.filename().string()};
}

// Returns an empty string on success, otherwise the text to show.
std::string install_release_archive(const Installation& installation, std::span<const std::uint8_t> archive,
                                    std::string_view version) {
  const std::string failed(kInstallFailedText);
  const fs::path versions = installation.root / "versions";
  // Made inside `versions` so that the later rename stays on one file system, which rename
  // requires. mkdtemp replaces the X characters in place.
  std::string pattern = (versions / ".incoming-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return failed;
  const fs::path incoming(pattern);
  // The six characters mkdtemp chose, such as "a1B2c3" from ".incoming-a1B2c3"; they also name the
  // temporary link and tell apart a second copy of the same version.
  const std::string unique = incoming.filename().string().substr(std::string_view(".incoming-").size());
  std::error_code error;
  // Meant for failures up to the rename; after it, the files are no longer under `incoming`.
  auto give_up = [&](std::string_view text) {
    fs::remove_all(incoming, error);
    return std::string(text);
  };

  switch (unpack(archive, incoming)) {
    case Unpacked::ok:
      break;
    case Unpacked::not_a_release:
      return give_up(kInvalidBinaryText);
    case Unpacked::write_failed:
      return give_up(kInstallFailedText);
  }
  const fs::path executable = incoming / installation.executable_name;
  const auto status = fs::symlink_status(executable, error);
  // The executable must lie at the top of the archive under the name of the running one, or
  // `current` would lead to a release that cannot start.
  if (!fs::is_regular_file(status) || (status.permissions() & fs::perms::owner_exec) == fs::perms::none)
    return give_up(kInvalidBinaryText);
  if (!flush_file_system(incoming)) return give_up(kInstallFailedText);

  fs::path release = versions / std::string(version);
  // The same version may be installed already, perhaps even running, so it is not replaced:
  // "1.4.0" becomes "1.4.0-a1B2c3".
  if (fs::exists(fs::symlink_status(release, error))) release = versions / (std::string(version) + "-" + unique);
  fs::rename(incoming, release, error);
  if (error) return give_up(kInstallFailedText);
  // The target is relative, such as versions/1.4.0, so the link still holds if the whole root
  // folder is moved.
  if (!replace_link(installation.root / "current", fs::path("versions") / release.filename(), unique)) {
    fs::remove_all(release, error);
    return failed;
  }
  // Asks for the new link to reach the disk before old releases are deleted. The switch is already
  // made, so a failure here is not reported.
  flush_file_system(installation.root);
  // The running release stays because this process may still need its files.
  remove_unreachable(versions, installation.running_dir, release);
  return {};
}

// Goes through `current`, so a restart picks up the release installed last and not the one now
// running. Outside the expected layout the same executable starts again.
fs::path restart_executable(const fs::path& running_executable) {
  const auto installation = find_installation(running_executable);
  if (!installation) return running_executable;
  return installation->root / "current" / installation->executable_name;
}

}  // namespace vintral::updater
