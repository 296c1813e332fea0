#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace engine {

// What the game asks of the platform: opening links, quitting, the version. One per world, so
// several clients in one process keep their own quit flag and URL record.
class Application {
 public:
  Application() = default;
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Accepts only absolute http:// or https:// URLs with a host, no whitespace or control
  // characters, at most kMaxUrlLength characters; refused ones are logged and return false.
  // Headless (the default) only records the URL; otherwise the desktop's opener is started
  // without a shell and reaped later by reapChildren, so the frame never waits for it.
  bool openUrl(std::string_view url);
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }
  void setHeadless(bool headless) { headless_ = headless; }
  bool headless() const { return headless_; }
  // Collects finished opener processes without blocking; called once a frame and on exit.
  void reapChildren();

  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  static std::string_view version();
  // The build's game version as announced to the multiplayer service.
  static std::string_view gameVersion();

  static constexpr size_t kMaxUrlLength = 2048;
  static bool isAllowedUrl(std::string_view url);

 private:
  bool headless_ = true;
  bool quitRequested_ = false;
  std::vector<std::string> openedUrls_;
  std::vector<pid_t> children_;
};

// 16 bytes from the system's random source.
std::array<uint8_t, 16> newGuid();

// Standard alphabet with '=' padding.
std::string base64Encode(std::span<const uint8_t> bytes);
// Rejects wrong characters, wrong length, misplaced padding and non-zero trailing bits.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);

}  // namespace engine
