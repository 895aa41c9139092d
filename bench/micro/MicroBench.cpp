// Micro-benchmarks of the library's per-byte work, each beside memcpy of
// the same size as the limit: header value encoding (64 B and 4 KiB) and
// the text conversions on 1 MiB (UTF-8, the fast path, and ISO-8859-1,
// through iconv), plus decoding a 1 MiB UTF-8 response body.
//
// Where the library copies its input (Encode and MultiByteToUnicode take
// the caller's text by value from a const reference) the copy is measured;
// where it moves the input in (UnicodeToMultiByte, DecodeResponseBody), the
// copy that the benchmark makes for each iteration is not.
//
//   micro_bench [Google Benchmark flags]
//
// Runs 5 repetitions and reports medians unless the flags say otherwise.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackNginx.h"
#include "MemcpyRatioReporter.h"
#include "http/HeaderEncoding.h"
#include "platform/ResponseText.h"
#include "platform/TextCodec.h"

namespace varnholt_bench {
namespace {

namespace platform = varnholt::platform;

const std::size_t _megabyte = std::size_t{1} << 20;
const double _throughputTarget = 0.25;

// A realistic header value of exactly size bytes: a bearer token of
// base64url characters and dots, with a CR LF pair and a NUL at three
// places where withControls.
std::string HeaderValue(std::size_t size, bool withControls) {
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string value = "Bearer ";
  for (std::size_t index = 0; value.size() < size; ++index) {
    value += index % 43 == 42 ? '.' : alphabet[(index * 7 + index / 64) % 64];
  }
  if (withControls) {
    for (std::size_t at : {size / 4, size / 2, size * 3 / 4}) {
      value.replace(at, 3, std::string("\r\n\0", 3));
    }
  }
  return value;
}

// 1 MiB of ISO-8859-1 text: mostly ASCII, with accented letters and signs.
const std::string& Latin1Text() {
  static const std::string text = [] {
    std::string latin1;
    for (int line = 0;; ++line) {
      const std::string next =
          "line " + std::to_string(line) +
          ": Zo\xEB M\xFCller, caf\xE9 cr\xE8me, na\xEFve fa\xE7"
          "ade, 12 \xA3\n";
      if (latin1.size() + next.size() > _megabyte) break;
      latin1 += next;
    }
    latin1.append(_megabyte - latin1.size(), ' ');
    return latin1;
  }();
  return text;
}

void Memcpy(benchmark::State& state, std::size_t size) {
  const std::string source(size, 'x');
  std::string target(size, '\0');
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), size);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void Encode(benchmark::State& state, const std::string& value) {
  for (auto _ : state) {
    std::string encoded = varnholt::http::Encode(value);
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * value.size()));
}

void MultiByteToUnicode(benchmark::State& state, const std::string& bytes,
                        const char* codeset) {
  for (auto _ : state) {
    platform::UnicodeString text = platform::MultiByteToUnicode(
        bytes, platform::TextEncoding::Named(codeset));
    benchmark::DoNotOptimize(text.utf8().data());
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// narrowSize: the size of the text in codeset, which the throughput counts.
void UnicodeToMultiByte(benchmark::State& state,
                        const platform::UnicodeString& text,
                        const char* codeset, std::size_t narrowSize) {
  for (auto _ : state) {
    state.PauseTiming();
    platform::UnicodeString input = text;
    state.ResumeTiming();
    std::optional<std::string> narrow = platform::UnicodeToMultiByte(
        std::move(input), platform::TextEncoding::Named(codeset));
    benchmark::DoNotOptimize(narrow->data());
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * narrowSize));
}

void DecodeResponseBody(benchmark::State& state, const std::string& body) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string input = body;
    state.ResumeTiming();
    platform::UnicodeString text = platform::DecodeResponseBody(
        std::move(input), "text/plain; charset=utf-8");
    benchmark::DoNotOptimize(text.utf8().data());
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * body.size()));
}

