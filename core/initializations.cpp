#include "core/initializations.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "core/threading.h"

namespace {

constexpr size_t MAX_NAME_LENGTH = 64;

// Constructed on first use: modules register from their static
// initialisation, whose order across files is unspecified.
struct TInitMethods {
  std::mutex Lock;
  std::vector<TInitMethod> Methods;
};

TInitMethods& Registry() {
  static TInitMethods registry;
  return registry;
}

void RunStage(int32_t stage) {
  std::vector<TInitMethod> copy;
  {
    std::lock_guard<std::mutex> guard(Registry().Lock);
    copy = Registry().Methods;
  }
  for (const TInitMethod& entry : OrderInitMethods(std::move(copy))) {
    if (entry.Stage != stage) continue;
    try {
      entry.Method();
    } catch (...) {
      // A failed start-up procedure leaves its object absent; its users
      // report that themselves.
    }
  }
}

}  // namespace

void AddInitMethod(int32_t stage, TInitProc method, const std::string& name, int32_t priority) {
  std::lock_guard<std::mutex> guard(Registry().Lock);
  Registry().Methods.push_back({stage, method, name.substr(0, MAX_NAME_LENGTH), priority});
}

std::vector<TInitMethod> OrderInitMethods(std::vector<TInitMethod> methods) {
  const size_t n = methods.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      if (methods[i].Priority > methods[j].Priority) std::swap(methods[i], methods[j]);
  return methods;
}

namespace {
std::atomic<int> ThreadedStagesRunning{0};
}

void RunInitMethods(int32_t stage) {
  if (stage == 2) {
    ++ThreadedStagesRunning;
    RunInThread(
        [] {
          RunStage(2);
          --ThreadedStagesRunning;
        },
        true);
  } else {
    RunStage(stage);
  }
}

bool ThreadedInitMethodsRunning() { return ThreadedStagesRunning.load() > 0; }
