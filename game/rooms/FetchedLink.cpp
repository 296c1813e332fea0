/*
 * Decides whether a fetched text may be opened as a link. The text is trimmed, checked for length
 * and by the engine's URL rule, then by scheme: https needs an authority without user information,
 * http also a loopback host. A refusal at any step yields nothing.
 */
#include "game/rooms/FetchedLink.h"

#include <cctype>

#include "engine/core/Application.h"

namespace game {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Ignores case in `s` only, so `prefix` must be given in lower case.
bool startsWith(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The host of an address after its scheme, or nothing when the authority holds user
// information (which would let "http://127.0.0.1@elsewhere" pass for a loopback address).
std::optional<std::string_view> hostOf(std::string_view rest) {
  const std::size_t end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  // An IPv6 literal holds colons itself, so it is cut at its bracket, not at the port's colon:
  // "[::1]:80" gives "[::1]".
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

bool isLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 written as four decimal parts.
  if (host.substr(0, 4) != "127.") return false;
  int parts = 0;
  int value = -1;
  for (char c : host) {
    if (c == '.') {
      if (value < 0 || value > 255) return false;
      ++parts;
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      // Checked after each digit, so a long run of digits cannot overflow `value`.
      if (value > 255) return false;
    } else {
      return false;
    }
  }
  return parts == 3 && value >= 0;
}

}  // namespace

std::optional<std::string> openableLink(std::string_view text) {
  const std::string_view link = trim(text);
  if (link.size() > kMaxLinkLength || !engine::Application::isAllowedUrl(link)) return std::nullopt;
  if (startsWith(link, "https://")) {
    if (!hostOf(link.substr(8))) return std::nullopt;
  } else if (startsWith(link, "http://")) {
    const auto host = hostOf(link.substr(7));
    if (!host || !isLoopbackHost(*host)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return std::string(link);
}

}  // namespace game
