/*
 * Checks and opens web links, draws random ids and converts bytes to and from base64. A link goes
 * through isAllowedUrl first; then a headless instance just records it, while otherwise a child
 * process is started and its pid kept. Those pids stay in children_ until reapChildren finds the
 * process ended, which openUrl and the destructor also check. The id and base64 functions share no
 * state with the class.
 */
#include "engine/core/Application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>

#include "engine/core/Log.h"

#ifndef BLEEDOUT_VERSION
#define BLEEDOUT_VERSION "unknown"
#endif
#ifndef BLEEDOUT_GAME_VERSION
#define BLEEDOUT_GAME_VERSION "unknown"
#endif

extern char** environ;

namespace engine {
namespace {

// Folds only the text to lower case, so the prefix must be given in lower case. The length test
// comes first because std::equal reads prefix.size() characters from text.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char c) {
    return (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == lower;
  });
}

bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// reg-name characters of an authority (letters, digits, -._~, %-escapes, sub-delims).
bool isHostChar(char c) {
  return isAlnum(c) || std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Takes the part between the scheme and the path. In "user@host:80" the text up to the last '@' is
// dropped, leaving the host "host" and the port "80". A missing or empty port passes, an empty
// host does not.
bool isValidAuthority(std::string_view authority) {
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    // A close of 1 means "[]", an empty address. For "[::1]:80" close is 4, so the host is "[::1]"
    // and the port "80".
    if (close == std::string_view::npos || close == 1) return false;
    for (char c : authority.substr(1, close - 1)) {
      if (!isAlnum(c) && c != ':' && c != '.') return false;
    }
    host = authority.substr(0, close + 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
  } else {
    // Splitting at the first colon puts a second one into the port, where the digit check refuses
    // it.
    if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
    if (!std::all_of(host.begin(), host.end(), isHostChar)) return false;
  }
  if (host.empty()) return false;
  return std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string errnoText(int code) { return std::error_code(code, std::generic_category()).message(); }

}  // namespace

Application::~Application() { reapChildren(); }

bool Application::isAllowedUrl(std::string_view url) {
  if (url.size() > kMaxUrlLength) return false;
  // Printable ASCII only: no whitespace, no control bytes, nothing an opener could misread.
  if (!std::all_of(url.begin(), url.end(), [](char c) { return c > 0x20 && c < 0x7f; })) {
    return false;
  }
  std::string_view rest;
  if (startsWithNoCase(url, "http://")) {
    rest = url.substr(7);
  } else if (startsWithNoCase(url, "https://")) {
    rest = url.substr(8);
  } else {
    return false;
  }
  return isValidAuthority(rest.substr(0, rest.find_first_of("/?#")));
}

bool Application::openUrl(std::string_view url) {
  reapChildren();
  if (!isAllowedUrl(url)) {
    log::error("refused to open URL \"" + std::string(url.substr(0, 200)) + "\"");
    return false;
  }
  if (headless_) {
    openedUrls_.emplace_back(url);
    return true;
  }
  // argv needs writable, null-terminated text, which a string_view does not promise, hence the two
  // strings.
  std::string program = "xdg-open";
  std::string argument(url);
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // posix_spawnp returns the error number instead of setting errno, so failed goes to errnoText
  // directly.
  const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    // No browser here: the link is only logged.
    log::error("cannot open \"" + argument + "\" with " + program + ": " + errnoText(failed));
    return false;
  }
  children_.push_back(pid);
  openedUrls_.emplace_back(url);
  return true;
}

void Application::reapChildren() {
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A running child gives 0 and stays in the list. ECHILD means there is no such child left to
    // collect, so its pid is dropped too instead of being asked about forever.
    return done == pid || (done < 0 && errno == ECHILD);
  });
}

std::string_view Application::version() { return BLEEDOUT_VERSION; }
std::string_view Application::gameVersion() { return BLEEDOUT_GAME_VERSION; }

namespace {

bool fillFromGetrandom(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from done.
    const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool fillFromUrandom(std::span<uint8_t> out) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Leaves the loop rather than the function, so that the descriptor is still closed; the size
    // comparison at the end reports the failure.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return done == out.size();
}

}  // namespace

std::array<uint8_t, 16> newGuid() {
  std::array<uint8_t, 16> guid{};
  // Each source writes from the first byte, so whatever a failed one left behind is overwritten by
  // the next.
  if (!fillFromGetrandom(guid) && !fillFromUrandom(guid)) {
    log::error("no system random source; GUID drawn from std::random_device");
    std::random_device device;
    for (uint8_t& b : guid) b = static_cast<uint8_t>(device());
  }
  // Random GUID layout: version 4 in the high nibble of byte 6, variant 10 in byte 8.
  guid[6] = static_cast<uint8_t>((guid[6] & 0x0f) | 0x40);
  guid[8] = static_cast<uint8_t>((guid[8] & 0x3f) | 0x80);
  return guid;
}

namespace {
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// '=' is not in the alphabet and gives -1 too, which is how base64Decode refuses misplaced
// padding.
int sextet(char c) {
  const size_t at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}
}  // namespace

std::string base64Encode(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (n > 1) group |= uint32_t{bytes[i + 1]} << 8;
    if (n > 2) group |= bytes[i + 2];
    for (size_t k = 0; k < 4; ++k) {
      // n bytes fill n + 1 characters and '=' pads the rest. The single byte 0x4d makes the group
      // 0x4d0000, so the indexes 19 and 16 and two pads give "TQ==".
      out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3f] : '=';
    }
  }
  return out;
}

std::optional<std::vector<uint8_t>> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::string_view quad = text.substr(i, 4);
    size_t padding = 0;
    if (last && quad[3] == '=') padding = quad[2] == '=' ? 2 : 1;
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      const int value = k < 4 - padding ? sextet(quad[k]) : 0;
      if (value < 0) return std::nullopt;
      group = (group << 6) | static_cast<uint32_t>(value);
    }
    // Bits the padding drops must be zero, so every byte string has one encoding.
    if ((padding == 1 && (group & 0xff) != 0) || (padding == 2 && (group & 0xffff) != 0)) {
      // "TR==" ends here: its group is 0x4d1000, which leaves 0x1000 in the low 16 bits, while
      // "TQ==" leaves 0 and passes.
      return std::nullopt;
    }
    out.push_back(static_cast<uint8_t>(group >> 16));
    if (padding < 2) out.push_back(static_cast<uint8_t>(group >> 8));
    if (padding < 1) out.push_back(static_cast<uint8_t>(group));
  }
  return out;
}

}  // namespace engine
