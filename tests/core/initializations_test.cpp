#include "core/initializations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/base.h"
#include "core/threading.h"

namespace {

// The program's registrations in registration order; a name registered twice
// has its creating entry first.
const TInitMethod PROGRAM_REGISTRATIONS[] = {
    {0, nullptr, "KeywordDict", 5}, {3, nullptr, "KeywordDict", -5},
    {4, nullptr, "TavikComponentTheme", 20}, {5, nullptr, "TavikComponentTheme", -20},
    {4, nullptr, "TavikXLib", 50}, {5, nullptr, "TavikXLib", -50},
    {4, nullptr, "TavikFreeTypeFontLoader", 0}, {5, nullptr, "TavikFreeTypeFontLoader", 0},
    {4, nullptr, "TavikNativeInterface", 40}, {5, nullptr, "TavikNativeInterface", -40},
    {0, nullptr, "TavikIDEEvents", 10}, {3, nullptr, "TavikIDEEvents", -10},
    {4, nullptr, "TavikMultiprocessing", 0}, {5, nullptr, "TavikMultiprocessing", 0},
    {4, nullptr, "EditCaretFlasher", 0}, {5, nullptr, "EditCaretFlasher", 0},
    {0, nullptr, "CodetoolsIncludes", 5}, {3, nullptr, "CodetoolsIncludes", -5},
    {0, nullptr, "ArrayHelperParsers", 5}, {3, nullptr, "ArrayHelperParsers", -5},
    {0, nullptr, "GenericParsers", 5}, {3, nullptr, "GenericParsers", -5},
    {2, nullptr, "CodeTools", 0}, {3, nullptr, "CodeTools", 0},
    {0, nullptr, "DebugImage", 0},
    {2, nullptr, "Extract OpenSSL", 0},
    {1, nullptr, "TavikMainMenuBar", 0}, {3, nullptr, "TavikMainMenuBar", 0},
    {1, nullptr, "PackageAutoUpdater", 0}, {3, nullptr, "PackageAutoUpdater", 0},
    {1, nullptr, "TavikColorPicker", 0}, {3, nullptr, "TavikColorPicker", 0},
    {1, nullptr, "TavikWindowSelector", 0}, {3, nullptr, "TavikWindowSelector", 0},
    {1, nullptr, "TavikAreaSelector", 0}, {3, nullptr, "TavikAreaSelector", 0},
    {1, nullptr, "TavikEditorCaretHistory", 0}, {3, nullptr, "TavikEditorCaretHistory", 0},
    {1, nullptr, "TavikMainStatusBar", 0}, {3, nullptr, "TavikMainStatusBar", 0},
    {1, nullptr, "ScriptBackup", 0},
    {1, nullptr, "TavikMainToolBar", 0}, {3, nullptr, "TavikMainToolBar", 0},
    {4, nullptr, "TavikSettings", 10}, {5, nullptr, "TavikSettings", -10},
    {1, nullptr, "TavikForm", 0},
    {2, nullptr, "Analytics", 0},
};

std::vector<std::string> StageOrder(const std::vector<TInitMethod>& ordered, int32_t stage) {
  std::vector<std::string> names;
  for (const auto& m : ordered)
    if (m.Stage == stage) names.push_back(m.Name);
  return names;
}

std::mutex RanLock;
std::vector<std::string> Ran;
void Record(const char* name) {
  std::lock_guard<std::mutex> guard(RanLock);
  Ran.push_back(name);
}

}  // namespace

TEST(InitMethods, EqualPrioritiesRunInTheExchangeSortOrder) {
  const auto ordered = OrderInitMethods({std::begin(PROGRAM_REGISTRATIONS), std::end(PROGRAM_REGISTRATIONS)});
  using V = std::vector<std::string>;
  EXPECT_EQ(StageOrder(ordered, 4), (V{"TavikXLib", "TavikNativeInterface", "TavikComponentTheme", "TavikSettings",
                                      "EditCaretFlasher", "TavikFreeTypeFontLoader", "TavikMultiprocessing"}));
  EXPECT_EQ(StageOrder(ordered, 0), (V{"TavikIDEEvents", "CodetoolsIncludes", "ArrayHelperParsers", "GenericParsers",
                                      "KeywordDict", "DebugImage"}));
  EXPECT_EQ(StageOrder(ordered, 2), (V{"CodeTools", "Extract OpenSSL", "Analytics"}));
  EXPECT_EQ(StageOrder(ordered, 1),
            (V{"TavikMainMenuBar", "PackageAutoUpdater", "TavikColorPicker", "TavikWindowSelector", "TavikAreaSelector",
               "TavikEditorCaretHistory", "TavikMainStatusBar", "ScriptBackup", "TavikMainToolBar", "TavikForm"}));
  EXPECT_EQ(StageOrder(ordered, 3),
            (V{"CodeTools", "TavikMainMenuBar", "PackageAutoUpdater", "TavikColorPicker", "TavikWindowSelector",
               "TavikAreaSelector", "TavikEditorCaretHistory", "TavikMainStatusBar", "TavikMainToolBar", "KeywordDict",
               "ArrayHelperParsers", "CodetoolsIncludes", "GenericParsers", "TavikIDEEvents"}));
  EXPECT_EQ(StageOrder(ordered, 5), (V{"EditCaretFlasher", "TavikFreeTypeFontLoader", "TavikMultiprocessing",
                                      "TavikSettings", "TavikComponentTheme", "TavikNativeInterface", "TavikXLib"}));
}

// One test owns the process-wide registry, so the stages see only these entries.
TEST(InitMethods, RunStagesDropExceptionsAndStageTwoRunsInTheBackground) {
  static TWaitableLock stageTwoGate;
  stageTwoGate.Lock();
  AddInitMethod(4, [] { Record("low"); }, "low", -1);
  AddInitMethod(4, [] { RaiseTavikException("broken singleton"); }, "raises", 5);
  AddInitMethod(4, [] { Record("high"); }, "high", 10);
  AddInitMethod(5, [] { Record("stage 5"); }, std::string(100, 'n'), 0);
  AddInitMethod(2, [] {
    stageTwoGate.WaitLocked();
    Record("stage 2");
  }, "background", 0);

  std::vector<std::string> lines;
  OutputLineHook = [&](const std::string& s) { lines.push_back(s); };
  testing::internal::CaptureStdout();
  RunInitMethods(4);
  RunInitMethods(3);  // no entries
  RunInitMethods(2);
  {
    std::lock_guard<std::mutex> guard(RanLock);
    EXPECT_EQ(Ran, (std::vector<std::string>{"high", "low"}));
  }
  stageTwoGate.Unlock();
  bool stageTwoRan = false;
  for (int i = 0; i < 2000 && !stageTwoRan; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard<std::mutex> guard(RanLock);
    stageTwoRan = Ran.size() == 3;
  }
  EXPECT_TRUE(stageTwoRan);
  RunInitMethods(5);
  OutputLineHook = nullptr;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(Ran, (std::vector<std::string>{"high", "low", "stage 2", "stage 5"}));
}
