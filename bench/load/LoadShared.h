#pragma once
// What the load generator's processes share: one clock, the run's schedule, and each worker's
// counters and latency histograms in a shared memory block.

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace load {

// Microseconds on the machine's monotonic clock, which every process of the run reads alike.
inline std::int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Counts of values (microseconds) in buckets that are exact below 128 and about 1.5 % wide above.
class Histogram {
 public:
  void add(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(std::clamp<std::int64_t>(v, 0, kMaxValue));
    ++counts_[index(u)];
    ++total_;
    max_ = std::max(max_, u);
  }
  void merge(const Histogram& o) {
    for (int i = 0; i < kBuckets; ++i) counts_[i] += o.counts_[i];
    total_ += o.total_;
    max_ = std::max(max_, o.max_);
  }
  std::uint64_t count() const { return total_; }
  std::uint64_t max() const { return max_; }
  // The upper edge of the bucket that holds the p-th fraction of the values (never above max).
  std::uint64_t percentile(double p) const {
    if (total_ == 0) return 0;
    const auto rank = static_cast<std::uint64_t>(std::max(1.0, p * static_cast<double>(total_) + 0.5));
    std::uint64_t seen = 0;
    for (int i = 0; i < kBuckets; ++i) {
      seen += counts_[i];
      if (seen >= rank) return std::min(upper(i), max_);
    }
    return max_;
  }

 private:
  static constexpr int kExact = 128;
  static constexpr int kSub = 64;  // buckets per power of two above kExact
  static constexpr int kTopBit = 40;
  static constexpr std::int64_t kMaxValue = (std::int64_t{1} << kTopBit) - 1;
  static constexpr int kBuckets = kExact + (kTopBit - 7) * kSub;

  static int index(std::uint64_t v) {
    if (v < kExact) return static_cast<int>(v);
    const int e = 63 - std::countl_zero(v);  // 7 or more
    const int sub = static_cast<int>((v >> (e - 6)) & (kSub - 1));
    return kExact + (e - 7) * kSub + sub;
  }
  static std::uint64_t upper(int i) {
    if (i < kExact) return static_cast<std::uint64_t>(i);
    const int e = 7 + (i - kExact) / kSub;
    const std::uint64_t sub = static_cast<std::uint64_t>((i - kExact) % kSub);
    return ((kSub + sub + 1) << (e - 6)) - 1;
  }

  std::uint64_t counts_[kBuckets] = {};
  std::uint64_t total_ = 0;
  std::uint64_t max_ = 0;
};

enum class WorkerState : int { Starting = 0, Ready = 1, Failed = 2, Done = 3 };

// One worker's results, written by it and read by the parent once it is done.
struct WorkerSlot {
  std::atomic<int> state{0};
  char error[256] = {};
  int clients = 0;
  std::uint64_t sentSync = 0, sentCalls = 0;          // sent inside the measured window
  std::uint64_t expectedSync = 0, expectedCalls = 0;  // deliveries those should make
  std::uint64_t gotSync = 0, gotCalls = 0;            // deliveries of them that arrived
  std::uint64_t cpuMicros = 0;                        // the worker's CPU time in the window
  std::uint64_t disconnects = 0;                      // clients that lost their connection
  Histogram syncLatency, callLatency;
  Histogram sendLag;  // how late a due send went out
  Histogram round;    // how long one round of stepping the clients with work took

  void fail(const char* why) {
    std::strncpy(error, why, sizeof error - 1);
    state.store(static_cast<int>(WorkerState::Failed));
  }
};

// The run's schedule, set by the parent when every worker is ready.
struct Schedule {
  std::atomic<std::int64_t> go{0};  // start of the warm-up; 0 until then
  std::int64_t windowStart = 0;     // measured window, microseconds on nowMicros()
  std::int64_t windowEnd = 0;
  std::int64_t drainEnd = 0;  // the workers stop listening then
  std::atomic<int> abort{0};
  std::atomic<int> serverPort{0};  // of a server the generator started itself
};

}  // namespace load
