/*
 * Runs modal dialogs without a user. Each helper or test queues a zero-delay timer before it opens
 * a dialog; the modal call then blocks, its event loop fires the timer, and the callback finds the
 * visible dialog among the top-level widgets and answers it. The result comes back as the return
 * value of the blocking call. The queueing must therefore come first, and several callbacks close
 * a dialog that their key left open, so that the call can return.
 */
#include "ide/controls/dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <QKeyEvent>

#include "ide/controls/component_button.h"
#include "ide/controls/component_edit.h"
#include "ide/widgets/gui_application.h"

namespace {

// Presses the button with this caption (or closes the dialog when empty)
// once the modal loop runs.
void AnswerNextDialog(const QString& Caption) {
  // The caption is captured by value because this function has returned by the time the timer
  // fires.
  QTimer::singleShot(0, [Caption] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<TTavikDialog*>(w);
      // Hidden dialogs are passed over, so one that was built but not shown is not answered by
      // mistake.
      if (dialog == nullptr || !dialog->isVisible()) continue;
      if (Caption.isEmpty()) {
        dialog->close();
        return;
      }
      // The search is limited to the child named "buttons". A caption that matches none of them
      // presses nothing, and the modal call goes on waiting.
      for (TTavikButton* b : ChildrenOfClass<TTavikButton>(dialog->findChild<QWidget*>("buttons")))
        if (QString::fromStdString(b->Caption()) == Caption) b->Click();
    }
  });
}

TEST(Dialog, ResultsAndCaptions) {
  EXPECT_STREQ(DialogButtonCaption(ETavikDialogButton::NO_TO_ALL), "No to all");
  EXPECT_STREQ(DialogButtonCaption(ETavikDialogButton::CLOSE), "Close");
  AnswerNextDialog("Yes");
  EXPECT_EQ(TavikQuestionDlg("Tavik", TStringArray{"Delete", "all?"}), ETavikDialogButton::YES);
  AnswerNextDialog("");
  // Closing the window counts as CANCEL, even though OK is the one button offered.
  EXPECT_EQ(TavikDialog(ETavikDialogIcon::ERROR, DialogButton(ETavikDialogButton::OK), "t", "m"),
            ETavikDialogButton::CANCEL);
  // An empty button mask gives a dialog with an empty button area; it is built but not shown.
  TTavikDialog empty(ETavikDialogIcon::NONE, 0, "t", "m");
  EXPECT_TRUE(ChildrenOfClass<TTavikButton>(empty.findChild<QWidget*>("buttons")).empty());
}

// Types into the input box of the next dialog, then presses the button
// (or Enter or Escape in the box when the caption says so).
void AnswerNextInput(const std::string& Text, const QString& Caption) {
  QTimer::singleShot(0, [Text, Caption] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<TTavikDialog*>(w);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      TTavikEdit* input = dialog->Input();
      // The text is set before the answer, so the cancelled cases prove that typed text is
      // dropped.
      input->SetText(Text);
      if (Caption == "Enter" || Caption == "Escape") {
        QKeyEvent key(QEvent::KeyPress, Caption == "Enter" ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier,
                      Caption == "Enter" ? "\r" : "\x1b");
        QApplication::sendEvent(input, &key);
        EXPECT_FALSE(dialog->isVisible()) << "the key left the dialog open";
        // The failure is already recorded; closing lets the modal call return, so the remaining
        // cases still run.
        if (dialog->isVisible()) dialog->close();
        return;
      }
      for (TTavikButton* b : ChildrenOfClass<TTavikButton>(dialog->findChild<QWidget*>("buttons")))
        if (QString::fromStdString(b->Caption()) == Caption) b->Click();
    }
  });
}

