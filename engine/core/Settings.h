#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// The persisted profile: integers and strings under case-sensitive keys. A file-backed store
// rewrites its whole file atomically on every change, so a kill at any moment leaves either the
// old or the new profile on disk.
class Settings {
 public:
  static std::unique_ptr<Settings> inMemory();
  // Never throws for bad content: an unreadable file is moved aside, logged, and the store
  // starts empty. A missing file is created by the first write.
  static std::unique_ptr<Settings> openFile(const std::filesystem::path& file);

  int getInt(std::string_view key, int fallback = 0) const;
  void setInt(std::string_view key, int value);
  std::string getString(std::string_view key, std::string_view fallback = "") const;
  void setString(std::string_view key, std::string_view value);
  bool hasKey(std::string_view key) const;
  void deleteKey(std::string_view key);
  void deleteAll();

  // The backing file, empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }

 private:
  using Value = std::variant<int, std::string>;
  explicit Settings(std::filesystem::path file) : file_(std::move(file)) {}
  void put(std::string_view key, Value value);
  void load();
  void save() const;

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
};

// Where profiles live: the --data-dir value when given, else $BLEEDOUT_DATA_DIR, else
// $XDG_DATA_HOME/bleedout, else $HOME/.local/share/bleedout.
std::filesystem::path resolveDataDir(std::optional<std::string> cliDataDir);

inline constexpr int kSingleClient = -1;

// dataDir/profile.dat for a process with one client, dataDir/client-K/profile.dat for client K
// of a process that runs several. Creates the directories; a failure is logged and the returned
// path is still used, so the store reports its failing writes.
std::filesystem::path profileFile(const std::filesystem::path& dataDir,
                                  int clientIndex = kSingleClient);

}  // namespace engine
