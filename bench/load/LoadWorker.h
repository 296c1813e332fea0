#pragma once
// One worker process of the load generator: a share of the clients, each a world of its own with
// the real multiplayer client, stepped in turn on one thread.

#include <string>
#include <vector>

#include "LoadShared.h"

namespace load {

struct RoomPlan {
  std::string name;
  int size = 0;
};

struct WorkerPlan {
  std::string server;  // HOST:PORT
  std::vector<RoomPlan> rooms;
  double syncRate = 20;   // per client, per second
  double callRate = 2;    // per client, per second
  std::uint64_t seed = 1;
};

// Runs the worker to the end of the schedule; the results land in `slot`.
void runWorker(const WorkerPlan& plan, Schedule& schedule, WorkerSlot& slot);

}  // namespace load
