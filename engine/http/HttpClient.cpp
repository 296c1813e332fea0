/*
 * Runs GET requests side by side on one libcurl multi handle without blocking the caller. get()
 * creates a shared state, lists it in active_ and, if the address passes, attaches an easy handle
 * to it. networkPump() moves the transfers on, turns each ended one into a Result through
 * outcome() and finish(), and marks it done on a frame later than the one that started it.
 * Requests that fail before any transfer take the same path, so callers see one kind of
 * completion. active_ holds one reference to a state and the Request handles hold the others,
 * which is how an abandoned request is recognised.
 */
#include "engine/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#include "engine/core/World.h"

namespace engine::http {

// Shared by the client and the handles of one request. libcurl keeps raw pointers to this object
// and to errorBuffer, so it must neither move nor die while easy is set.
struct RequestState {
  std::string url;
  Options options;
  std::uint64_t startFrame = 0;
  CURL* easy = nullptr;
  std::string body;
  bool tooLarge = false;
  bool finished = false;  // the outcome is known; handed out from a later frame on
  bool done = false;
  Result result;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

constexpr std::size_t kMaxUrlLength = 8192;

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& s = *static_cast<RequestState*>(user);
  const std::size_t n = size * count;
  // The test comes before the append, so the body never grows past the limit. With a limit of
  // 65536 and 65000 bytes held, a chunk of 1000 is refused whole, while one of 536 still fits.
  if (s.body.size() + n > s.options.maxBodyBytes) {
    s.tooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  s.body.append(data, n);
  return n;
}

Result failure(Error kind, std::string text, long status = 0) {
  Result r;
  r.kind = kind;
  r.error = std::move(text);
  r.status = status;
  return r;
}

std::string describe(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail && *detail) {
    std::string d = detail;
    while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) d.pop_back();
    text += ": " + d;
  }
  return text;
}

// to_string writes six decimals, which are trimmed for the message: 2.5 goes from "2.500000" to
// "2.5", and 10 from "10.000000" over "10." to "10".
std::string seconds(double s) {
  std::string t = std::to_string(s);
  while (t.size() > 1 && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

// Must run before release(), since it reads the status from the easy handle. It moves the body out
// of the state, so it can run only once per request.
Result outcome(RequestState& s, CURLcode code) {
  long status = 0;
  curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &status);
  // Tested before the code itself: when onBody() stops a transfer, libcurl reports a plain write
  // error, which would otherwise end up as Error::Read. The second condition covers a length the
  // server announced beforehand.
  if (s.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    return failure(Error::BodyTooLarge,
                   "response body larger than " + std::to_string(s.options.maxBodyBytes) + " bytes", status);
  switch (code) {
    case CURLE_OK:
      // An error status is no transfer error to libcurl with the options set in get(), so a 404
      // arrives here as CURLE_OK.
      if (status >= 400) return failure(Error::Status, "HTTP error " + std::to_string(status), status);
      {
        Result r;
        r.ok = true;
        r.status = status;
        r.text = std::move(s.body);
        return r;
      }
    case CURLE_OPERATION_TIMEDOUT:
      return failure(Error::Timeout, "no complete answer within " + seconds(s.options.timeoutSeconds) + " s", status);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return failure(Error::BadAddress, describe(code, s.errorBuffer), status);
    case CURLE_TOO_MANY_REDIRECTS:
      return failure(Error::Status, describe(code, s.errorBuffer), status);
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SEND_ERROR:
      return failure(Error::Connection, describe(code, s.errorBuffer), status);
    default:
      return failure(Error::Read, describe(code, s.errorBuffer), status);
  }
}

// Whether the address names this machine. Such requests never go through a proxy from the
// environment: a proxy elsewhere cannot reach our loopback (the game's own text server).
bool isLoopback(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return false;
  char* host = nullptr;
  std::string h;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK && curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host)
    h = host;
  curl_free(host);
  curl_url_cleanup(u);
  std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
  // libcurl returns an IPv6 host with its brackets, hence "[::1]".
  return h == "localhost" || h.starts_with("127.") || h == "[::1]";
}

// The handle leaves the multi handle before it is destroyed, the order libcurl requires. Clearing
// easy makes a second call harmless.
void release(CURLM* multi, RequestState& s) {
  if (!s.easy) return;
  curl_multi_remove_handle(multi, s.easy);
  curl_easy_cleanup(s.easy);
  s.easy = nullptr;
}

}  // namespace

