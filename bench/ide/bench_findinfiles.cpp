// Find in Files over 100 files of some 22 MB with 27,800 matches, the window
// shown offscreen: "list_ms" from Find until the last result is listed,
// "longest_gap_ms" the longest the window went without answering meanwhile
// (a timer that ticks every 10 ms, less its interval), against "plain_ms":
// the same files read and searched and the same result lines made in a
// plain loop, in the same run.
// BM_FindInFilesLongLine: one file of one 1 MB line with 10,000 matches (a
// minified script or a log): "list_ms" as above, "added_peak_MiB" the most
// resident memory above the start meanwhile, "added_after_MiB" what stays
// with the results listed, against "plain_ms": the file read and searched
// and its result lines made in a plain loop, in the same run.
// BM_FindInFilesHugeLine: one file of one 50 MB line with "xyz" every 10
// bytes, 5,000,000 matches, of which the search keeps its limit: "list_ms"
// and "added_peak_MiB" / "added_after_MiB" as above, against a plain pass
// over the file in the same run: the file read and its matches counted
// ("plain_ms", "plain_peak_MiB").
// BM_FindInFilesHugeFile: one text file of 2 GiB, lines of some 40 bytes
// with "needle" on every 2,000th: "list_ms", "added_peak_MiB" and
// "added_after_MiB" as above, against grep searching the same file for the
// same text without case ("grep_ms", its peak "grep_peak_MiB"), in the
// same run; "stop_ms" from Escape, pressed a second into a search of the
// file, until the search has let the file go.
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/fs.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_edit.h"
#include "ide/shell/form_findinfiles.h"
#include "ide_bench.h"
#include "tests/ide/resident_memory.h"