TEST(Dialog, InputQueryGivesTheTextOnlyWhenConfirmed) {
  const struct {
    const char* Typed;
    const char* Answer;
    bool Confirmed;
    const char* Value;
  } cases[] = {{"42", "Ok", true, "42"},           {"17", "Enter", true, "17"}, {"99", "Cancel", false, "keep"},
               {"99", "Escape", false, "keep"}, {"", "Ok", true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    std::string value = "keep";
    AnswerNextInput(c.Typed, c.Answer);
    EXPECT_EQ(TavikInputQuery("Goto line", "Goto line:", value), c.Confirmed);
    EXPECT_EQ(value, c.Value);
  }
}

TEST(Dialog, MinimumSizeFollowsThePPI) {
  for (int ppi : {96, 144}) {
    gui::SetScreenPixelsPerInch(ppi);
    // Built after the PPI is set, since the size is expected to follow it: 200 x 100 at 96 becomes
    // 300 x 150 at 144.
    TTavikDialog dialog(ETavikDialogIcon::INFO, DialogButton(ETavikDialogButton::OK), "t", "m");
    EXPECT_EQ(dialog.minimumSize(), QSize(200 * ppi / 96, 100 * ppi / 96));
  }
  gui::SetScreenPixelsPerInch(0);
}

// Keys go where the user's keys go: to the dialog's focus widget.
void PressKey(TTavikDialog* Dialog, Qt::Key Key) {
  // A dialog without a focus widget gets the key itself.
  QWidget* target = Dialog->focusWidget() ? Dialog->focusWidget() : Dialog;
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Key == Qt::Key_Space ? " " : "");
  QApplication::sendEvent(target, &press);
}

TEST(Dialog, ButtonsAnswerTheKeyboard) {
  const struct {
    int Focused;  // index of the button given the focus, -1 for the first
    Qt::Key Key;
    // Escape gives CANCEL whichever button has the focus, here No; Return, Enter and Space press
    // the focused one.
    ETavikDialogButton Result;
  } cases[] = {{-1, Qt::Key_Return, ETavikDialogButton::YES},   {1, Qt::Key_Return, ETavikDialogButton::NO},
               {2, Qt::Key_Space, ETavikDialogButton::CANCEL},  {1, Qt::Key_Enter, ETavikDialogButton::NO},
               {1, Qt::Key_Escape, ETavikDialogButton::CANCEL}, {0, Qt::Key_Space, ETavikDialogButton::YES}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Key) + 1000 * c.Focused);
    std::string focused;
    bool answered = false;
    // Capturing locals by reference works because the timer fires inside the modal call below,
    // while they are still alive.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<TTavikDialog*>(w);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        const auto buttons = ChildrenOfClass<TTavikButton>(dialog->findChild<QWidget*>("buttons"));
        // Indexes follow the order Yes, No, Cancel, the same as in the captions table below. For
        // -1 the focus is left as the dialog set it.
        if (c.Focused >= 0) buttons[size_t(c.Focused)]->setFocus();
        if (auto* b = dynamic_cast<TTavikButton*>(dialog->focusWidget())) focused = b->Caption();
        PressKey(dialog, c.Key);
        // Must be read before the fallback close, which would otherwise look like an answer from
        // the key.
        answered = !dialog->isVisible();
        // A key that answers nothing leaves the dialog open: close it.
        if (dialog->isVisible()) dialog->close();
      }
    });
    EXPECT_EQ(TavikQuestionDlg("Tavik", "Delete all?"), c.Result);
    EXPECT_TRUE(answered);
    const char* const captions[] = {"Yes", "No", "Cancel"};
    // An index of -1 is raised to 0, so a dialog left alone must have put the focus on Yes.
    EXPECT_EQ(focused, captions[std::max(0, c.Focused)]);
  }
}

// A question may name its default: Return presses that button. A default
// that is not among the buttons leaves the first one.
TEST(Dialog, ReturnPressesTheDefaultButton) {
  const struct {
    std::optional<ETavikDialogButton> Default;
    ETavikDialogButton Result;
  } cases[] = {{std::nullopt, ETavikDialogButton::YES},
               {ETavikDialogButton::CANCEL, ETavikDialogButton::CANCEL},
               {ETavikDialogButton::NO, ETavikDialogButton::NO},
               {ETavikDialogButton::OK, ETavikDialogButton::YES}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Result));
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<TTavikDialog*>(w); dialog != nullptr && dialog->isVisible()) {
          // No focus is set here, so Return reaches the button that the dialog chose from its
          // default.
          PressKey(dialog, Qt::Key_Return);
          if (dialog->isVisible()) dialog->close();
        }
    });
    EXPECT_EQ(TavikDialog(ETavikDialogIcon::WARNING,
                          DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::NO) |
                              DialogButton(ETavikDialogButton::CANCEL),
                          "Tavik", "Reload?", c.Default),
              c.Result);
  }
}

}  // namespace
