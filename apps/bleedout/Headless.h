#pragma once
// Headless play: several game clients in one process, each with its own profile, that connect
// from the menu, tap the first server-list entry, play for a while, leave, and report.

#include <functional>
#include <iostream>
#include <ostream>

#include "apps/bleedout/Options.h"

namespace app {

// Runs the clients of `options` and prints one line per client to `out`:
//   client=K room=NAME spawned=yes|no bodies=B pp=P matches=M drops=D ...
// and why a client could not connect or join to `messages`. Returns 0 when every client joined a
// match and spawned, 1 otherwise. Stops early once `keepGoing` says no.
int runHeadless(const Options& options, std::ostream& out, const std::function<bool()>& keepGoing = {},
                std::ostream& messages = std::cerr);

}  // namespace app
