// Typing in a shown script editor of 100,000 and 1,000,000 lines, at the
// top of the file and at the end of its last line: one key at a time, each
// with its repaint ("top_ms", "end_ms", the mean of a key), and a burst of
// keys queued at once as a fast typist or a typing tool sends them
// ("burst_top_s", "burst_end_s"; 2,000 keys at 100,000 lines, 300 at
// 1,000,000). "to_top" is a key at the end over one at the top,
// "burst_to_top" the same for the bursts. Each starts once the text up to
// the caret's line has been styled.
// BM_TypingAccessible: the same with an assistive technology's bus, as a
// screen reader has it (accessible_bench.h); there "reader_top_us" and
// "reader_end_us" are what a screen reader asks after a key (the caret's
// offset, the caret's line, the character count).
#include <QAccessible>
#include <QKeyEvent>
#include <algorithm>
#include <string>

#include "accessible_bench.h"
#include "ide/editor/editor.h"

namespace {

using B = QsciScintillaBase;

constexpr int ViewWidth = 1200, ViewHeight = 700;
constexpr int KeysPerSample = 20;

QKeyEvent* KeyX(QEvent::Type Type) { return new QKeyEvent(Type, Qt::Key_X, Qt::NoModifier, "x"); }

void Key(QWidget& View) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(&View, &press);
  QApplication::sendEvent(&View, &release);
}

// The caret at Position, once the text up to its line has been styled in
// idle time: a key typed at the top leaves the rest of the file to style
// again, which the next key at the end would pay for (with or without an
// assistive technology) when top and end take turns.
void GoTo(TTavikEditor& Editor, long Position) {
  Editor.SendScintilla(B::SCI_GOTOPOS, (unsigned long)Position);
  const long line = Editor.SendScintilla(B::SCI_LINEFROMPOSITION, (unsigned long)Position);
  const long lineStart = Editor.SendScintilla(B::SCI_POSITIONFROMLINE, (unsigned long)line);
  while (Editor.SendScintilla(B::SCI_GETENDSTYLED) < lineStart) QApplication::processEvents();
  Settle();
}

// Back to the text as it was loaded.
void TakeBack(TTavikEditor& Editor, long Length) {
  while (Editor.SendScintilla(B::SCI_GETLENGTH) != Length && Editor.SendScintilla(B::SCI_CANUNDO) != 0)
    Editor.SendScintilla(B::SCI_UNDO);
  Settle();
}

// Mean seconds of one typed character and its repaint at Position.
double KeyCost(TTavikEditor& Editor, long Position) {
  const long length = Editor.SendScintilla(B::SCI_GETLENGTH);
  GoTo(Editor, Position);
  const double total = Seconds([&] {
    for (int i = 0; i < KeysPerSample; ++i) {
      Key(Editor);
      Settle();
    }
  });
  TakeBack(Editor, length);
  return total / KeysPerSample;
}

// Seconds of Keys typed characters queued at once at Position, until the
// view has taken and shown them all.
double BurstCost(benchmark::State& State, TTavikEditor& Editor, long Position, int Keys) {
  const long length = Editor.SendScintilla(B::SCI_GETLENGTH);
  GoTo(Editor, Position);
  const double seconds = Seconds([&] {
    for (int i = 0; i < Keys; ++i) {
      QCoreApplication::postEvent(&Editor, KeyX(QEvent::KeyPress));
      QCoreApplication::postEvent(&Editor, KeyX(QEvent::KeyRelease));
    }
    Settle();
    Settle();
  });
  if (Editor.SendScintilla(B::SCI_GETLENGTH) != length + Keys) State.SkipWithError("the burst did not land whole");
  TakeBack(Editor, length);
  return seconds;
}

// Mean seconds of what a screen reader asks once the caret has moved: where
// it is, its line, how long the text is.
double ReaderCost(TTavikEditor& Editor, long Position) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&Editor);
  QAccessibleTextInterface* text = accessible != nullptr ? accessible->textInterface() : nullptr;
  if (text == nullptr) return 0;
  GoTo(Editor, Position);
  int count = 0;
  const double total = Seconds([&] {
    for (int i = 0; i < KeysPerSample; ++i) {
      int start = 0, end = 0;
      const int caret = text->cursorPosition();
      count += int(text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end).size());
      count += text->characterCount();
    }
  });
  benchmark::DoNotOptimize(count);
  return total / KeysPerSample;
}

long EndOfLastLine(TTavikEditor& Editor) {
  const long lines = Editor.SendScintilla(B::SCI_GETLINECOUNT);
  return Editor.SendScintilla(B::SCI_GETLINEENDPOSITION, (unsigned long)(lines - 2));
}

void BM_Typing(benchmark::State& state) {
  const std::string text = RoutinesScript(int(state.range(0)));
  const int burstKeys = int(state.range(1));
  TTavikEditor editor;
  editor.resize(ViewWidth, ViewHeight);
  editor.show();
  editor.SendScintilla(B::SCI_SETTEXT, text.c_str());
  editor.SendScintilla(B::SCI_EMPTYUNDOBUFFER);
  Settle();
  double top = 1e9, end = 1e9, burstTop = 1e9, burstEnd = 1e9;
  for (auto _ : state) {
    const double key = KeyCost(editor, EndOfLastLine(editor));
    state.SetIterationTime(key);
    end = std::min(end, key);
    top = std::min(top, KeyCost(editor, 0));
    burstEnd = std::min(burstEnd, BurstCost(state, editor, EndOfLastLine(editor), burstKeys));
    burstTop = std::min(burstTop, BurstCost(state, editor, 0, burstKeys));
  }
  state.counters["top_ms"] = top * 1e3;
  state.counters["end_ms"] = end * 1e3;
  state.counters["to_top"] = end / top;
  state.counters["burst_top_s"] = burstTop;
  state.counters["burst_end_s"] = burstEnd;
  state.counters["burst_to_top"] = burstEnd / burstTop;
  if (QAccessible::isActive()) {
    state.counters["reader_top_us"] = ReaderCost(editor, 0) * 1e6;
    state.counters["reader_end_us"] = ReaderCost(editor, EndOfLastLine(editor)) * 1e6;
  }
  state.counters["accessibility"] = QAccessible::isActive() ? 1 : 0;
}

void Register(const char* Name) {
  benchmark::RegisterBenchmark(Name, BM_Typing)
      ->Args({100000, 2000})
      ->Args({1000000, 300})
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  return RunIdeBenchmarksWithAndWithoutAccessibility(argc, argv, "BM_Typing", Register);
}
