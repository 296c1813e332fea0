#include "game/menu/Hyperlink.h"

#include "engine/core/Application.h"
#include "engine/core/Methods.h"
#include "engine/core/World.h"

namespace game {

// The application opens only web addresses, without a shell, and logs a link it cannot open.
void Hyperlink::OpenLink(std::string url) { world().app().openUrl(url); }

const engine::MethodTable* Hyperlink::methods() const {
  static const engine::MethodTable table = engine::MethodTable().add("OpenLink", &Hyperlink::OpenLink);
  return &table;
}

}  // namespace game
