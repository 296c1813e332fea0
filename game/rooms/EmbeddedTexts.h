#pragma once
// The menu's remote texts, served on this machine: the version text (this build's version), the
// info link "000" (none), the build number and a download link, and the small pages that the
// download and community links open. One text server per process on a loopback port, started
// on first use like the embedded room server (the menu scene's default addresses point at it),
// so that the version gate and the update check pass on one machine with no set-up.

#include <string>

namespace game {

struct EmbeddedTextAddresses {
  std::string version;
  std::string infoLink;
  std::string buildNumber;
  std::string downloadLink;
  std::string community;  // opened directly, not fetched
};

// The addresses of the process's text server; all empty when it could not be started.
const EmbeddedTextAddresses& embeddedTextAddresses();

}  // namespace game
