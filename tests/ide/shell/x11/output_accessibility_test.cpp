// The output box with an assistive technology listening, as a screen reader
// has it on the AT-SPI bus: a flood of lines from another thread, flushed
// into the box, is told to it so that the copy of the text it keeps follows
// the box through the appends, the dropping of the oldest lines and a
// clear; and a flush into a box that holds millions of lines keeps the
// window from answering no longer than the same flush into an empty box.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base.h"
#include "core/settings.h"
#include "ide/shell/form_output.h"
#include "tests/ide/accessibility_bus.h"
#include "tests/ide/accessibility_tests_main.h"

namespace {

bool BusStarted = false, Active = false;

// The box's text as the assistive technology knows it, from what it was told.
QString Known;
QObject* Watched = nullptr;

void Follow(QAccessibleEvent* Event) {
  if (Event->object() != Watched) return;
  switch (Event->type()) {
    case QAccessible::TextInserted: {
      const auto* e = static_cast<QAccessibleTextInsertEvent*>(Event);
      Known.insert(e->changePosition(), e->textInserted());
      break;
    }
    case QAccessible::TextRemoved: {
      const auto* e = static_cast<QAccessibleTextRemoveEvent*>(Event);
      Known.remove(e->changePosition(), e->textRemoved().size());
      break;
    }
    case QAccessible::TextUpdated: {
      const auto* e = static_cast<QAccessibleTextUpdateEvent*>(Event);
      Known.replace(e->changePosition(), e->textRemoved().size(), e->textInserted());
      break;
    }
    default:
      break;
  }
}

// Lines I..I+Count of a flood, each with a two-byte letter: an offset that
// counted bytes would drift from the text.
std::string Flood(int I, int Count) {
  std::string text;
  for (int i = I; i < I + Count; ++i) text += "output line \xC3\xA4 " + std::to_string(i) + " of the flood\n";
  return text;
}

class AssistedOutput : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    if (!BusStarted) GTEST_SKIP() << "no AT-SPI bus (" << TAccessibilityBus::Launcher << ", dbus-daemon)";
    ASSERT_TRUE(Active) << "the accessibility bridge did not come up on the bus";
    CreateTavikSettings();
  }
  void TearDown() override {
    Watched = nullptr;
    Known.clear();
    if (Active) FreeTavikSettings();
  }
  static std::unique_ptr<TTavikOutputBox> ShownBox() {
    auto box = std::make_unique<TTavikOutputBox>(nullptr);
    box->resize(800, 400);
    box->show();
    QApplication::processEvents();
    return box;
  }
  // The time a question asked while a flush is due waits for its answer.
  static double AnswerDuringFlush(TTavikOutputBox& Box) {
    std::optional<std::chrono::steady_clock::time_point> answered;
    QMetaObject::invokeMethod(&Box, [&] { Box.Flush(); }, Qt::QueuedConnection);
    const auto asked = std::chrono::steady_clock::now();
    QMetaObject::invokeMethod(&Box, [&] { answered = std::chrono::steady_clock::now(); }, Qt::QueuedConnection);
    while (!answered) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::chrono::duration<double>(*answered - asked).count();
  }
};

TEST_F(AssistedOutput, TheTextItKnowsFollowsTheBox) {
  const std::unique_ptr<TTavikOutputBox> box = ShownBox();
  box->HistoryLines = 30000;
  Watched = box.get();
  const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(Follow);
  Known = QAccessible::queryAccessibleInterface(box.get())->textInterface()->text(0, -1);
  // Batches of a few megabytes from a producer thread, then more than the
  // box keeps (the oldest go, a notice says how many), then a clear.
  const auto flood = [&](int From, int Count) {
    std::thread producer([&] {
      for (int i = From; i < From + Count; i += 1000) box->Add(Flood(i, 1000));
    });
    producer.join();
    box->Flush();
    QApplication::processEvents();
  };
  flood(0, 10000);
  ASSERT_EQ(Known.toStdString(), box->Text());
  flood(10000, 50000);
  ASSERT_EQ(Known.toStdString(), box->Text());
  EXPECT_TRUE(box->Line(0).Text.ends_with("older lines dropped)")) << box->Line(0).Text;
  flood(60000, 20000);
  EXPECT_EQ(Known.toStdString(), box->Text());
  box->Clear();
  box->Add(Flood(0, 3));
  box->Flush();
  EXPECT_EQ(Known.toStdString(), box->Text());
  QAccessible::installUpdateHandler(previous);
}

// The box keeps all it is given here: the flushes into the full box only
// append, as those into an empty one do.
TEST_F(AssistedOutput, AFlushIntoAFullBoxAnswersAsOneIntoAnEmptyBox) {
  constexpr int Full = 2000000, Batch = 100000;
  const std::unique_ptr<TTavikOutputBox> full = ShownBox();
  full->HistoryLines = 2 * Full;
  for (int i = 0; i < Full; i += Batch) full->Add(Flood(i, Batch));
  full->Flush();
  QApplication::processEvents();
  ASSERT_EQ(full->LineCount(), Full);
  // The best of a few of each, taking turns, so that a busy machine weighs
  // on both alike.
  double intoEmpty = 1e9, intoFull = 1e9;
  for (int run = 0; run < 3; ++run) {
    const std::unique_ptr<TTavikOutputBox> empty = ShownBox();
    empty->Add(Flood(0, Batch));
    intoEmpty = std::min(intoEmpty, AnswerDuringFlush(*empty));
    full->Add(Flood(Full + run * Batch, Batch));
    intoFull = std::min(intoFull, AnswerDuringFlush(*full));
    ASSERT_EQ(full->LineCount(), Full + (run + 1) * Batch);
  }
  RecordProperty("answer_empty_us", int(intoEmpty * 1e6));
  RecordProperty("answer_full_us", int(intoFull * 1e6));
  EXPECT_LT(intoFull, 4 * intoEmpty) << "into an empty box " << intoEmpty * 1e3 << " ms, into a full one "
                                      << intoFull * 1e3 << " ms";
}

}  // namespace

int main(int argc, char** argv) { return RunTestsOnAnAccessibilityBus(argc, argv, BusStarted, Active); }