namespace {

constexpr int Files = 100, LinesPerFile = 5560, MatchEvery = 20;  // 278 matches a file
constexpr int PingMs = 10;

// Lines of some 40 bytes; every MatchEvery-th holds "needle".
std::string FileText(int File) {
  std::string text;
  char line[96];
  for (int i = 0; i < LinesPerFile; ++i) {
    std::snprintf(line, sizeof(line), i % MatchEvery == 0 ? "  WriteLn('needle %d of file %d');\n"
                                                          : "  Inc(Count, Points[%d].X + Offsets[%d]);\n",
                  i, File);
    text += line;
  }
  return text;
}

void BM_FindInFiles(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  size_t bytes = 0;
  for (int f = 0; f < Files; ++f) {
    const std::string text = FileText(f);
    bytes += text.size();
    TTavikFile::FileWrite(root + "/file" + std::to_string(f) + ".txt", text);
  }
  TFindInFilesOptions options;
  options.SearchText = "needle";
  options.Location = root;

  double list = 0, gap = 0, plain = 1e9;
  int matches = 0, lines = 0;
  for (auto _ : state) {
    TTavikFindInFilesForm form;
    form.show();
    form.SearchEdit->Edit->SetText(options.SearchText);
    form.LocationEdit->Edit->SetText(root);
    QApplication::processEvents();
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ping;
    ping.setInterval(PingMs);
    QObject::connect(&ping, &QTimer::timeout, [&] {
      longest = std::max(longest, sinceTick.restart());
    });
    sinceTick.start();
    ping.start();
    list = Seconds([&] {
      form.Find();
      while (form.Searching()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    ping.stop();
    gap = double(std::max<qint64>(0, std::max(longest, sinceTick.elapsed()) - PingMs)) / 1e3;
    state.SetIterationTime(list);
    matches = form.MatchCount;
    lines = form.Results->LineCount();

    plain = std::min(plain, Seconds([&] {
                       size_t made = 0;
                       for (const std::string& file : TTavikDir::DirListFiles(root, false))
                         for (const TResultsMemo::TLine& line : TResultsMemo::LinesOf(SearchFileForText(file, options)))
                           made += line.Text.size();
                       benchmark::DoNotOptimize(made);
                     }));
  }
  state.counters["files_MiB"] = double(bytes) / (1 << 20);
  state.counters["matches"] = matches;
  state.counters["lines"] = lines;
  state.counters["list_ms"] = list * 1e3;
  state.counters["longest_gap_ms"] = gap * 1e3;
  state.counters["plain_ms"] = plain * 1e3;
  state.counters["to_plain"] = list / plain;
}
BENCHMARK(BM_FindInFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

constexpr int LongLineMatches = 10000, LongLineBytes = 1000000;
constexpr double MiB(int64_t Bytes) { return double(Bytes) / (1 << 20); }

// What a search in a shown window costs until its last result is listed:
// the time, the most resident memory above the start meanwhile and what
// stays with the results listed.
struct TListedSearch {
  double Seconds = 0, PeakMiB = 0, AfterMiB = 0;
  int Matches = 0;
};

TListedSearch ListSearch(const char* Text, const std::string& Root) {
  TListedSearch listed;
  TTavikFindInFilesForm form;
  form.show();
  form.SearchEdit->Edit->SetText(Text);
  form.LocationEdit->Edit->SetText(Root);
  QApplication::processEvents();
  malloc_trim(0);
  const int64_t start = ResidentBytes();
  ResetPeakResident();
  listed.Seconds = Seconds([&] {
    form.Find();
    while (form.Searching()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Settle();
  });
  listed.PeakMiB = MiB(PeakResidentBytes() - start);
  malloc_trim(0);
  listed.AfterMiB = MiB(ResidentBytes() - start);
  listed.Matches = form.MatchCount;
  return listed;
}

// The counters every benchmark of a listed search reports.
void CountListed(benchmark::State& State, const TListedSearch& Listed) {
  State.counters["matches"] = Listed.Matches;
  State.counters["list_ms"] = Listed.Seconds * 1e3;
  State.counters["added_peak_MiB"] = Listed.PeakMiB;
  State.counters["added_after_MiB"] = Listed.AfterMiB;
}

void BM_FindInFilesLongLine(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  const std::string gap(LongLineBytes / LongLineMatches - 6, 'x');
  std::string line;
  for (int i = 0; i < LongLineMatches; ++i) (line += "needle") += gap;
  TTavikFile::FileWrite(root + "/minified.js", line + "\n");

  TListedSearch listed;
  double plain = 1e9;
  for (auto _ : state) {
    listed = ListSearch("needle", root);
    state.SetIterationTime(listed.Seconds);

    TFindInFilesOptions options;
    options.SearchText = "needle";
    plain = std::min(plain, Seconds([&] {
                       size_t made = 0;
                       for (const TResultsMemo::TLine& line :
                            TResultsMemo::LinesOf(SearchFileForText(root + "/minified.js", options)))
                         made += line.Text.size();
                       benchmark::DoNotOptimize(made);
                     }));
  }
  CountListed(state, listed);
  state.counters["plain_ms"] = plain * 1e3;
  state.counters["to_plain"] = listed.Seconds / plain;
}
BENCHMARK(BM_FindInFilesLongLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

constexpr int64_t HugeLineBytes = 50000000;
constexpr std::string_view HugeLineUnit = "xyzabcdefg";

void BM_FindInFilesHugeLine(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString(), file = root + "/huge.log";
  {
    std::string line;
    line.reserve(size_t(HugeLineBytes) + 1);
    while (int64_t(line.size()) < HugeLineBytes) line += HugeLineUnit;
    TTavikFile::FileWrite(file, line + "\n");
  }
  malloc_trim(0);

  TListedSearch listed;
  double plain = 1e9, plainPeak = 0;
  int64_t found = 0;
  for (auto _ : state) {
    listed = ListSearch("xyz", root);
    state.SetIterationTime(listed.Seconds);
    malloc_trim(0);
    const int64_t start = ResidentBytes();
    ResetPeakResident();
    plain = std::min(plain, Seconds([&] {
                       const std::string text = TTavikFile::FileRead(file);
                       found = 0;
                       for (size_t at = text.find("xyz"); at != std::string::npos; at = text.find("xyz", at + 3))
                         ++found;
                       benchmark::DoNotOptimize(found);
                     }));
    plainPeak = MiB(PeakResidentBytes() - start);
  }
  state.counters["matches_in_file"] = double(found);
  CountListed(state, listed);
  state.counters["plain_ms"] = plain * 1e3;
  state.counters["plain_peak_MiB"] = plainPeak;
  state.counters["to_plain"] = listed.Seconds / plain;
}
BENCHMARK(BM_FindInFilesHugeLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

constexpr int64_t HugeFileBytes = int64_t(2) << 30;
constexpr int HugeFileMatchEvery = 2000;

// Whether a descriptor of this process is open on File.
bool IsOpen(const std::string& File) {
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(fd.path(), ignored) == File) return true;
  }
  return false;
}

// grep's seconds and peak resident memory for a search of File. Its count
// goes to a file: with its output on /dev/null it would stop at the first match.
std::pair<double, double> Grep(const std::string& Text, const std::string& File, const std::string& Output) {
  std::string program = "grep", ignoreCase = "-i", count = "-c", text = Text, file = File;
  char* args[] = {program.data(), ignoreCase.data(), count.data(), text.data(), file.data(), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  rusage usage{};
  const double seconds = Seconds([&] {
    if (posix_spawnp(&child, "grep", &files, nullptr, args, environ) == 0) wait4(child, nullptr, 0, &usage);
  });
  posix_spawn_file_actions_destroy(&files);
  return {seconds, double(usage.ru_maxrss) / 1024};
}

void BM_FindInFilesHugeFile(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString(), file = root + "/huge.log";
  QTemporaryDir outputDir;
  {
    std::ofstream out(file, std::ios::binary);
    std::string block;
    char line[96];
    int64_t written = 0;
    for (int i = 0; written < HugeFileBytes; ++i) {
      std::snprintf(line, sizeof(line), i % HugeFileMatchEvery == 0 ? "%08d the needle is on this line\n"
                                                                     : "%08d Inc(Count, Points[i].X + 1);\n",
                    i);
      block += line;
      if (block.size() >= (1 << 20)) {
        out << block;
        written += int64_t(block.size());
        block.clear();
      }
    }
  }
  malloc_trim(0);

  TListedSearch listed;
  double grep = 1e9, grepPeak = 0, stop = 0;
  for (auto _ : state) {
    const auto [grepSeconds, grepMiB] = Grep("needle", file, outputDir.path().toStdString() + "/grep.out");
    grep = std::min(grep, grepSeconds);
    grepPeak = grepMiB;
    listed = ListSearch("needle", root);
    state.SetIterationTime(listed.Seconds);

    TTavikFindInFilesForm form;
    form.show();
    form.SearchEdit->Edit->SetText("needle");
    form.LocationEdit->Edit->SetText(root);
    form.Find();
    QElapsedTimer searching;
    searching.start();
    while (searching.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    stop = Seconds([&] {
      QApplication::sendEvent(form.SearchEdit->Edit, &escape);
      while (IsOpen(file)) QApplication::processEvents(QEventLoop::AllEvents, 1);
    });
  }
  state.counters["file_MiB"] = double(HugeFileBytes) / (1 << 20);
  CountListed(state, listed);
  state.counters["grep_ms"] = grep * 1e3;
  state.counters["grep_peak_MiB"] = grepPeak;
  state.counters["to_grep"] = listed.Seconds / grep;
  state.counters["stop_ms"] = stop * 1e3;
}
BENCHMARK(BM_FindInFilesHugeFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return RunIdeBenchmarks(argc, argv); }
