// What the harnesses share: a finding is reported by aborting with a
// message (libFuzzer then keeps the input), a private folder, and a scratch
// file that holds one input at a time.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "textnum/extended.h"

namespace tle::fuzz {

// A broken invariant: say which, then abort so that the input is kept.
[[noreturn]] inline void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void fail(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("\n*** finding: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputs("\n", stderr);
  va_end(args);
  std::abort();
}

// The bytes as a C string literal, for messages.
inline std::string shown(std::string_view bytes, std::size_t limit = 400) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (bytes.size() > limit) out += "...";
  return out + "\"";
}

// A folder of the process's own (under $TMPDIR when it is set, else in
// /dev/shm when there is one, for speed), removed at exit. The conversion writes "ORBEL.KEL" into the
// current directory, so its harness makes this folder the current one for
// each run and goes back afterwards: libFuzzer reads and writes its corpus
// and its findings by the paths it was given, relative to where it started.
class PrivateFolder {
 public:
  static PrivateFolder& get() {
    static PrivateFolder folder;
    // Registered once the folder is made, so that it runs before the
    // folder's own destruction at exit.
    static const bool removedAtExit = std::atexit([] {
                                        std::error_code e;
                                        std::filesystem::remove_all(get().path_, e);
                                      }) == 0;
    (void)removedAtExit;
    return folder;
  }
  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }

  void enter() {
    if (::chdir(path_.c_str()) != 0) fail("cannot enter %s", path_.c_str());
  }
  void leave() {
    if (::fchdir(start_) != 0) fail("cannot go back to the starting directory");
  }

 private:
  PrivateFolder() {
    std::error_code ignored;
    const char* tmpdir = std::getenv("TMPDIR");
    std::filesystem::path base = tmpdir != nullptr && *tmpdir != '\0' ? std::filesystem::path(tmpdir)
                                 : std::filesystem::is_directory("/dev/shm", ignored)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "tle2orbel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a temporary folder under %s", base.c_str());
    path_ = pattern;
    start_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (start_ < 0) fail("cannot open the starting directory");
  }

  std::filesystem::path path_;
  int start_ = -1;
};

// One file whose whole content is replaced by each input, reachable by a
// name: an anonymous memory file named through /proc/self/fd, or else a
// file in the private folder.
class ScratchFile {
 public:
  ScratchFile() {
    fd_ = ::memfd_create("tle2orbel-fuzz", MFD_CLOEXEC);
    if (fd_ >= 0 && ::access(("/proc/self/fd/" + std::to_string(fd_)).c_str(), F_OK) == 0) {
      name_ = "/proc/self/fd/" + std::to_string(fd_);
    } else {
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
      name_ = PrivateFolder::get().file("fuzz-source.tle");
    }
  }
  ~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& name() const { return name_; }

  void write(const std::uint8_t* data, std::size_t size) {
    if (fd_ >= 0) {
      if (::ftruncate(fd_, 0) != 0) fail("cannot empty the scratch file");
      writeAll(fd_, data, size);
      return;
    }
    int fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create %s", name_.c_str());
    writeAll(fd, data, size);
    ::close(fd);
  }

 private:
  static void writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) fail("cannot write the scratch file");
      done += static_cast<std::size_t>(n);
    }
  }

  int fd_ = -1;
  std::string name_;
};

// The whole content of a file, or nothing when it cannot be read.
inline std::string readWholeFile(const std::string& name) {
  std::string bytes;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char block[4096];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n <= 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace tle::fuzz

// The start of a harness that needs nothing but the arithmetic mode
// (textnum/extended.h), set before anything computes. Harnesses with more
// to prepare write their own LLVMFuzzerInitialize and set the mode first.
#define TLE_FUZZ_INITIALIZE_ARITHMETIC_MODE()          \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { \
    tle::setArithmeticMode();                          \
    return 0;                                          \
  }
