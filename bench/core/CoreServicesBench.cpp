/*
 * Times three core services, each with its set-up outside the measured loop: a settings write, a
 * random rotation and a base64 round trip.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"

namespace {

// One durable profile write: whole store encoded, temp file flushed, renamed, folder flushed.
void BM_ProfileWrite(benchmark::State& state) {
  // mkdtemp writes the chosen name over the X's in this string.
  std::string dir = (std::filesystem::temp_directory_path() / "bleedout-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no temp dir");
    return;
  }
  {
    // The inner block ends the settings object's life before its folder is removed.
    auto settings = engine::Settings::openFile(std::filesystem::path(dir) / "profile.dat");
    for (int i = 0; i < state.range(0); ++i) settings->setString("key" + std::to_string(i), "value");
    int n = 0;
    // Counting up gives every write a new value; range(0) sets how many other keys the store
    // holds.
    for (auto _ : state) settings->setInt("counter", ++n);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ProfileWrite)->Arg(10)->Arg(1000);

void BM_RandomRotation(benchmark::State& state) {
  engine::Random random(1);
  for (auto _ : state) benchmark::DoNotOptimize(random.rotationUniform());
}
BENCHMARK(BM_RandomRotation);

void BM_Base64RoundTrip(benchmark::State& state) {
  std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)), 0xa5);
  for (auto _ : state) benchmark::DoNotOptimize(engine::base64Decode(engine::base64Encode(bytes)));
  // Counts the raw bytes, not the longer base64 text.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64RoundTrip)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
