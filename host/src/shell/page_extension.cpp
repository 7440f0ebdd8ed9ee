/*
 * Hands event batches to the page extension in the web process as sealed memory files, with only
 * the size and a descriptor in the message. load_page_extension tells WebKit where the extension
 * lies and which origin to pass it. hand_over_batch seals one JSON text and sends it, while
 * hand_over_sealed sends a SealedBatch that its owner keeps. Both report through on_done, which on
 * an early failure runs before the call returns.
 */
#include "shell/page_extension.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "shell/shell_state.h"

namespace vintral::shell {
namespace {

constexpr const char* kBatchMessage = "vintral-events";
constexpr const char* kExtensionFile = "libvintral_page_extension.so";

std::filesystem::path extensions_folder() {
  std::error_code error;
  // Resolves the running binary, so the folder is found beside it whatever the working directory
  // is. An unreadable link gives an empty path.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return executable.parent_path() / "web-extensions";
}

// A memfd holding the parts one after the other, sealed against any change; -1 when that fails.
int sealed_memfd(std::initializer_list<std::string_view> parts) {
  const int fd = memfd_create("vintral-events", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::vector<iovec> left;
  for (auto part : parts) {
    // Empty parts are left out, since a writev() that returns 0 is taken as a failure below. The
    // const_cast is only for iovec's type; writev() does not change the data.
    if (!part.empty()) left.push_back({const_cast<char*>(part.data()), part.size()});
  }
  std::size_t first = 0;
  while (first < left.size()) {
    const ssize_t n = writev(fd, left.data() + first, static_cast<int>(left.size() - first));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    // Handles a partial write: with parts of 10 and 20 bytes and 14 written, the first part is
    // passed over and 4 remain, so the second goes on at offset 4 with 16 bytes left.
    auto done = static_cast<std::size_t>(n);
    while (first < left.size() && done >= left[first].iov_len) done -= left[first++].iov_len;
    if (first < left.size()) {
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
      left[first].iov_len -= done;
    }
  }
  // The seals come after the last write, because F_SEAL_WRITE blocks further ones. F_SEAL_SEAL
  // then fixes the set of seals itself.
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void on_reply(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes back the heap copy made in send_sealed, so it is freed on return, after the callback has
  // run.
  std::unique_ptr<std::function<void(HandOver)>> on_done(static_cast<std::function<void(HandOver)>*>(data));
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
  HandOver outcome = HandOver::done;
  if (reply != nullptr) g_object_unref(reply);
  if (error != nullptr) {
    // Only a message that nothing in the web process handled counts as not taken; other errors
    // leave the outcome at `done`.
    if (g_error_matches(error, WEBKIT_USER_MESSAGE_ERROR, WEBKIT_USER_MESSAGE_UNHANDLED_MESSAGE))
      outcome = HandOver::not_taken;
    g_error_free(error);  // otherwise a page that is going away: its events go with it
  }
  (*on_done)(outcome);
}

// Sends the descriptor (duplicated into the message) of a sealed batch of `size` bytes.
void send_sealed(WebKitWebView* view, int fd, std::size_t size, std::function<void(HandOver)> on_done) {
  GUnixFDList* descriptors = g_unix_fd_list_new();
  if (g_unix_fd_list_append(descriptors, fd, nullptr) < 0) {
    g_object_unref(descriptors);
    return on_done(HandOver::not_taken);
  }
  // The message keeps its own reference to the descriptor list. It starts with a floating
  // reference that the send call takes over, so it is not released here.
  WebKitUserMessage* message =
      webkit_user_message_new_with_fd_list(kBatchMessage, g_variant_new_uint64(size), descriptors);
  g_object_unref(descriptors);
  webkit_web_view_send_message_to_page(view, message, nullptr, on_reply,
                                       new std::function<void(HandOver)>(std::move(on_done)));
}

}  // namespace

bool load_page_extension(WebKitWebContext* context) {
  const auto folder = extensions_folder();
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_regular_file(folder / kExtensionFile, error)) {
    std::fprintf(stderr, "vintral: the page extension %s is missing; the page cannot reach the host\n",
                 (folder / kExtensionFile).c_str());
    return false;
  }
  // A web process receives folder and user data when it starts, so both must be set before the
  // first one does.
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_string(local_origin().c_str()));
  return true;
}

void hand_over_batch(WebKitWebView* view, const std::string& batch_json, std::function<void(HandOver)> on_done) {
  const int fd = sealed_memfd({batch_json});
  if (fd < 0) return on_done(HandOver::not_taken);
  send_sealed(view, fd, batch_json.size(), std::move(on_done));
  // The message carries a duplicate, so this descriptor can be closed while the send is still in
  // progress.
  close(fd);
}

SealedBatch SealedBatch::seal(std::initializer_list<std::string_view> parts) {
  SealedBatch batch;
  batch.fd_ = sealed_memfd(parts);
  if (batch.fd_ >= 0) {
    // Counted only when sealing worked, so a failed batch keeps the descriptor -1 and gains no
    // size.
    for (auto part : parts) batch.size_ += part.size();
  }
  return batch;
}

SealedBatch::SealedBatch(SealedBatch&& other) noexcept : fd_(other.fd_), size_(other.size_) {
  // Leaves the source without a descriptor, so its destructor does not close the one now held
  // here.
  other.fd_ = -1;
  other.size_ = 0;
}

SealedBatch& SealedBatch::operator=(SealedBatch&& other) noexcept {
  // Without this test, self-assignment would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
    other.size_ = 0;
  }
  return *this;
}

SealedBatch::~SealedBatch() {
  if (fd_ >= 0) close(fd_);
}

std::string SealedBatch::read() const {
  std::string text(size_, '\0');
  std::size_t done = 0;
  while (fd_ >= 0 && done < size_) {
    // pread() takes an explicit offset. The file's own offset stands at the end after writing and
    // is shared with duplicates of the descriptor, so it is neither used nor moved.
    const ssize_t n = pread(fd_, text.data() + done, size_ - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // After a failed or early-ending read the text is cut to the bytes that arrived.
  text.resize(done);
  return text;
}

void hand_over_sealed(WebKitWebView* view, const std::shared_ptr<const SealedBatch>& batch,
                      std::function<void(HandOver)> on_done) {
  if (!batch->valid() || batch->size() == 0) return on_done(HandOver::not_taken);
  // The batch keeps its descriptor and each message gets a duplicate, so the same batch can be
  // sent again.
  send_sealed(view, batch->fd(), batch->size(), std::move(on_done));
}

}  // namespace vintral::shell
