#pragma once
// HTTP GET of small text resources. Requests run side by side on libcurl's multi interface,
// which the world drives once a frame, so the frame never waits for the network. A request
// always completes on a later frame than the one that started it.
//
//   Routine VersionCheck() {
//     http::Request request = http::get(address);
//     co_await request.wait();
//     if (!request.result().ok) ...
//   }

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/System.h"

namespace engine {
class World;
}

namespace engine::http {

enum class Error {
  None,
  BadAddress,    // not an http or https address, or not an address at all
  Connection,    // no connection: name not found, refused, TLS failure
  Status,        // the server answered with an error status (400 and above)
  Read,          // the connection broke while the body was read
  Timeout,       // the whole request took longer than the time limit
  BodyTooLarge,  // the body is longer than the size limit
};

struct Result {
  bool ok = false;
  long status = 0;     // the HTTP status, 0 when no answer came
  std::string text;    // the body, exactly as received (empty on failure)
  std::string error;   // a plain description of the failure, empty on success
  Error kind = Error::None;
};

struct Options {
  double timeoutSeconds = 10;         // wall time from start to the last byte of the body
  std::size_t maxBodyBytes = 64 * 1024;
  int maxRedirects = 5;               // followed only to http and https addresses
};

struct RequestState;

// A handle of one request; copies share it. When every handle is gone the transfer is
// abandoned (a stopped routine does not keep the network busy).
class Request {
 public:
  Request() = default;
  bool valid() const { return state_ != nullptr; }
  bool done() const;
  // The outcome; meaningful once done().
  const Result& result() const;
  const std::string& url() const;
  // For co_await inside a routine: resumes in the first frame after the request completed.
  wait::Awaiter wait() const;

 private:
  friend class HttpClient;
  explicit Request(std::shared_ptr<RequestState> s) : state_(std::move(s)) {}
  std::shared_ptr<RequestState> state_;
};

class HttpClient : public WorldSystem {
 public:
  HttpClient();
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The world's client, added on first use.
  static HttpClient& of(World& world);

  void setOptions(const Options& options) { options_ = options; }
  const Options& options() const { return options_; }

  // Starts a GET with the current options. Never fails in the call: every problem, a bad
  // address included, is reported by the request's result on a later frame.
  Request get(std::string url);

  // Requests started and not yet completed.
  std::size_t inFlight() const;

  // Drives the transfers; the world calls it once a frame before routines resume.
  SystemOrder order() const override { return SystemOrder::Http; }
  void networkPump(World& world) override;
  void shutdown(World& world) override;

 private:
  void finish(RequestState& s, Result r);
  void abandon(RequestState& s);

  Options options_;
  void* multi_ = nullptr;  // CURLM*
  std::vector<std::shared_ptr<RequestState>> active_;
};

// A GET through the current world's client.
Request get(std::string url);

// Only http and https addresses with a host pass; the reason otherwise.
bool checkAddress(std::string_view url, std::string* reason = nullptr);

}  // namespace engine::http
