// A flood of 2,000,000 output lines into a shown output box, as a script
// that prints in a loop sends them: a thread hands them to the box as the
// tab's output reader does, in chunks, at 1,000,000 lines a second (a
// script's WriteLn loop prints some 850,000 a second to a pipe), and
// the box's 500 ms flush moves them into view (the box keeps its newest
// 1,000,000, so the older ones are dropped as the newer come). "flood_s"
// until the last line is in view; "longest_gap_ms" the longest the window
// went without answering meanwhile (a timer that ticks every 10 ms, less
// its interval).
// BM_OutputFloodAccessible: the same with an assistive technology's bus, as
// a screen reader has it (accessible_bench.h); there each tick also asks
// what a screen reader asks of the box (the caret's offset, the character
// count), which "longest_gap_ms" includes.
#include <QAccessible>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "accessible_bench.h"
#include "ide/shell/form_output.h"

namespace {

constexpr int FloodLines = 2000000, LinesPerChunk = 2000, LinesPerSecond = 1000000;
constexpr int FlushMs = 500, PingMs = 10;

std::string FloodLine(int I) { return "output line " + std::to_string(I) + " of the flood"; }

void BM_OutputFlood(benchmark::State& state) {
  double flood = 0, gap = 0;
  for (auto _ : state) {
    TTavikOutputBox box(nullptr);
    box.resize(1200, 700);
    box.show();
    QApplication::processEvents();
    QAccessibleTextInterface* reader = nullptr;
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box))
      reader = accessible->textInterface();
    QTimer flush;
    flush.setInterval(FlushMs);
    QObject::connect(&flush, &QTimer::timeout, [&] { box.Flush(); });
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    int asked = 0;
    QTimer ping;
    ping.setInterval(PingMs);
    QObject::connect(&ping, &QTimer::timeout, [&] {
      if (reader != nullptr && QAccessible::isActive()) asked += reader->cursorPosition() + reader->characterCount();
      longest = std::max(longest, sinceTick.restart());
    });
    const std::string last = FloodLine(FloodLines - 1);
    std::atomic<bool> produced{false};
    flood = Seconds([&] {
      flush.start();
      sinceTick.start();
      ping.start();
      std::thread producer([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < FloodLines; i += LinesPerChunk) {
          std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(i) * 1000000 / LinesPerSecond));
          std::string chunk;
          for (int j = i; j < std::min(FloodLines, i + LinesPerChunk); ++j) (chunk += FloodLine(j)) += '\n';
          box.Add(chunk);
        }
        produced = true;
      });
      while (!produced || box.LineCount() == 0 || box.Line(box.LineCount() - 1).Text != last)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      producer.join();
      longest = std::max(longest, sinceTick.elapsed());
      ping.stop();
      flush.stop();
    });
    gap = double(std::max<qint64>(0, longest - PingMs)) / 1e3;
    benchmark::DoNotOptimize(asked);
    state.SetIterationTime(flood);
  }
  state.counters["flood_s"] = flood;
  state.counters["longest_gap_ms"] = gap * 1e3;
  state.counters["accessibility"] = QAccessible::isActive() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  return RunIdeBenchmarksWithAndWithoutAccessibility(argc, argv, "BM_OutputFlood", [](const char* Name) {
    benchmark::RegisterBenchmark(Name, BM_OutputFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  });
}
