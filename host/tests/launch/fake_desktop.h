#pragma once

// A private desktop for the launch tests: XDG folders in a temporary directory, fake handler
// programs on PATH that record what they were started with, and no session bus. Set up once, before
// GIO reads any of it (GIO keeps what it read for the life of the process).

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace vintral::testing {

namespace fs = std::filesystem;

inline void write_text(const fs::path& file, const std::string& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  fs::permissions(file, perms);
}

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

struct FakeDesktop {
  fs::path root;
  fs::path runtime;
  fs::path records;

  // With `handlers`, an RDP client for application/x-rdp and a VNC viewer for vnc:// are registered.
  explicit FakeDesktop(bool handlers) {
    std::string pattern = (fs::temp_directory_path() / "vintral-launch-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    runtime = root / "runtime";
    records = root / "records";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    fs::create_directories(records);
    fs::create_directories(root / "empty");
    const fs::path bin = root / "bin";
    const auto executable = fs::perms::owner_all;
    // argv (count, then one per line), then the mode and content of a file argument.
    write_text(bin / "fake-rdp-client",
               "#!/bin/sh\n"
               "out=\"$FAKE_RECORDS/rdp\"\n"
               "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; stat -c %a \"$1\"; } > \"$out.tmp\"\n"
               "cp \"$1\" \"$out.file\"\n"
               "mv \"$out.tmp\" \"$out.argv\"\n",
               executable);
    write_text(bin / "fake-vnc-viewer",
               "#!/bin/sh\n"
               "out=\"$FAKE_RECORDS/vnc\"\n"
               "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$out.tmp\"\n"
               "mv \"$out.tmp\" \"$out.argv\"\n",
               executable);
    if (handlers) {
      write_text(root / "data/applications/fake-rdp.desktop",
                 "[Desktop Entry]\nType=Application\nName=Fake RDP\nExec=fake-rdp-client %f\nMimeType=application/x-rdp;\n");
      write_text(root / "data/applications/fake-vnc.desktop",
                 "[Desktop Entry]\nType=Application\nName=Fake VNC\nExec=fake-vnc-viewer %u\nMimeType=x-scheme-handler/vnc;\n");
      write_text(root / "config/mimeapps.list",
                 "[Default Applications]\napplication/x-rdp=fake-rdp.desktop\nx-scheme-handler/vnc=fake-vnc.desktop\n");
    }
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "empty").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "empty").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("FAKE_RECORDS", records.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(), 1);
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  }

  ~FakeDesktop() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // The record a fake handler wrote, once it is complete; empty after `wait`.
  std::string wait_for_record(const std::string& name, std::chrono::milliseconds wait = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const fs::path file = records / name;
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(file)) return read_text(file);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
  }
};

}  // namespace vintral::testing
