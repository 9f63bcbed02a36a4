// What the IDE's benchmarks share: an offscreen application with the theme
// and the settings, a stopwatch, and the wait for the view to have done
// everything before the user sees the result.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <functional>
#include <string>

#include "core/settings.h"
#include "ide/controls/component_theme.h"
#include "ide/widgets/gui_application.h"

inline double Seconds(const std::function<void()>& Action) {
  const auto start = std::chrono::steady_clock::now();
  Action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void Settle() { QApplication::processEvents(); }

// A script of routines with comments, strings and numbers, as the editor
// styles them; Lines lines in all.
inline std::string RoutinesScript(int Lines) {
  static const char* const routine[] = {
      "procedure Step(const Points: TPointArray; var Box: TBox);",
      "var",
      "  i, Count: Int32;",
      "begin",
      "  { count the points inside }",
      "  for i := 0 to High(Points) do",
      "    if Box.Contains(Points[i]) then Inc(Count); // inside",
      "  WriteLn('Inside: ', Count, #13#10, $FF + 1.5e3);",
      "end;",
      "",
  };
  std::string text;
  for (int i = 0; i < Lines; ++i) (text += routine[i % 10]) += '\n';
  return text;
}

// Runs the registered benchmarks in the application, offscreen unless the
// platform is set; Setup and Teardown wrap them with what a benchmark needs
// beyond the theme and the settings.
inline int RunIdeBenchmarks(int argc, char** argv, const std::function<void()>& Setup = {},
                            const std::function<void()>& Teardown = {}) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  gui::EnsureApplication();
  TavikComponentTheme = new TTavikComponentTheme();
  CreateTavikSettings();
  if (Setup) Setup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Teardown) Teardown();
  FreeTavikSettings();
  delete TavikComponentTheme;
  return 0;
}
