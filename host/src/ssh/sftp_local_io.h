#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vintral::ssh {

// A piece of a local file on its way between the network thread and the file's own thread.
struct FileBlock {
  std::vector<char> bytes;  // fixed size: the most a block holds
  std::size_t used = 0;
};

// A fixed set of blocks passed between two threads: empty ones one way, filled ones back in order.
// A fixed set bounds the memory whichever side is faster: the faster side waits for a block.
class BlockHandOver {
 public:
  BlockHandOver(std::size_t block_size, std::size_t count);
  // Both wait for a block; nullptr once stopped.
  FileBlock* take_empty();
  FileBlock* take_filled();
  void give_empty(FileBlock* block);
  void give_filled(FileBlock* block);
  // Wakes every wait; from now on the takes answer nullptr.
  void stop();
  // Stops the filled side once it has been emptied: take_filled answers nullptr when nothing is left.
  void no_more_filled();

 private:
  FileBlock* take(std::deque<FileBlock*>& from, bool end_when_empty);

  std::vector<std::unique_ptr<FileBlock>> blocks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<FileBlock*> empty_;
  std::deque<FileBlock*> filled_;
  bool stopped_ = false;
  bool no_more_filled_ = false;
};

// Writes a download's blocks to the local file on a thread of its own, in order, so the copy into
// the page cache runs beside the network work instead of between its reads.
class BackgroundFileWriter {
 public:
  BackgroundFileWriter(int fd, std::size_t block_size, std::size_t count);
  // Stops after the write under way; the rest is not written.
  ~BackgroundFileWriter();
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  // An empty block to fill (waits while every block is queued); nullptr once a write failed.
  FileBlock* empty_block();
  void write(FileBlock* block);
  // Waits until every block given is written; 0 or the error number of the first failed write.
  int finish();

 private:
  void run();

  int fd_;
  BlockHandOver blocks_;
  std::mutex error_mutex_;
  int error_ = 0;
  std::thread thread_;
};

// Reads an upload's local file ahead on a thread of its own, so reading the file runs beside the
// network work. Pipes and files that report no size are read the same way, to their end.
class BackgroundFileReader {
 public:
  BackgroundFileReader(int fd, std::size_t block_size, std::size_t count);
  // Stops after the read under way (a read from a pipe waits for its writer as any read does).
  ~BackgroundFileReader();
  BackgroundFileReader(const BackgroundFileReader&) = delete;
  BackgroundFileReader& operator=(const BackgroundFileReader&) = delete;

  // The next block of the file, in order (waits for it). An empty block marks the end of the
  // file, or a failed read when error() is not 0.
  FileBlock* next();
  void give_back(FileBlock* block);
  int error();

 private:
  void run();

  int fd_;
  BlockHandOver blocks_;
  std::mutex error_mutex_;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace vintral::ssh