bool checkAddress(std::string_view url, std::string* reason) {
  auto refuse = [&](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  if (url.empty()) return refuse("empty address");
  if (url.size() > kMaxUrlLength) return refuse("address too long");
  // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and be
  // refused as control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return refuse("address contains blanks or control characters");
  CURLU* u = curl_url();
  if (!u) return refuse("out of memory");
  // libcurl needs a terminated string, which a string_view does not promise. Zero bytes were
  // refused above, so the copy is parsed to its end.
  const std::string copy(url);
  bool good = false;
  std::string why = "not an address";
  // No flag asks for a guessed scheme, so "example.com/x" fails to parse and is refused as "not an
  // address".
  if (curl_url_set(u, CURLUPART_URL, copy.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(u, CURLUPART_HOST, &host, 0);
    std::string sch = scheme ? scheme : "";
    std::transform(sch.begin(), sch.end(), sch.begin(), [](unsigned char c) { return std::tolower(c); });
    if (sch != "http" && sch != "https")
      why = "only http and https addresses are fetched";
    else if (!host || !*host)
      why = "address without a host";
    else
      good = true;
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return good ? true : refuse(why);
}

bool Request::done() const { return state_ && state_->done; }

// Until done, even when the outcome is already stored, this gives the shared "no request" failure.
// A reference to a real result is valid only while something still holds the state.
const Result& Request::result() const {
  static const Result none = failure(Error::BadAddress, "no request");
  return state_ && state_->done ? state_->result : none;
}

const std::string& Request::url() const {
  static const std::string empty;
  return state_ ? state_->url : empty;
}

wait::Awaiter Request::wait() const {
  // The predicate owns a reference of its own, so a transfer being waited for is not dropped when
  // the Request itself goes away. An empty handle counts as complete.
  std::shared_ptr<RequestState> s = state_;
  return wait::until([s] { return !s || s->done; });
}

HttpClient::HttpClient() {
  globalInit();
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  // Easy handles go first, then the multi handle they were attached to.
  for (auto& s : active_) release(static_cast<CURLM*>(multi_), *s);
  active_.clear();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpClient& HttpClient::of(World& world) {
  if (auto* c = world.system<HttpClient>()) return *c;
  return world.addSystem<HttpClient>();
}

Request HttpClient::get(std::string url) {
  auto s = std::make_shared<RequestState>();
  s->url = std::move(url);
  s->options = options_;
  if (World* w = World::currentOrNull()) s->startFrame = w->time().frameCount;
  // Listed before any check, because only listed states are ever marked done by networkPump(). A
  // refused address therefore still completes.
  active_.push_back(s);

  std::string reason;
  if (!checkAddress(s->url, &reason)) {
    finish(*s, failure(Error::BadAddress, reason));
    return Request(s);
  }
  CURL* e = multi_ ? curl_easy_init() : nullptr;
  if (!e) {
    finish(*s, failure(Error::Connection, "HTTP client unavailable"));
    return Request(s);
  }
  s->easy = e;
  // NaN, infinite, zero and negative limits become one day, which is also the cap. Zero must not
  // reach libcurl, where it means no limit; for the same reason the ceil below turns 0.0004 s into
  // 1 ms instead of 0.
  const double limit = std::isfinite(options_.timeoutSeconds) && options_.timeoutSeconds > 0
                           ? std::min(options_.timeoutSeconds, 86400.0)
                           : 86400.0;
  curl_easy_setopt(e, CURLOPT_URL, s->url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // With no redirects allowed, a 3xx answer is not followed and comes back with its own status
  // instead of as a redirect error.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options_.maxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, options_.maxRedirects)));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(limit * 1000)));
  // Stops a transfer early if the server announces too long a body; onBody() enforces the limit
  // when no length is given.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  if (isLoopback(s->url)) curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, s.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s->errorBuffer);
  // Lets networkPump() find the state again from a finished easy handle.
  curl_easy_setopt(e, CURLOPT_PRIVATE, s.get());
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
    release(static_cast<CURLM*>(multi_), *s);
    finish(*s, failure(Error::Connection, "HTTP client could not start the request"));
  }
  return Request(s);
}

std::size_t HttpClient::inFlight() const {
  return static_cast<std::size_t>(
      std::count_if(active_.begin(), active_.end(), [](const auto& s) { return !s->done; }));
}

// Only records the outcome. Handles see it once networkPump() sets done.
void HttpClient::finish(RequestState& s, Result r) {
  s.result = std::move(r);
  s.finished = true;
}

void HttpClient::abandon(RequestState& s) { release(static_cast<CURLM*>(multi_), s); }

void HttpClient::networkPump(World& world) {
  auto* multi = static_cast<CURLM*>(multi_);
  // Transfers that nobody waits for any more are dropped.
  std::erase_if(active_, [this](const std::shared_ptr<RequestState>& s) {
    // A count of 1 means that active_ holds the last reference. This runs before the transfers are
    // driven, so no more work goes into them.
    if (s.use_count() > 1) return false;
    abandon(*s);
    return true;
  });
  if (multi && !active_.empty()) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      RequestState* s = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &s);
      if (!s) continue;
      // Copied out first, because msg is no longer valid once release() has removed the handle.
      const CURLcode code = msg->data.result;
      finish(*s, outcome(*s, code));
      release(multi, *s);
    }
  }
  const std::uint64_t frame = world.time().frameCount;
  std::erase_if(active_, [frame](const std::shared_ptr<RequestState>& s) {
    // A request started in frame 12 stays listed through frame 12, even if it failed at once, and
    // is handed out in frame 13 at the earliest.
    if (!s->finished || frame <= s->startFrame) return false;
    s->done = true;
    return true;
  });
}

// The multi handle is left to the destructor. Requests still listed here never become done, even
// if someone holds a handle.
void HttpClient::shutdown(World&) {
  for (auto& s : active_) release(static_cast<CURLM*>(multi_), *s);
  active_.clear();
}

Request get(std::string url) { return HttpClient::of(World::current()).get(std::move(url)); }

}  // namespace engine::http
