#include "apps/bleedout/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {
constexpr const char* kLockName = ".lock";

// An open descriptor of `file` locked for this process, or -1 with the errno in `err`.
int lockFile(const fs::path& file, bool create, int& err) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    err = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

DataDirLock::DataDirLock(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Locked under a name of its own and then linked to its place, so that a lock file is never
  // seen unlocked while its process lives (the clean-up of stale directories relies on it).
  const fs::path fresh = dir / (std::string(kLockName) + "-" + std::to_string(::getpid()));
  const fs::path lock = dir / kLockName;
  int err = 0;
  fd_ = lockFile(lock, false, err);
  if (fd_ < 0 && err == ENOENT) {
    fd_ = lockFile(fresh, true, err);
    // A link never replaces a lock file that another process made meanwhile.
    if (fd_ >= 0 && ::link(fresh.c_str(), lock.c_str()) != 0) {
      ::close(fd_);
      fd_ = lockFile(lock, false, err);
    }
    fs::remove(fresh, ec);
  }
  if (fd_ >= 0) return;
  if (err == EWOULDBLOCK)
    error_ = "the data directory " + dir.string() + " is in use by another bleedout process";
  else
    error_ = "cannot lock the data directory " + dir.string() + ": " + std::strerror(err);
}

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);
}

void removeStaleTempDirs(const fs::path& root) {
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != std::strlen(kTempDirPrefix) + 6 || name.rfind(kTempDirPrefix, 0) != 0) continue;
    if (!fs::is_directory(it->symlink_status(ec))) continue;
    // Only a directory that holds a lock nobody holds is a run's leftover.
    int err = 0;
    const int fd = lockFile(it->path() / kLockName, false, err);
    if (fd < 0) continue;
    std::error_code removed;
    fs::remove_all(it->path(), removed);
    ::close(fd);
  }
}

}  // namespace app
