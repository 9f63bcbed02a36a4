// A script of some 100 MB opened from the backups window's copy of it, shown
// offscreen, beside the same script opened as a file in the same run. The
// backups road is the window's own: the copy chosen in its list and Open
// pressed, so the copy is read on its worker and set into a new tab; the
// file road is what File > Open does once the file is chosen: the tab loads
// it. For each: "_ms" from the press until the text is in the tab and
// painted, "_peak_MiB" the most resident memory above the start meanwhile,
// "_after_MiB" what stays resident with the tab open, and
// "_longest_gap_ms" the longest the window went without answering (a timer
// that ticks every 10 ms, less its interval). "settext_ms" is the one step
// of either road that is on the window's thread: the same text set into a
// new editor and painted. The counters are those of the last pass; the
// first opens from the backups window may leave some 32 MiB in the
// worker's malloc arena, which then counts in "backup_after_MiB".
#include <malloc.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "core/env.h"
#include "core/fs.h"
#include "core/zip.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_buttonpanel.h"
#include "ide/controls/component_treeview.h"
#include "ide/editor/editor.h"
#include "ide/shell/form_backups.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"
#include "ide_bench.h"
#include "tests/ide/resident_memory.h"

namespace {

constexpr int64_t ScriptBytes = int64_t{100} << 20;
constexpr int PingMs = 10;
constexpr int ViewWidth = 1200, ViewHeight = 700;

// Lines of some 40 bytes, each its own, up to ScriptBytes.
std::string Script() {
  std::string text = "begin\n";
  text.reserve(ScriptBytes + 64);
  char line[96];
  for (int i = 0; int64_t(text.size()) < ScriptBytes; ++i) {
    std::snprintf(line, sizeof(line), "  Inc(Count, Points[%d].X + Offsets[%d]);\n", i, i % 97);
    text += line;
  }
  return text + "end.\n";
}

constexpr double MiB(int64_t Bytes) { return double(Bytes) / (1 << 20); }

struct TOpened {
  double Seconds = 0, PeakMiB = 0, AfterMiB = 0, LongestGapMs = 0;
  TTavikScriptTab* Tab = nullptr;
};

// Start's press, then the events until Opened gives the tab that holds the
// text; the memory is read from where freed memory has gone back, so what
// the road before left does not count.
TOpened Measure(const std::function<void()>& Start, const std::function<TTavikScriptTab*()>& Opened) {
  Settle();
  malloc_trim(0);
  TOpened opened;
  const int64_t start = ResidentBytes();
  ResetPeakResident();
  QElapsedTimer sinceTick;
  qint64 longest = 0;
  QTimer ping;
  ping.setInterval(PingMs);
  QObject::connect(&ping, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
  sinceTick.start();
  ping.start();
  opened.Seconds = Seconds([&] {
    Start();
    while ((opened.Tab = Opened()) == nullptr) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Settle();
  });
  ping.stop();
  opened.LongestGapMs = double(std::max<qint64>(0, std::max(longest, sinceTick.elapsed()) - PingMs));
  opened.PeakMiB = MiB(PeakResidentBytes() - start);
  malloc_trim(0);
  opened.AfterMiB = MiB(ResidentBytes() - start);
  return opened;
}

void BM_BackupOpen(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString() + "/", file = root + "big.tavik";
  const std::string script = Script();
  TTavikFile::FileWrite(file, script);
  TTavikDir::DirCreate(root + "Backups");
  ZipAppend(root + "Backups/big.zip", "", script);
  const int64_t length = TTavikFile::FileSize(file);

  QWidget window;
  window.resize(ViewWidth, ViewHeight);
  auto* layout = new QVBoxLayout(&window);
  auto* tabs = new TTavikTabsForm(&window);
  layout->addWidget(tabs);
  window.show();

  const std::string savedBackups = std::exchange(TavikEnv::BackupsPath, root + "Backups/");
  TTavikBackupsForm backups;
  backups.show();
  while (backups.Loading() || backups.TreeView->Tree->topLevelItemCount() == 0)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  TavikEnv::BackupsPath = savedBackups;
  backups.TreeView->SetSelected(backups.TreeView->Tree->topLevelItem(0)->child(0));

  // The tab that came after Before, once it holds the whole text.
  const auto openedAfter = [&](int Before) -> TTavikScriptTab* {
    if (tabs->GetTabCount() <= Before) return nullptr;
    TTavikScriptTab* tab = tabs->GetCurrentTab();
    return tab->Editor()->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) == length ? tab : nullptr;
  };
  const auto close = [&](TTavikScriptTab* Tab) {
    Tab->MarkSaved();
    tabs->CloseTab(Tab, true);
  };

  TOpened backup, opened;
  double setText = 0;
  for (auto _ : state) {
    int before = tabs->GetTabCount();
    backup = Measure([&] { backups.ButtonPanel->ButtonOk->Click(); }, [&] { return openedAfter(before); });
    close(backup.Tab);
    // The last tab left is the untitled one File > Open loads into.
    before = tabs->GetTabCount() - 1;
    opened = Measure([&] { tabs->Open(file, true); }, [&] { return openedAfter(before); });
    close(opened.Tab);
    {
      TTavikEditor view;
      view.resize(ViewWidth, ViewHeight);
      view.show();
      Settle();
      malloc_trim(0);
      setText = Seconds([&] {
        view.SetText(script);
        Settle();
      });
    }
    state.SetIterationTime(backup.Seconds);
  }
  state.counters["text_MiB"] = MiB(length);
  state.counters["backup_ms"] = backup.Seconds * 1e3;
  state.counters["file_ms"] = opened.Seconds * 1e3;
  state.counters["backup_peak_MiB"] = backup.PeakMiB;
  state.counters["file_peak_MiB"] = opened.PeakMiB;
  state.counters["backup_after_MiB"] = backup.AfterMiB;
  state.counters["file_after_MiB"] = opened.AfterMiB;
  state.counters["settext_ms"] = setText * 1e3;
  state.counters["backup_longest_gap_ms"] = backup.LongestGapMs;
  state.counters["file_longest_gap_ms"] = opened.LongestGapMs;
  state.counters["peak_to_file"] = backup.PeakMiB / opened.PeakMiB;
}
BENCHMARK(BM_BackupOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunIdeBenchmarks(argc, argv); }
