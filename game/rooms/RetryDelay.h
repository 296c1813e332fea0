#pragma once
// How long a failing remote step waits before its next attempt. The first retry comes after the
// step's own first delay; each further failure in a row waits twice as long as the last, from
// 1 s up to 30 s; a success starts the count again. Retries thus never hammer a server that is
// down or full.

namespace game {

class RetryDelay {
 public:
  static constexpr double kMinSeconds = 1;
  static constexpr double kMaxSeconds = 30;

  // The wait before the retry after one more failure.
  double next(double first) {
    last_ = failures_ == 0 ? first : (2 * last_ < kMinSeconds ? kMinSeconds : 2 * last_);
    if (last_ > kMaxSeconds) last_ = kMaxSeconds;
    ++failures_;
    return last_;
  }
  void reset() {
    failures_ = 0;
    last_ = 0;
  }
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
  double last_ = 0;
};

}  // namespace game
