// The script's modal dialogs on the "offscreen" platform: a timer answers
// each dialog the way a user would (confirm with a new value, pick an entry,
// press a button, cancel) and the routine's results are checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "bindings/import_misc.h"
#include "ide/controls/component_button.h"
#include "ide/controls/dialog.h"
#include "ide/widgets/gui_application.h"

namespace {

class MiscDialogs : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gui::EnsureApplication();
  }
};

// Once the modal dialog is up, hands it to answer (polled: it opens
// inside the routine under test).
void Answer(std::function<void(QDialog&)> answer) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(*dialog);
    }
  });
  timer->start(5);
}

TEST_F(MiscDialogs, QueryDialogReplacesTheValueOnlyWhenConfirmed) {
  struct Case {
    bool Confirm;
    bool Result;
    std::string Value;
  };
  for (const Case& c : {Case{true, true, "typed"}, Case{false, false, "before"}}) {
    Answer([&c](QDialog& d) {
      auto& input = static_cast<QInputDialog&>(d);
      EXPECT_EQ(input.windowTitle(), "Caption");
      EXPECT_EQ(input.labelText(), "Prompt");
      EXPECT_EQ(input.textValue(), "before");
      input.setTextValue("typed");
      c.Confirm ? input.accept() : input.reject();
    });
    std::string value = "before";
    EXPECT_EQ(misc::ShowQueryDialog("Caption", "Prompt", value), c.Result);
    EXPECT_EQ(value, c.Value);
  }
}

TEST_F(MiscDialogs, ComboDialogGivesTheChosenIndexOrMinusOne) {
  // Equal texts: the index is the entry's own, not the first match.
  const TStringArray list = {"one", "two", "one"};
  struct Case {
    int Pick;  // -1: cancel
    int32_t Result;
  };
  for (const Case& c : {Case{2, 2}, Case{1, 1}, Case{-1, -1}}) {
    Answer([&c](QDialog& d) {
      auto* combo = d.findChild<QComboBox*>();
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(combo->count(), 3);
      if (c.Pick < 0) return d.reject();
      combo->setCurrentIndex(c.Pick);
      d.accept();
    });
    EXPECT_EQ(misc::ShowComboDialog("Pick", "Which?", list), c.Result);
  }
}

TEST_F(MiscDialogs, ThemedDialogGivesThePressedButtonAndCancelWhenClosed) {
  const uint32_t yesNo = DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::NO);
  for (const char* press : {"No", ""}) {
    Answer([press](QDialog& d) {
      EXPECT_EQ(d.windowTitle(), "Title");
      // The buttons carry no meta-object of their own: findChildren<TTavikButton*> would match any widget.
      for (QWidget* w : d.findChildren<QWidget*>())
        if (auto* b = dynamic_cast<TTavikButton*>(w); b != nullptr && b->Caption() == press) return b->Click();
      d.reject();
    });
    const uint32_t expected = uint32_t(*press ? ETavikDialogButton::NO : ETavikDialogButton::CANCEL);
    EXPECT_EQ(misc::ShowDialog(uint32_t(ETavikDialogIcon::INFO), yesNo, "Title", "Message"), expected) << press;
  }
}

TEST_F(MiscDialogs, DirectoryDialogEmptiesTheResultFirstAndFillsItWhenChosen) {
  const std::string home = QDir::tempPath().toStdString();
  Answer([](QDialog& d) { d.reject(); });
  std::string directory = "stale";
  EXPECT_FALSE(misc::ShowDirectoryDialog("Folder", home, directory));
  EXPECT_EQ(directory, "");

  Answer([](QDialog& d) { d.accept(); });
  EXPECT_TRUE(misc::ShowDirectoryDialog("Folder", home, directory));
  EXPECT_EQ(QDir(QString::fromStdString(directory)).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
}

}  // namespace
