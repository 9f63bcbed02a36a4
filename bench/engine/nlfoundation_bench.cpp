// The emitter appends every instruction of a compile, and perfect-hash and
// declaration lookups serve every keyword and name the compiler reads. Each
// is measured beside the obvious standard-library way of doing the same.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/nlcodeemitter.h"
#include "engine/foundation/nltypes.h"

namespace {

void Routine(void*, void*, void*) {}

constexpr int InstructionsPerRun = 10000;

void BM_EmitterAppend(benchmark::State& state) {
  TNoltCodeEmitterBase emitter;
  int value = 0;
  TDocPos pos{1, 1, "bench.tavik"};
  for (auto _ : state) {
    emitter.Reset();
    for (int i = 0; i < InstructionsPerRun; ++i) {
      int32_t offset = -1;
      emitter.EmitEval_Var_Var_Ptr(Routine, 8, 16, &value, offset, &pos);
      emitter.EmitJumpIfFalse_Var4(TCodeOffset{40}, 8, offset, &pos);
    }
    benchmark::DoNotOptimize(emitter.CodeAddress());
  }
  state.SetItemsProcessed(state.iterations() * InstructionsPerRun * 2);
}
BENCHMARK(BM_EmitterAppend);

// Reference: the same bytes appended to a vector, with no position records.
void BM_ReferenceVectorAppend(benchmark::State& state) {
  std::vector<uint8_t> code;
  uint8_t eval[NoltOpcodeLength(ocEval_Var_Var_Ptr)] = {};
  uint8_t jump[NoltOpcodeLength(ocJumpIfFalse_Var4)] = {};
  for (auto _ : state) {
    code.clear();
    for (int i = 0; i < InstructionsPerRun; ++i) {
      code.insert(code.end(), eval, eval + sizeof eval);
      code.insert(code.end(), jump, jump + sizeof jump);
    }
    benchmark::DoNotOptimize(code.data());
  }
  state.SetItemsProcessed(state.iterations() * InstructionsPerRun * 2);
}
BENCHMARK(BM_ReferenceVectorAppend);

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const char* w : {"begin", "end", "if", "then", "else", "while", "do", "repeat", "until",
                          "for", "to", "downto", "case", "of", "var", "const", "type", "function",
                          "procedure", "record", "array", "set", "try", "except", "finally"})
      n.push_back(w);
    // About the size of the keyword table: a perfect hash over 1024 buckets
    // finds a seed only for a few dozen names.
    for (int i = 0; i < 35; ++i) n.push_back("Identifier" + std::to_string(i));
    return n;
  }();
  return names;
}

// Lookups as the tokenizer makes them: mixed case, some misses.
std::vector<std::string> Queries() {
  std::vector<std::string> q;
  for (const std::string& n : Names()) {
    q.push_back(NoltUpperCase(n));
    q.push_back(n + "x");
  }
  return q;
}

void BM_PerfectHashLookup(benchmark::State& state) {
  TNoltUniqueStringDictionary<int> dict(-1, 1024);
  for (size_t i = 0; i < Names().size(); ++i) dict.Add(Names()[i], static_cast<int>(i));
  std::vector<std::string> queries = Queries();
  for (auto _ : state)
    for (const std::string& q : queries) benchmark::DoNotOptimize(dict.Get(q));
  state.SetItemsProcessed(state.iterations() * queries.size());
}
BENCHMARK(BM_PerfectHashLookup);

void BM_DeclarationLookup(benchmark::State& state) {
  TNoltDeclarationList list(new TNoltDeclCollectionDict(1024), true);
  for (const std::string& n : Names()) new TNoltDeclaration(n, nullptr, &list);
  std::vector<std::string> queries = Queries();
  for (auto _ : state)
    for (const std::string& q : queries) benchmark::DoNotOptimize(list.Get(q, cpNone));
  state.SetItemsProcessed(state.iterations() * queries.size());
}
BENCHMARK(BM_DeclarationLookup);

// Reference: a standard hash map over lower-cased keys.
void BM_ReferenceUnorderedMapLookup(benchmark::State& state) {
  std::unordered_map<std::string, int> map;
  for (size_t i = 0; i < Names().size(); ++i) map[Names()[i]] = static_cast<int>(i);
  std::vector<std::string> queries = Queries();
  for (auto _ : state)
    for (const std::string& q : queries) {
      auto it = map.find(NoltLowerCase(q));
      benchmark::DoNotOptimize(it == map.end() ? -1 : it->second);
    }
  state.SetItemsProcessed(state.iterations() * queries.size());
}
BENCHMARK(BM_ReferenceUnorderedMapLookup);

}  // namespace

BENCHMARK_MAIN();
