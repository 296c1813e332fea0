/*
 * Reads two small texts over HTTP in routines that wait for the answer without holding up the
 * caller. Starting the component records it as its world's instance and begins the build-number
 * check; DownloadUpdate, callable by name, begins the link fetch, whose text must pass
 * openableLink before the browser opens. A failed request is logged and ends its routine without a
 * second attempt.
 */
#include "game/rooms/UpdateChecker.h"

#include <charconv>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Methods.h"
#include "engine/http/HttpClient.h"
#include "game/rooms/FetchedLink.h"

namespace game {

std::optional<int> parseBuildNumber(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars takes a minus but not a plus.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // Without this, "+-5" would lose its plus here and then parse as -5.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The number must use up the whole text: "12a" stops early, and "2147483648" is out of range for
  // int, so both give nothing.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

void UpdateChecker::onStart() {
  *instance_ = this;
  startRoutine("BuildNumberRoutine", BuildNumberRoutine());
}

void UpdateChecker::DownloadUpdate() { startRoutine("DownloadLinkRoutine", DownloadLinkRoutine()); }

engine::Routine UpdateChecker::BuildNumberRoutine() {
  engine::http::Request request = engine::http::HttpClient::of(world()).get(BuildNumberAddress);
  co_await request.wait();
  if (!request.result().ok) {
    engine::log::error("Error at page: " + request.result().error);
    co_return;
  }
  const std::optional<int> remote = parseBuildNumber(request.result().text);
  // Only a strictly greater number counts: with a local build of 1, "2" shows the panel, while "1"
  // or unreadable text changes nothing.
  if (remote && *remote > LocalBuildNumber && UpdatePanel) UpdatePanel->setActive(true);
}

engine::Routine UpdateChecker::DownloadLinkRoutine() {
  engine::http::Request request = engine::http::HttpClient::of(world()).get(DownloadAddress);
  co_await request.wait();
  if (!request.result().ok) {
    engine::log::error("Error at page: " + request.result().error);
    co_return;
  }
  if (std::optional<std::string> link = openableLink(request.result().text))
    world().app().openUrl(*link);
  else
    engine::log::warning("download link refused: not an https address");
}

const engine::MethodTable* UpdateChecker::methods() const {
  static const engine::MethodTable table =
      engine::MethodTable().add("DownloadUpdate", &UpdateChecker::DownloadUpdate);
  return &table;
}

}  // namespace game
