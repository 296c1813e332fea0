/*
 * Runs the HTTP client against a real server on loopback and checks results as well as timing. A
 * request starts in one call and completes only while the world is stepped, so the tests step
 * until it is done and then read its result. The server runs on its own thread and gives awkward
 * answers on purpose: bodies at and over the limit, a cut connection, redirects, silence. The last
 * tests are about ownership: a request dropped by its holder, or by a stopped routine, must leave
 * nothing in flight.
 */
#include "engine/http/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"

namespace engine::http {
namespace {

// Must equal the client's default body limit, which a test below checks. /exact sends 65536 bytes
// and must pass; /big sends one more and must fail.
constexpr std::size_t kLimit = 64 * 1024;

// A real HTTP server on a loopback port of its own.
class LoopbackServer {
 public:
  LoopbackServer() {
    server_.set_keep_alive_max_count(1);  // every request on its own connection
    server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("69\n", "text/plain");
    });
    // The number from the path returns in the body, so /n/7 answers "number 7" and each reply can
    // be matched to its request.
    server_.Get(R"(/n/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("number " + std::string(req.matches[1]), "text/plain");
    });
    server_.Get("/exact", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(kLimit, 'x'), "text/plain");
    });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(kLimit + 1, 'x'), "text/plain");
    });
    // No length announced: the limit must hold while the body streams in.
    server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
        // The offset counts the bytes already sent, so an unhindered client would receive 64
        // blocks of 4096 bytes, four times the limit, and then a proper end.
        if (offset >= 4 * kLimit) {
          sink.done();
          return true;
        }
        const std::string block(4096, 'y');
        return sink.write(block.data(), block.size());
      });
    });
    // Announces more than it sends, then drops the connection.
    server_.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "text/plain", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        // The first call sends 7 of the 1000 announced bytes; the second comes with offset 7 and
        // returns false, which breaks off the response.
        if (offset > 0) return false;
        return sink.write("partial", 7);
      });
    });
    server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/text");
    });
    server_.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("ftp://127.0.0.1/secret");
    });
    server_.Get("/error", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("broken", "text/plain");
    });
    // Never answers until the test ends.
    server_.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // The predicate covers spurious wakeups and also a request that arrives after the release,
      // which then does not wait at all.
      released_.wait(lock, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    // Binding happens here and not on the thread, so the port is known before any test asks for a
    // url.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop runs would be lost and the join would hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  }
  ~LoopbackServer() {
    {
      // The waiting handlers are released before the server is stopped and joined. The listening
      // thread ends only after its workers do, so a handler still waiting in /silent would hang
      // the join.
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

// A loopback port on which nobody listens.
int closedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which lets the system choose a free one. getsockname
  // reads it back, and closing the socket leaves nobody listening there.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

class HttpTest : public ::testing::Test {
 protected:
  HttpTest() : scope(world), client(HttpClient::of(world)) {}

  // Starts one request and steps the world until it is done. The check right after get() holds for
  // refused addresses too: they also report in a later step, not at once.
  Result fetch(const std::string& url) {
    Request r = client.get(url);
    EXPECT_FALSE(r.done()) << "a request never completes inside the call that starts it";
    EXPECT_TRUE(stepUntil(world, [&] { return r.done(); }, pacedSteps()));
    return r.result();
  }

  // Declared first and therefore destroyed last, so the world is gone before the server shuts
  // down.
  LoopbackServer server;
  World world;
  WorldScope scope;
  HttpClient& client;
};

TEST_F(HttpTest, OkBodyArrivesExactlyAsSent) {
  Result r = fetch(server.url("/text"));
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.text, "69\n");
  EXPECT_EQ(r.kind, Error::None);
  EXPECT_TRUE(r.error.empty());
}

// A proxy set in the environment (as on many build machines) cannot reach this machine's
// loopback, so loopback addresses are fetched directly.
TEST_F(HttpTest, LoopbackIsFetchedDirectlyWhateverProxyTheEnvironmentNames) {
  const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
  std::vector<std::optional<std::string>> saved;
  // Nobody listens at this proxy, so a fetch sent through it would fail, and success shows that it
  // was bypassed.
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(closedPort());
  for (const char* n : names) {
    const char* v = std::getenv(n);
    saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    ::setenv(n, deadProxy.c_str(), 1);
  }
  Result r = fetch(server.url("/text"));
  // Puts the environment back right after the fetch, since the variables belong to the whole
  // process and would reach later tests.
  for (std::size_t i = 0; i < saved.size(); ++i)
    saved[i] ? ::setenv(names[i], saved[i]->c_str(), 1) : ::unsetenv(names[i]);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.text, "69\n");
}

TEST_F(HttpTest, BodyOfExactlyTheLimitIsAccepted) {
  Result r = fetch(server.url("/exact"));
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.text.size(), kLimit);
}

TEST_F(HttpTest, FailuresEndWithKindAndText) {
  struct Case {
    std::string url;
    Error kind;
    // The status stays at whatever arrived before the failure: 200 when only the body went wrong,
    // 0 when no connection was made.
    long status;
  };
  const std::vector<Case> cases = {
      {server.url("/missing"), Error::Status, 404},
      {server.url("/error"), Error::Status, 500},
      {server.url("/big"), Error::BodyTooLarge, 200},
      {server.url("/big-chunked"), Error::BodyTooLarge, 200},
      {"http://127.0.0.1:" + std::to_string(closedPort()) + "/text", Error::Connection, 0},
      {server.url("/cut"), Error::Read, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Result r = fetch(c.url);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.kind, c.kind) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.error.empty());
    // A partial body is not handed out: /cut delivers 7 bytes, yet the text must be empty.
    EXPECT_TRUE(r.text.empty());
  }
}

