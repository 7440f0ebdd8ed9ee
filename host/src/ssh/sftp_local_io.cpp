/*
 * Runs local file reads or writes on a thread of their own and passes the data through a fixed
 * pool of blocks. In a download the caller takes an empty_block, fills it and gives it to write;
 * run writes it out and returns it to the pool. In an upload run fills the blocks, and the caller
 * takes them with next and returns them with give_back. The descriptor is not closed here and must
 * stay open until the thread is joined.
 */
#include "ssh/sftp_local_io.h"

#include <unistd.h>

#include <cerrno>

namespace vintral::ssh {
namespace {

int write_full(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A write that takes nothing sets no errno, and going on could loop for ever.
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Reads once; bytes read, 0 at the end, -1 with errno on failure.
ssize_t read_some(int fd, char* into, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, into, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

}  // namespace

BlockHandOver::BlockHandOver(std::size_t block_size, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    blocks_.push_back(std::make_unique<FileBlock>(FileBlock{std::vector<char>(block_size), 0}));
    empty_.push_back(blocks_.back().get());
  }
}

FileBlock* BlockHandOver::take(std::deque<FileBlock*>& from, bool end_when_empty) {
  std::unique_lock lock(mutex_);
  // Stopping wins over blocks still queued, while no_more_filled lets them out first: with two
  // left, two more takes return a block and the third nullptr.
  changed_.wait(lock, [&] { return stopped_ || !from.empty() || (end_when_empty && no_more_filled_); });
  if (stopped_ || from.empty()) return nullptr;
  FileBlock* block = from.front();
  from.pop_front();
  return block;
}

FileBlock* BlockHandOver::take_empty() { return take(empty_, false); }

FileBlock* BlockHandOver::take_filled() { return take(filled_, true); }

void BlockHandOver::give_empty(FileBlock* block) {
  block->used = 0;
  {
    std::lock_guard lock(mutex_);
    empty_.push_back(block);
  }
  // Both sides wait on the one condition variable, so a single wake-up could reach the wrong one.
  changed_.notify_all();
}

void BlockHandOver::give_filled(FileBlock* block) {
  {
    std::lock_guard lock(mutex_);
    filled_.push_back(block);
  }
  changed_.notify_all();
}

void BlockHandOver::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

void BlockHandOver::no_more_filled() {
  {
    std::lock_guard lock(mutex_);
    no_more_filled_ = true;
  }
  changed_.notify_all();
}

// thread_ is the last member, so run starts only when the blocks and the error state are ready.
BackgroundFileWriter::BackgroundFileWriter(int fd, std::size_t block_size, std::size_t count)
    : fd_(fd), blocks_(block_size, count), thread_([this] { run(); }) {}

BackgroundFileWriter::~BackgroundFileWriter() {
  if (!thread_.joinable()) return;
  blocks_.stop();
  thread_.join();
}

void BackgroundFileWriter::run() {
  while (FileBlock* block = blocks_.take_filled()) {
    bool failed = false;
    {
      std::lock_guard lock(error_mutex_);
      failed = error_ != 0;
    }
    // After a failure the rest is dropped: the file is incomplete either way.
    if (!failed) {
      if (const int err = write_full(fd_, block->bytes.data(), block->used); err != 0) {
        std::lock_guard lock(error_mutex_);
        error_ = err;
      }
    }
    blocks_.give_empty(block);
  }
}

FileBlock* BackgroundFileWriter::empty_block() {
  FileBlock* block = blocks_.take_empty();
  if (block == nullptr) return nullptr;
  std::lock_guard lock(error_mutex_);
  if (error_ == 0) return block;
  // This takes the pool's mutex with error_mutex_ held; run never holds both, so the two threads
  // cannot deadlock.
  blocks_.give_empty(block);
  return nullptr;
}

void BackgroundFileWriter::write(FileBlock* block) { blocks_.give_filled(block); }

int BackgroundFileWriter::finish() {
  blocks_.no_more_filled();
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(error_mutex_);
  return error_;
}

BackgroundFileReader::BackgroundFileReader(int fd, std::size_t block_size, std::size_t count)
    : fd_(fd), blocks_(block_size, count), thread_([this] { run(); }) {}

BackgroundFileReader::~BackgroundFileReader() {
  blocks_.stop();
  thread_.join();
}

void BackgroundFileReader::run() {
  while (FileBlock* block = blocks_.take_empty()) {
    const ssize_t n = read_some(fd_, block->bytes.data(), block->bytes.size());
    if (n < 0) {
      // Saved first, as taking the lock may change errno.
      const int err = errno;
      std::lock_guard lock(error_mutex_);
      error_ = err;
    }
    block->used = n > 0 ? static_cast<std::size_t>(n) : 0;
    // The error is stored before the empty block is handed over, so a caller that gets that block
    // sees the right error().
    blocks_.give_filled(block);
    // The empty block is the last one, so next must not be called after it: it would wait for a
    // block that never comes.
    if (n <= 0) return;
  }
}

FileBlock* BackgroundFileReader::next() { return blocks_.take_filled(); }

void BackgroundFileReader::give_back(FileBlock* block) { blocks_.give_empty(block); }

int BackgroundFileReader::error() {
  std::lock_guard lock(error_mutex_);
  return error_;
}

}  // namespace vintral::ssh
