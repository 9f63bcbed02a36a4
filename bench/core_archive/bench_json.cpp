// Parsing a package-list-sized document: the program's own items, built from
// the parser's events, against nlohmann::json's own document.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "core/jsonparser.h"

namespace {

// Builds one JSON array of 2000 objects, keeps it for the whole run and has both parsers read that
// same text. Throughput is given in bytes of the document.
const std::string& Document() {
  static const std::string text = [] {
    std::string s = "[";
    for (int i = 0; i < 2000; ++i) {
      if (i) s += ",";
      // The items mix strings, numbers, an array, a boolean and a null. Item 98, for example, gets
      // version 1.1, since 98 % 97 is 1, and 776062 downloads.
      s += R"({"name": "package-)" + std::to_string(i) + R"(", "version": 1.)" + std::to_string(i % 97) +
           R"(, "downloads": )" + std::to_string(i * 7919) +
           R"(, "tags": ["tools", "images", "ocr"], "stable": true, "homepage": null})";
    }
    return s + "]";
  }();
  return text;
}

void BM_JSONParseString(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(JSONParseString(Document()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Document().size()));
}

void BM_NlohmannParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(Document()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Document().size()));
}

}  // namespace

BENCHMARK(BM_JSONParseString);
BENCHMARK(BM_NlohmannParse);
BENCHMARK_MAIN();
