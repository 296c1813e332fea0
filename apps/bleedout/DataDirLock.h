#pragma once
// One process per data directory: a lock file held for the process's life, and the clean-up of
// temporary data directories that a killed run left behind.

#include <filesystem>
#include <string>

namespace app {

class DataDirLock {
 public:
  // Creates the directory when missing and locks it; see held() and error().
  explicit DataDirLock(const std::filesystem::path& dir);
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

// The temporary data directories of headless runs: "bleedout-XXXXXX" under `root`.
inline constexpr const char* kTempDirPrefix = "bleedout-";
// Removes those whose lock no process holds any more (their run was killed).
void removeStaleTempDirs(const std::filesystem::path& root);

}  // namespace app
