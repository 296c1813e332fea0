// The loopback text server, read through the engine's own HTTP client.

#include "engine/http/TextServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/http/HttpClient.h"

namespace engine::http {
namespace {

TEST(TextServer, AnswersItsTextsByPathAnd404ForTheRest) {
  TextServer server;
  EXPECT_EQ(server.base(), "");
  ASSERT_TRUE(server.start());
  ASSERT_EQ(server.base().rfind("http://127.0.0.1:", 0), 0u) << server.base();
  server.set("/version", "0.1.0");
  World world;
  HttpClient& client = HttpClient::of(world);
  auto fetch = [&](const std::string& path) {
    Request r = client.get(server.base() + path);
    EXPECT_TRUE(stepUntil(world, [&] { return r.done(); }, pacedSteps()));
    return r.result();
  };
  EXPECT_EQ(fetch("/version").text, "0.1.0");
  const Result missing = fetch("/other");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.status, 404);
  server.set("/version", "0.2.0\n");
  EXPECT_EQ(fetch("/version").text, "0.2.0\n") << "texts change while it runs, exactly as set";
}

// The clients of one process, each with its own HTTP client, ask at once and then again (as the
// menu's version and info fetches do): every request is answered.
TEST(TextServer, AnswersSixtyFourClientsThatAskAtOnceAndAgain) {
  TextServer server;
  ASSERT_TRUE(server.start());
  server.set("/version", "0.1.0");
  constexpr int kClients = 64;
  std::vector<std::unique_ptr<World>> worlds;
  std::vector<World*> all;
  for (int i = 0; i < kClients; ++i) {
    worlds.push_back(std::make_unique<World>());
    all.push_back(worlds.back().get());
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<Request> requests;
    for (World* w : all) requests.push_back(HttpClient::of(*w).get(server.base() + "/version"));
    ASSERT_TRUE(stepUntil(all, [&] {
      return std::all_of(requests.begin(), requests.end(), [](const Request& r) { return r.done(); });
    }, pacedSteps()));
    for (const Request& r : requests) EXPECT_EQ(r.result().text, "0.1.0") << r.result().error;
  }
}

}  // namespace
}  // namespace engine::http