struct MicroBenchmark {
  std::string name;
  std::string memcpyName;  // empty for the memcpy benchmarks themselves
  double target;           // 0: shown without a target
  std::function<void(benchmark::State&)> run;
};

std::vector<MicroBenchmark> MicroBenchmarks() {
  static const std::string short64 = HeaderValue(64, false);
  static const std::string short64Controls = HeaderValue(64, true);
  static const std::string long4k = HeaderValue(4096, false);
  static const std::string long4kControls = HeaderValue(4096, true);
  const std::string& utf8 = LoopbackNginx::LargeBody();
  static const platform::UnicodeString utf8Text = platform::MultiByteToUnicode(
      utf8, platform::TextEncoding::Named("UTF-8"));
  static const platform::UnicodeString latin1Text =
      platform::MultiByteToUnicode(Latin1Text(),
                                   platform::TextEncoding::Named("ISO-8859-1"));
  const auto memcpyOf = [](std::size_t size) {
    return [size](benchmark::State& state) { Memcpy(state, size); };
  };
  const auto encode = [](const std::string& value) {
    return [&value](benchmark::State& state) { Encode(state, value); };
  };
  return {
      {"memcpy/64B", "", 0, memcpyOf(64)},
      {"memcpy/4KiB", "", 0, memcpyOf(4096)},
      {"memcpy/1MiB", "", 0, memcpyOf(_megabyte)},
      {"Encode/64B", "memcpy/64B", 0, encode(short64)},
      {"Encode/64B/controls", "memcpy/64B", 0, encode(short64Controls)},
      {"Encode/4KiB", "memcpy/4KiB", _throughputTarget, encode(long4k)},
      {"Encode/4KiB/controls", "memcpy/4KiB", 0, encode(long4kControls)},
      {"MultiByteToUnicode/UTF-8/1MiB", "memcpy/1MiB", _throughputTarget,
       [&utf8](benchmark::State& state) {
         MultiByteToUnicode(state, utf8, "UTF-8");
       }},
      {"UnicodeToMultiByte/UTF-8/1MiB", "memcpy/1MiB", _throughputTarget,
       [&utf8](benchmark::State& state) {
         UnicodeToMultiByte(state, utf8Text, "UTF-8", utf8.size());
       }},
      {"MultiByteToUnicode/ISO-8859-1/1MiB", "memcpy/1MiB", 0,
       [](benchmark::State& state) {
         MultiByteToUnicode(state, Latin1Text(), "ISO-8859-1");
       }},
      {"UnicodeToMultiByte/ISO-8859-1/1MiB", "memcpy/1MiB", 0,
       [](benchmark::State& state) {
         UnicodeToMultiByte(state, latin1Text, "ISO-8859-1",
                            Latin1Text().size());
       }},
      {"DecodeResponseBody/UTF-8/1MiB", "memcpy/1MiB", 0,
       [&utf8](benchmark::State& state) { DecodeResponseBody(state, utf8); }},
  };
}

}  // namespace
}  // namespace varnholt_bench

int main(int argc, char** argv) {
  using varnholt_bench::MemcpyPairing;
  // Defaults first, so that flags on the command line override them.
  std::vector<char*> arguments = {argv[0]};
  std::string repetitions = "--benchmark_repetitions=5";
  std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
  std::string minTime = "--benchmark_min_time=0.1";
  arguments.insert(arguments.end(),
                   {repetitions.data(), aggregatesOnly.data(), minTime.data()});
  arguments.insert(arguments.end(), argv + 1, argv + argc);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

  std::vector<MemcpyPairing> pairings;
  for (const auto& micro : varnholt_bench::MicroBenchmarks()) {
    benchmark::RegisterBenchmark(micro.name.c_str(), micro.run);
    if (!micro.memcpyName.empty()) {
      pairings.push_back({micro.name, micro.memcpyName, micro.target});
    }
  }
  varnholt_bench::MemcpyRatioReporter reporter(std::move(pairings));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