TEST_F(HttpTest, StatusErrorNamesTheStatus) {
  EXPECT_EQ(fetch(server.url("/missing")).error, "HTTP error 404");
}

TEST_F(HttpTest, OnlyHttpAndHttpsAddressesAreFetched) {
  // Besides foreign schemes, the rows hold an empty address, a scheme without a host, a line
  // break, a space in the host and 9000 plain characters.
  const std::vector<std::string> bad = {
      "",
      "not an address",
      "ftp://127.0.0.1/file",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "gopher://127.0.0.1:70/",
      "http://",
      "http://127.0.0.1/a\nb",
      "http://exa mple.com/",
      std::string(9000, 'a'),
  };
  for (const std::string& url : bad) {
    // Cut to 40 characters so that the 9000-character address does not flood a failure message.
    SCOPED_TRACE(url.substr(0, 40));
    Result r = fetch(url);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.kind, Error::BadAddress) << r.error;
  }
  // The scheme is matched without regard to case.
  EXPECT_TRUE(checkAddress("HTTPS://example.com/v.txt"));
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyToHttp) {
  Result ok = fetch(server.url("/redirect"));
  EXPECT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.text, "69\n");
  // The first address is valid here, so the refusal must come from checking the redirect's target
  // as well.
  Result refused = fetch(server.url("/to-ftp"));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.kind, Error::BadAddress) << refused.error;
}

TEST_F(HttpTest, SilentServerTimesOut) {
  Options o;
  // Short, to keep the test quick. The route stays silent until the fixture is destroyed, so
  // nothing but the timeout can end this request.
  o.timeoutSeconds = 0.3;
  client.setOptions(o);
  Result r = fetch(server.url("/silent"));
  EXPECT_EQ(r.kind, Error::Timeout) << r.error;
  EXPECT_FALSE(r.ok);
}

TEST_F(HttpTest, DefaultsAreTenSecondsAndSixtyFourKiB) {
  EXPECT_EQ(client.options().timeoutSeconds, 10);
  EXPECT_EQ(client.options().maxBodyBytes, kLimit);
}

TEST_F(HttpTest, ManyRequestsInFlightWhileFramesRun) {
  Request silent = client.get(server.url("/silent"));
  std::vector<Request> requests;
  for (int i = 0; i < 40; ++i) requests.push_back(client.get(server.url("/n/" + std::to_string(i))));
  EXPECT_EQ(client.inFlight(), 41u);
  const auto frameBefore = world.time().frameCount;
  // The silent request is left out of the condition, because waiting for it would run into the
  // step limit.
  EXPECT_TRUE(stepUntil(world, [&] {
    for (auto& r : requests)
      if (!r.done()) return false;
    return true;
  }, pacedSteps()));
  // Several frames must pass while the replies come in; a client that blocked one step until
  // everything had arrived would fail here.
  EXPECT_GT(world.time().frameCount, frameBefore + 1);
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(requests[i].result().ok) << requests[i].result().error;
    EXPECT_EQ(requests[i].result().text, "number " + std::to_string(i));
  }
  EXPECT_FALSE(silent.done()) << "a slow request holds up nothing else";
  EXPECT_EQ(client.inFlight(), 1u);
}

TEST_F(HttpTest, DroppedRequestIsAbandoned) {
  {
    Request r = client.get(server.url("/silent"));
    // Gives the request two frames to get under way before the closing brace destroys it.
    stepFrames(world, 2);
  }
  stepFrames(world, 1);
  EXPECT_EQ(client.inFlight(), 0u);
}

// A routine that waits for a fetch, as game code does.
class Fetcher : public Component {
 public:
  std::string url;
  Result result;
  // -1 means the routine has not got past its wait. It is set after the result, so a test that
  // sees a frame number can read the result.
  int resumedFrame = -1;
  void onStart() override { startRoutine("Fetch", Fetch()); }
  Routine Fetch() {
    // A local of the coroutine, so it lives as long as the routine does; stopping the routine
    // destroys it and thereby drops the request.
    Request request = get(url);
    co_await request.wait();
    // Copied into the component because the request itself ends with the routine.
    result = request.result();
    resumedFrame = static_cast<int>(World::current().time().frameCount);
  }
};

TEST_F(HttpTest, RoutineWaitsForTheRequest) {
  auto& f = world.createObject("lobby").addComponent<Fetcher>();
  // Set after addComponent, which works because onStart runs only in a later step and reads the
  // url then.
  f.url = server.url("/text");
  ASSERT_TRUE(stepUntil(world, [&] { return f.resumedFrame >= 0; }, pacedSteps()));
  EXPECT_TRUE(f.result.ok) << f.result.error;
  EXPECT_EQ(f.result.text, "69\n");
}

TEST_F(HttpTest, StoppedRoutineLeavesNothingInFlight) {
  auto& o = world.createObject("lobby");
  auto& f = o.addComponent<Fetcher>();
  f.url = server.url("/silent");
  stepFrames(world, 2);
  // Shows that a request really was running, without which the zero below would prove nothing.
  EXPECT_EQ(client.inFlight(), 1u);
  o.setActive(false);  // stops the routine, which drops its request
  stepFrames(world, 1);
  EXPECT_EQ(client.inFlight(), 0u);
  // Still -1, so the stopped routine never continued past its co_await.
  EXPECT_EQ(f.resumedFrame, -1);
}

}  // namespace
}  // namespace engine::http
