/*
 * Runs the SFTP commands against a live server on this machine and checks both the returned JSON
 * and the files left on disk. SetUp gives each test an empty remote folder and a connected
 * session, and sftp() adds that session's id to the arguments of a call. Tests create remote files
 * directly and, where the server has to change or read them as the login user, hand them over with
 * owned_by_user(). Local files live in dir_, and progress events are collected by recorder_.
 * Errors are compared as text: first the step that failed, then the reason.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <map>
#include <thread>

#include "ssh/ssh_timings.h"

#include "ssh_test_support.h"

namespace vintral::ssh::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test works in a folder of its own inside the user's work folder; the remote side is the
// same machine, so the test arranges and checks files directly on disk too.
class SftpTest : public SshServerTest {
 protected:
  void SetUp() override {
    SshServerTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before the server is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The process id and the test name keep the folders of different tests and of parallel runs
    // apart; what an earlier run left under the same name is removed first.
    remote_ = fs::path(sshd()->workdir) / ("sftp-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(remote_);
    fs::create_directories(remote_);
    owned_by_user(remote_);
    id_ = new_id();
    auto connected = connect_with_password(id_);
    ASSERT_TRUE(connected.ok) << connected.value;
  }
  void TearDown() override {
    // The error_code form does not throw, so the base TearDown runs even when the folder cannot be
    // removed.
    std::error_code ec;
    fs::remove_all(remote_, ec);
    SshServerTest::TearDown();
  }
  // Changes the owner of what exists at the time of the call, so it belongs after the files are
  // written; files made later need another call. The path stands in single quotes on a shell
  // command line and must not contain one itself.
  void owned_by_user(const fs::path& path) {
    const std::string command = "chown -R " + sshd()->user + " '" + path.string() + "'";
    // A failure here returns from this helper only; the test is marked as failed but carries on.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string remote(const std::string& name) const { return (remote_ / name).string(); }
  // The arguments are taken by value because the session id is added to them before the call.
  CommandResult sftp(const std::string& command, Json args) {
    args["id"] = id_;
    return call(command, std::move(args));
  }

  fs::path remote_;
  std::string id_;
};

TEST_F(SftpTest, ListingGivesEntriesWithTheirAttributes) {
  write_file(remote_ / "plain.txt", "12345");
  write_file(remote_ / "secret", "");
  write_file(remote_ / "tool", "#!");
  fs::create_directory(remote_ / "folder");
  write_file(remote_ / "caf\xE9", "latin-1 name");
  ::chmod((remote_ / "plain.txt").c_str(), 0644);
  ::chmod((remote_ / "secret").c_str(), 0600);
  ::chmod((remote_ / "tool").c_str(), 04755);

  // The second form ends in two slashes, yet the same paths are expected back, so extra slashes
  // must not show up in the entries.
  for (const std::string& listed : {remote_.string(), remote_.string() + "//"}) {
    auto result = sftp("sftp_list", Json{{"path", listed}});
    ASSERT_TRUE(result.ok) << result.value;
    std::map<std::string, Json> by_name;
    for (const auto& entry : result.value) by_name[entry["name"].get<std::string>()] = entry;
    // Five files and folders were made; listing "." and ".." as well would give seven.
    ASSERT_EQ(by_name.size(), 5u) << result.value;
    EXPECT_EQ(by_name["plain.txt"]["path"], remote("plain.txt"));
    EXPECT_EQ(by_name["plain.txt"]["size"], 5);
    EXPECT_EQ(by_name["plain.txt"]["permissions"], "644");
    EXPECT_EQ(by_name["plain.txt"]["is_dir"], false);
    // The floor is a time in 2020 in seconds since 1970, which rules out a zero or missing time.
    EXPECT_GT(by_name["plain.txt"]["modified"].get<std::uint64_t>(), 1'600'000'000u);
    EXPECT_EQ(by_name["secret"]["permissions"], "600");
    // Permissions are octal text without a leading zero, and the set-user-ID digit is kept: 04755
    // becomes "4755".
    EXPECT_EQ(by_name["tool"]["permissions"], "4755");
    EXPECT_EQ(by_name["folder"]["is_dir"], true);
    EXPECT_TRUE(by_name.count("caf\xEF\xBF\xBD")) << "a name that is not UTF-8 is listed with a replacement";
    std::vector<std::string> keys;
    for (const auto& item : by_name["plain.txt"].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "size", "is_dir", "permissions", "modified"}));
  }
}

TEST_F(SftpTest, ListingTheRootGivesSingleSlashPaths) {
  auto result = sftp("sftp_list", Json{{"path", "/"}});
  ASSERT_TRUE(result.ok) << result.value;
  bool saw_tmp = false;
  for (const auto& entry : result.value) {
    // The root already ends in a slash, so joining folder, slash and name without care would give
    // "//tmp".
    EXPECT_EQ(entry["path"], "/" + entry["name"].get<std::string>());
    EXPECT_NE(entry["name"], ".");
    EXPECT_NE(entry["name"], "..");
    saw_tmp = saw_tmp || entry["name"] == "tmp";
  }
  // An empty listing would pass the loop without a single check, so one folder known to exist has
  // to be seen.
  EXPECT_TRUE(saw_tmp);
}

TEST_F(SftpTest, ListingFailures) {
  write_file(remote_ / "file", "x");
  EXPECT_EQ(sftp("sftp_list", Json{{"path", remote("missing")}}).value, "Read dir failed: [SFTP(2)] no such file");
  const auto of_file = sftp("sftp_list", Json{{"path", remote("file")}}).value.get<std::string>();
  // Only the start is compared, since the code a server gives for listing a plain file is not
  // fixed here.
  EXPECT_EQ(of_file.rfind("Read dir failed: [SFTP(", 0), 0u) << of_file;
}

TEST_F(SftpTest, WriteAndReadRoundTrip) {
  // The empty text comes second on purpose: it goes over the first one, so a write that did not
  // truncate would read back the old content.
  for (const std::string content : {"hello\nwörld €\n", ""}) {
    ASSERT_TRUE(sftp("sftp_write", Json{{"path", remote("note.txt")}, {"content", content}}).ok);
    EXPECT_EQ(sftp("sftp_read", Json{{"path", remote("note.txt")}}).value, content);
  }
  struct stat info {};
  ::stat(remote("note.txt").c_str(), &info);
  // The mask leaves out the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(sftp("sftp_read", Json{{"path", remote("none")}}).value, "File open failed: [SFTP(2)] no such file");
}

TEST_F(SftpTest, ReadStopsAtOneMebibyte) {
  write_file(remote_ / "big.txt", std::string(2 * 1024 * 1024, 'a'));
  // A longer file is not an error: the call succeeds with the first 1,048,576 of the 2,097,152
  // bytes.
  auto result = sftp("sftp_read", Json{{"path", remote("big.txt")}});
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.value.get<std::string>().size(), 1'048'576u);

  // The cut falls inside a 3-byte character.
  write_file(remote_ / "cut.txt", std::string(1'048'575, 'a') + "\xE2\x82\xAC");
  // The letters fill indexes 0 to 1048574 and the first byte of the character takes the last
  // place, so its other two bytes fall past the limit. The index named is where the incomplete
  // character begins.
  EXPECT_EQ(sftp("sftp_read", Json{{"path", remote("cut.txt")}}).value,
            "UTF-8 decode failed: incomplete utf-8 byte sequence from index 1048575");
}

TEST_F(SftpTest, DeleteRemovesFilesEmptyFoldersAndLinksThemselves) {
  fs::create_directories(remote_ / "full" / "inner");
  fs::create_directories(remote_ / "target");
  write_file(remote_ / "target" / "keep", "kept");
  fs::create_directory_symlink(remote_ / "target", remote_ / "link");
  fs::create_directory(remote_ / "empty");
  write_file(remote_ / "file", "x");
  // Removing an entry needs write permission on the folder that holds it, so the whole tree goes
  // to the login user.
  owned_by_user(remote_);

  // Deleting is not recursive: the inner folder is enough to make the server refuse.
  const auto full = sftp("sftp_delete", Json{{"path", remote("full")}}).value.get<std::string>();
  EXPECT_EQ(full.rfind("Dir delete failed: [SFTP(", 0), 0u) << full;
  EXPECT_EQ(sftp("sftp_delete", Json{{"path", remote("missing")}}).value, "File delete failed: [SFTP(2)] no such file");

  for (const char* name : {"link", "empty", "file"}) {
    auto result = sftp("sftp_delete", Json{{"path", remote(name)}});
    EXPECT_TRUE(result.ok) << name << ": " << result.value;
    // symlink_status looks at the link itself; a plain exists() would follow it to the target,
    // which is meant to remain.
    EXPECT_FALSE(fs::exists(fs::symlink_status(remote_ / name))) << name;
  }
  EXPECT_EQ(read_file(remote_ / "target" / "keep"), "kept") << "the link's target stays";
}

TEST_F(SftpTest, MkdirAndRename) {
  ASSERT_TRUE(sftp("sftp_mkdir", Json{{"path", remote("made")}}).ok);
  EXPECT_TRUE(fs::is_directory(remote_ / "made"));
  // Making a folder that already exists is an error, not a silent success.
  EXPECT_EQ(sftp("sftp_mkdir", Json{{"path", remote("made")}}).value.get<std::string>().rfind("Mkdir failed: [SFTP(", 0), 0u);

  write_file(remote_ / "a", "A");
  write_file(remote_ / "b", "B");
  owned_by_user(remote_);
  ASSERT_TRUE(sftp("sftp_rename", Json{{"from", remote("a")}, {"to", remote("c")}}).ok);
  EXPECT_EQ(read_file(remote_ / "c"), "A");
  // The server speaks a protocol version without rename flags and refuses an existing target;
  // nothing is lost.
  auto onto = sftp("sftp_rename", Json{{"from", remote("c")}, {"to", remote("b")}});
  EXPECT_EQ(onto.value, "Rename failed: [SFTP(4)] failure");
  EXPECT_EQ(read_file(remote_ / "b"), "B");
  EXPECT_EQ(read_file(remote_ / "c"), "A");
}

TEST_F(SftpTest, UploadStreamsInPiecesWithProgress) {
  const fs::path local = dir_ / "upload.bin";
  std::string data(70'000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  write_file(local, data);
  auto result = sftp("sftp_upload", Json{{"localPath", local.string()}, {"remotePath", remote("up.bin")}});
  ASSERT_TRUE(result.ok) << result.value;
  EXPECT_EQ(read_file(remote_ / "up.bin"), data);
  // Whole pieces of 32,768 bytes, coalesced when they come faster than the page needs them; the
  // last event is the whole file.
  const auto progress = recorder_->events("sftp-progress-" + id_);
  ASSERT_FALSE(progress.empty());
  std::uint64_t previous = 0;
  for (const auto& e : progress) {
    const auto sent = e.payload["bytes_sent"].get<std::uint64_t>();
    // Starting from 0, this also rules out an event that reports nothing sent.
    EXPECT_GT(sent, previous);
    // 70,000 is 2 * 32,768 + 4,464, so the possible values are 32768, 65536 and 70000.
    EXPECT_TRUE(sent % 32768 == 0 || sent == 70000) << sent;
    EXPECT_EQ(e.payload["total_bytes"], 70000);
    previous = sent;
  }
  EXPECT_EQ(previous, 70000u);
  // Both uploads use the same session and so the same event name; the count taken here tells later
  // events apart from these.
  const std::size_t events_before = progress.size();

  const fs::path empty = dir_ / "empty.bin";
  write_file(empty, "");
  // The remote file starts with content, so an empty upload has to truncate it even though there
  // is not one byte to send.
  write_file(remote_ / "was-full.bin", "old content");
  owned_by_user(remote_);
  ASSERT_TRUE(sftp("sftp_upload", Json{{"localPath", empty.string()}, {"remotePath", remote("was-full.bin")}}).ok);
  EXPECT_EQ(read_file(remote_ / "was-full.bin"), "");
  EXPECT_EQ(recorder_->events("sftp-progress-" + id_).size(), events_before) << "an empty file sends no progress";

  EXPECT_EQ(sftp("sftp_upload", Json{{"localPath", (dir_ / "absent").string()}, {"remotePath", remote("x")}}).value,
            "Local file read failed: No such file or directory");
}

TEST_F(SftpTest, DownloadReplacesTheLocalFileOnlyWhenComplete) {
  // The extra 17 bytes make the last piece a short one, so a loss at the very end would show.
  std::string data(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + 1);
  write_file(remote_ / "down.bin", data);
  const fs::path local = dir_ / "down.bin";
  write_file(local, "previous");
  ASSERT_TRUE(sftp("sftp_download", Json{{"remotePath", remote("down.bin")}, {"localPath", local.string()}}).ok);
  EXPECT_EQ(read_file(local), data);

  // A remote path that opens but cannot be read (a folder) fails part-way: the old file stays.
  write_file(local, "previous");
  fs::create_directory(remote_ / "folder");
  owned_by_user(remote_);
  auto failed = sftp("sftp_download", Json{{"remotePath", remote("folder")}, {"localPath", local.string()}});
  ASSERT_FALSE(failed.ok);
  EXPECT_EQ(failed.value.get<std::string>().rfind("Remote file read failed: ", 0), 0u) << failed.value;
  EXPECT_EQ(read_file(local), "previous");
  std::size_t leftovers = 0;
  // The comparison adds 1 for each file ending in ".part", so a partial download left behind in
  // the folder is counted.
  for (const auto& entry : fs::directory_iterator(dir_)) leftovers += entry.path().extension() == ".part";
  EXPECT_EQ(leftovers, 0u);
  EXPECT_EQ(sftp("sftp_download", Json{{"remotePath", remote("none")}, {"localPath", local.string()}}).value,
            "Remote file open failed: [SFTP(2)] no such file");
}

TEST_F(SftpTest, LocalWriteFailurePartWayKeepsTheOldFile) {
  std::string data(5 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 11 + 3);
  write_file(remote_ / "down.bin", data);
  owned_by_user(remote_);
  const fs::path local = dir_ / "down.bin";
  write_file(local, "previous");
  // Files of this process may grow to 1 MiB only: the local writes fail part-way through.
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with EFBIG instead, whose text is the "File too large" expected below.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  // Only the soft limit is lowered, so the process may raise it again without special rights.
  limited.rlim_cur = 1024 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  auto result = sftp("sftp_download", Json{{"remotePath", remote("down.bin")}, {"localPath", local.string()}});
  ::setrlimit(RLIMIT_FSIZE, &before);
  // The limit and the handler are restored before the result is checked, because a failed ASSERT
  // would leave the test and keep them in force for the tests that follow.
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result.value, "Local file write failed: File too large");
  EXPECT_EQ(read_file(local), "previous");
  std::size_t leftovers = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) leftovers += entry.path().extension() == ".part";
  EXPECT_EQ(leftovers, 0u);
  // The session is still good for the next transfer.
  ASSERT_TRUE(sftp("sftp_download", Json{{"remotePath", remote("down.bin")}, {"localPath", local.string()}}).ok);
  EXPECT_EQ(read_file(local), data);
}

TEST_F(SftpTest, UploadReadsToTheEndWhateverSizeTheFileReports) {
  // A pipe reports size 0; 3 MB go through it while the upload reads.
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string data(3'000'000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
  // Opening a pipe for writing blocks until someone opens it for reading, so the writer needs a
  // thread of its own while the upload acts as the reader.
  std::thread writer([&] { write_file(fifo, data); });
  auto result = sftp("sftp_upload", Json{{"localPath", fifo.string()}, {"remotePath", remote("from-pipe.bin")}});
  // The join comes before the ASSERT: returning with a thread that is still joinable would end the
  // whole program.
  writer.join();
  ASSERT_TRUE(result.ok) << result.value;
  EXPECT_EQ(read_file(remote_ / "from-pipe.bin"), data);
  const auto progress = recorder_->events("sftp-progress-" + id_);
  ASSERT_FALSE(progress.empty());
  // The total stays at 0, but the count of sent bytes is real and reaches the full 3,000,000.
  EXPECT_EQ(progress.back().payload["bytes_sent"], data.size());
  EXPECT_EQ(progress.back().payload["total_bytes"], 0) << "the size is unknown";
}

TEST_F(SftpTest, DownloadKeepsTheTargetsModeAndWritesThroughALink) {
  write_file(remote_ / "new.txt", "new content");
  owned_by_user(remote_);
  const Json from = remote("new.txt");

  // An existing private file stays private.
  const fs::path secret = dir_ / "secret.txt";
  write_file(secret, "old");
  ::chmod(secret.c_str(), 0600);
  // The content is new but the mode must not be, so a download has to carry the old file's
  // permissions over to what it writes.
  ASSERT_TRUE(sftp("sftp_download", Json{{"remotePath", from}, {"localPath", secret.string()}}).ok);
  EXPECT_EQ(read_file(secret), "new content");
  struct stat info{};
  ASSERT_EQ(::stat(secret.c_str(), &info), 0);
  // The mask 07777 covers the set-ID and sticky bits along with the ordinary permissions.
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // A link keeps being a link; the file it names gets the content, with its own mode.
  const fs::path real = dir_ / "real.txt";
  const fs::path link = dir_ / "link.txt";
  write_file(real, "old");
  ::chmod(real.c_str(), 0640);
  // The link text is relative, so it has to be resolved against the folder of the link and not
  // against the working directory.
  fs::create_symlink("real.txt", link);
  ASSERT_TRUE(sftp("sftp_download", Json{{"remotePath", from}, {"localPath", link.string()}}).ok);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(real), "new content");
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A dangling link names the file to create.
  const fs::path dangling = dir_ / "dangling.txt";
  fs::create_symlink(dir_ / "made.txt", dangling);
  ASSERT_TRUE(sftp("sftp_download", Json{{"remotePath", from}, {"localPath", dangling.string()}}).ok);
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(read_file(dir_ / "made.txt"), "new content");
}

TEST_F(SftpTest, SilentServerEndsATransferWithinTheLimitWhileOtherSessionsGoOn) {
  SshTimings timings;
  // Short limits let both stalled transfers end within seconds.
  timings.sftp_limit = 3s;
  timings.goodbye_limit = 200ms;
  set_ssh_timings(timings);
  std::string data(8 * 1024 * 1024, 'd');
  write_file(remote_ / "big.bin", data);
  owned_by_user(remote_);
  const fs::path local = dir_ / "big.bin";
  // Frozen part-way through: a download after 1 MiB of the file, an upload after a few dozen of
  // the server's acknowledgements (the local file is read ahead meanwhile and must not hold it up).
  const std::vector<std::tuple<std::string, std::size_t, std::string>> cases = {
      {"sftp_download", 1024 * 1024, "Remote file read failed: [Session(-9)]"},
      {"sftp_upload", 4096, "Upload write failed: [Session(-9)]"},
  };
  for (const auto& [command, freeze_after, failure] : cases) {
    SCOPED_TRACE(command);
    // Each case gets a fresh relay between client and server, since the one before it has been
    // frozen.
    Relay relay(sshd()->port);
    const auto stalled = new_id();
    auto args = password_args(stalled);
    args["port"] = relay.port();
    ASSERT_TRUE(call("ssh_connect", args).ok);
    // For the download this is the old content that must survive; for the upload it is the file to
    // send.
    write_file(local, command == "sftp_download" ? std::string("previous") : data);

    // The freeze is set only after the connection stands, so the handshake and the login pass
    // through.
    relay.freeze_after(freeze_after);
    // The call blocks until the time limit, so it runs on another thread. It refers to local
    // variables, which is fine because get() below waits for it before they go away.
    auto transfer = std::async(std::launch::async, [&] {
      return call(command, Json{{"id", stalled}, {"remotePath", remote(command == "sftp_download" ? "big.bin" : "up.bin")},
                                {"localPath", local.string()}});
    });
    // Another session is not held up by the stalled one.
    EXPECT_TRUE(sftp("sftp_list", Json{{"path", remote_.string()}}).ok);
    // Waiting for zero seconds only asks for the state: a timeout means the transfer is still
    // running, so the listing really finished while it was stalled.
    EXPECT_EQ(transfer.wait_for(0s), std::future_status::timeout) << "the transfer ended before the other listing";
    auto result = transfer.get();
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.value.get<std::string>().rfind(failure, 0), 0u) << result.value;
    if (command == "sftp_download") {
      EXPECT_EQ(read_file(local), "previous");
    }
  }
}

TEST_F(SftpTest, NulInAPathFailsAtOnce) {
  // The length 3 keeps the NUL and the "b" after it. The path must be refused whole, because cut
  // at the NUL it would name a different file, "a".
  const std::string bad("a\0b", 3);
  const std::vector<std::tuple<std::string, Json, std::string>> cases = {
      {"sftp_list", {{"path", bad}}, "Read dir failed: text holds a NUL character"},
      {"sftp_read", {{"path", bad}}, "File open failed: text holds a NUL character"},
      {"sftp_write", {{"path", bad}, {"content", ""}}, "File create failed: text holds a NUL character"},
      {"sftp_mkdir", {{"path", bad}}, "Mkdir failed: text holds a NUL character"},
      {"sftp_delete", {{"path", bad}}, "File delete failed: text holds a NUL character"},
      {"sftp_rename", {{"from", bad}, {"to", "x"}}, "Rename failed: text holds a NUL character"},
      {"sftp_download", {{"remotePath", bad}, {"localPath", "x"}}, "Remote file open failed: text holds a NUL character"},
  };
  for (const auto& [command, args, failure] : cases) EXPECT_EQ(sftp(command, args).value, failure) << command;
  // The session is still usable afterwards.
  EXPECT_TRUE(sftp("sftp_list", Json{{"path", remote_.string()}}).ok);
}

TEST_F(SftpTest, EveryCommandOnAnUnknownSessionFails) {
  // The upload names a local file that does not exist, yet the session error is expected, so the
  // session is looked up before the file is opened.
  const std::vector<std::pair<std::string, Json>> calls = {
      {"sftp_list", {{"path", "/"}}},
      {"sftp_read", {{"path", "/x"}}},
      {"sftp_write", {{"path", "/x"}, {"content", ""}}},
      {"sftp_delete", {{"path", "/x"}}},
      {"sftp_mkdir", {{"path", "/x"}}},
      {"sftp_rename", {{"from", "/x"}, {"to", "/y"}}},
      {"sftp_upload", {{"localPath", "/nonexistent"}, {"remotePath", "/y"}}},
      {"sftp_download", {{"remotePath", "/x"}, {"localPath", "/tmp/y"}}},
  };
  // The arguments are copied out of the const list because the id is added to them.
  for (auto [name, args] : calls) {
    args["id"] = "no-such-session";
    EXPECT_EQ(call(name, args).value, "Session not found") << name;
  }
}

}  // namespace
}  // namespace vintral::ssh::testing
