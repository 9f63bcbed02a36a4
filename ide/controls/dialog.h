// The program's own modal dialog in the theme: an optional icon, a wrapped
// message and a row of buttons from a fixed set; it returns the pressed one.
// It answers the keyboard as desktop dialogs do: the default button (the
// first unless the caller names another) or the input box has the focus,
// Tab moves it, Return and Space press the focused button, Escape cancels.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base.h"

enum class ETavikDialogButton : uint32_t {
  YES, NO, OK, CANCEL, ABORT, RETRY, IGNORE, ALL, NO_TO_ALL, YES_TO_ALL, CLOSE
};
using ETavikDialogButtons = uint32_t;  // bit n = member n
constexpr ETavikDialogButtons DialogButton(ETavikDialogButton B) { return 1u << uint32_t(B); }

enum class ETavikDialogIcon : uint8_t { NONE, ERROR, WARNING, INFO };

const char* DialogButtonCaption(ETavikDialogButton Button);

class TTavikDialog : public QDialog {
public:
  // Default: the button that has the focus first, when it is one of Buttons.
  TTavikDialog(ETavikDialogIcon Icon, ETavikDialogButtons Buttons, const std::string& Title,
               const std::string& Message, std::optional<ETavikDialogButton> Default = std::nullopt);
  // CANCEL until a button is pressed; closing any other way leaves it.
  ETavikDialogButton Result() const { return FResult; }
  QSize sizeHint() const override;
  // A themed single-line edit under the message (an input box); Enter in
  // it presses Ok, Escape cancels. Made once, on first call; it takes the
  // focus.
  class TTavikEdit* Input();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  class QLabel* FIcon;
  class QLabel* FMessage;
  QWidget* FButtonPanel;
  class QVBoxLayout* FTextColumn;
  class TTavikEdit* FInput = nullptr;
  std::vector<class TTavikButton*> FButtons;
  ETavikDialogButton FResult = ETavikDialogButton::CANCEL;
};

// Shows the dialog modally; main thread only.
ETavikDialogButton TavikDialog(ETavikDialogIcon Icon, ETavikDialogButtons Buttons, const std::string& Title,
                               const std::string& Message,
                               std::optional<ETavikDialogButton> Default = std::nullopt);
// INFO with Yes, No and Cancel.
ETavikDialogButton TavikQuestionDlg(const std::string& Title, const std::string& Message);
ETavikDialogButton TavikQuestionDlg(const std::string& Title, const TStringArray& Lines);
// INFO with Ok.
void TavikMessageDlg(const std::string& Title, const std::string& Message);
void TavikMessageDlg(const std::string& Title, const TStringArray& Lines);
// Asks for a line of text under Prompt, Ok and Cancel; true with Value set
// when Ok was pressed.
bool TavikInputQuery(const std::string& Title, const std::string& Prompt, std::string& Value);

// Gives a tool window the keys of the dialogs above: Escape closes it, and
// Return or Enter (not a repeat) runs MainAction. They are taken before any
// control of the window sees them, as the edits take every key; only the
// controls the window has when this is called are watched, so windows it
// opens later (a file dialog) keep their own keys. Without a MainAction
// Return and Enter stay the controls'.
void AnswerDialogKeys(QWidget* Window, std::function<void()> MainAction);
