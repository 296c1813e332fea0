/*
 * Starts the loopback text server on the first successful call, fills its pages and hands the same
 * address set to later callers. A mutex covers the check and the start, so concurrent first calls
 * cannot start two servers.
 */
#include "game/rooms/EmbeddedTexts.h"

#include <memory>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/http/TextServer.h"
#include "game/rooms/UpdateChecker.h"

namespace game {

const EmbeddedTextAddresses& embeddedTextAddresses() {
  static std::mutex mutex;
  static std::unique_ptr<engine::http::TextServer> server;
  static EmbeddedTextAddresses addresses;
  std::lock_guard lock(mutex);
  if (server) return addresses;
  auto s = std::make_unique<engine::http::TextServer>();
  // A failed start leaves `server` null, so the next call tries again.
  if (!s->start()) {
    engine::log::error("embedded text server: no loopback port");
    return addresses;
  }
  const std::string& base = s->base();
  s->set("/version", std::string(engine::Application::version()));
  s->set("/info-link", "000");
  s->set("/build-number", std::to_string(kBuildNumber));
  s->set("/download-link", base + "/download");
  s->set("/download", "This is the newest build of bleedout.\n");
  s->set("/community", "The bleedout community meets here.\n");
  addresses = {base + "/version", base + "/info-link", base + "/build-number", base + "/download-link",
               base + "/community"};
  // Stored last: a non-null `server` tells later calls that the addresses are complete.
  server = std::move(s);
  return addresses;
}

}  // namespace game
