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
  QTimer::singleShot(0, [Caption] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<TTavikDialog*>(w);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      if (Caption.isEmpty()) {
        dialog->close();
        return;
      }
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
  EXPECT_EQ(TavikDialog(ETavikDialogIcon::ERROR, DialogButton(ETavikDialogButton::OK), "t", "m"),
            ETavikDialogButton::CANCEL);
  TTavikDialog empty(ETavikDialogIcon::NONE, 0, "t", "m");
  EXPECT_TRUE(ChildrenOfClass<TTavikButton>(empty.findChild<QWidget*>("buttons")).empty());
}

// Types into the input box of the next dialog, then presses the button
// (or Enter in the box when the caption is "Enter").
void AnswerNextInput(const std::string& Text, const QString& Caption) {
  QTimer::singleShot(0, [Text, Caption] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<TTavikDialog*>(w);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      TTavikEdit* input = dialog->Input();
      input->SetText(Text);
      if (Caption == "Enter") {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(input, &enter);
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
  } cases[] = {{"42", "Ok", true, "42"}, {"17", "Enter", true, "17"}, {"99", "Cancel", false, "keep"},
               {"", "Ok", true, ""}};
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
    TTavikDialog dialog(ETavikDialogIcon::INFO, DialogButton(ETavikDialogButton::OK), "t", "m");
    EXPECT_EQ(dialog.minimumSize(), QSize(200 * ppi / 96, 100 * ppi / 96));
  }
  gui::SetScreenPixelsPerInch(0);
}

}  // namespace
