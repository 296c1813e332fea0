// The loopback text server, read through the engine's own HTTP client.

#include "engine/http/TextServer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace engine::http
