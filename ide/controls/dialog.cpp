/*
 * Builds modal message and input boxes from a set of button bits, and gives other windows the same
 * kind of Return and Escape handling. The constructor makes one button per set bit; a click stores
 * the button's number as the result and accepts, and the free functions read that result once
 * exec() returns. Keys for the buttons and the input line go through the dialog's event filter,
 * while AnswerDialogKeys attaches a separate filter object to any window.
 */
#include "ide/controls/dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "ide/controls/colors.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/component_theme.h"
#include "ide/widgets/gui_application.h"

namespace {

// The position is the button's enum value and also its bit in the button set, so the order here
// must follow ETavikDialogButton.
constexpr std::array<const char*, 11> ButtonCaptions = {"Yes",    "No",  "Ok",        "Cancel",     "Abort", "Retry",
                                                        "Ignore", "All", "No to all", "Yes to all", "Close"};
constexpr int MessageSpacing = 15;
constexpr int ButtonSpacing = 5;

bool IsEnterKey(const QKeyEvent* Key) { return Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter; }

// Plain keys only: a modifier makes another command of the key.
bool IsPlainKey(const QKeyEvent* Key) { return (Key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }

// A child of the window it watches, so it is freed together with it.
class TDialogKeys final : public QObject {
public:
  TDialogKeys(QWidget* Window, std::function<void()> MainAction)
      : QObject(Window), FWindow(Window), FMainAction(std::move(MainAction)) {
    Window->installEventFilter(this);
    // A key press goes to the focused child first, which may use it up, so each child is filtered
    // as well as the window. Children added later are not covered; create them before this object.
    for (QWidget* child : Window->findChildren<QWidget*>()) child->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(Event);
    // Shift+Return or Ctrl+Return goes on to the widget. Keypad Enter carries the keypad modifier,
    // which the test ignores, and so still counts as plain.
    if (!IsPlainKey(key)) return false;
    if (key->key() == Qt::Key_Escape) {
      FWindow->close();
      return true;
    }
    // Without a main action Return is left to the focused widget, while Escape above still closes
    // the window.
    if (!IsEnterKey(key) || !FMainAction) return false;
    // Held down, Return would open one tab after another.
    if (!key->isAutoRepeat()) FMainAction();
    // Repeats are swallowed too, so a held Return does not reach the focused child either.
    return true;
  }

private:
  QWidget* FWindow;
  std::function<void()> FMainAction;
};

// Puts line breaks between the lines and none at the end: "a" and "b" give "a\nb", and an empty
// array gives an empty text.
std::string JoinLines(const TStringArray& Lines) {
  std::string text;
  for (size_t i = 0; i < Lines.size(); ++i) text += (i > 0 ? "\n" : "") + Lines[i];
  return text;
}

}  // namespace

const char* DialogButtonCaption(ETavikDialogButton Button) { return ButtonCaptions[size_t(Button)]; }

// Default only chooses the button that starts with the focus. If it is empty or not among Buttons,
// the first button made gets it.
TTavikDialog::TTavikDialog(ETavikDialogIcon Icon, ETavikDialogButtons Buttons, const std::string& Title,
                           const std::string& Message, std::optional<ETavikDialogButton> Default) {
  setMinimumSize(gui::Scale96ToScreen(200), gui::Scale96ToScreen(100));
  setWindowTitle(QString::fromStdString(Title));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The layout sets the window's size limits from its contents, so they follow when Input() adds a
  // line.
  column->setSizeConstraint(QLayout::SetMinAndMaxSize);

  auto* content = new QWidget(this);
  SetThemeColors(content, TavikComponentTheme->ColorBackground);
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(MessageSpacing, MessageSpacing, MessageSpacing, MessageSpacing);
  row->setSpacing(MessageSpacing);
  FIcon = new QLabel(content);
  FMessage = new QLabel(QString::fromStdString(Message), content);
  FMessage->setWordWrap(true);
  row->addWidget(FIcon, 0, Qt::AlignVCenter);
  FTextColumn = new QVBoxLayout();
  FTextColumn->setSpacing(ButtonSpacing);
  FTextColumn->addWidget(FMessage);
  row->addLayout(FTextColumn, 1);
  column->addWidget(content, 1);

  // Indexed by the icon's enum value, so the order must match ETavikDialogIcon; NONE is handled
  // before the lookup.
  const QStyle::StandardPixmap glyphs[] = {QStyle::SP_CustomBase, QStyle::SP_MessageBoxCritical,
                                           QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxInformation};
  if (Icon == ETavikDialogIcon::NONE) {
    FIcon->hide();
  } else {
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    FIcon->setPixmap(style()->standardIcon(glyphs[int(Icon)], nullptr, this).pixmap(size, size));
  }

  FButtonPanel = new QWidget(this);
  FButtonPanel->setObjectName("buttons");
  SetThemeColors(FButtonPanel, TavikComponentTheme->ColorFrame);
  auto* buttons = new QHBoxLayout(FButtonPanel);
  buttons->setContentsMargins(ButtonSpacing, ButtonSpacing, ButtonSpacing, ButtonSpacing);
  buttons->setSpacing(ButtonSpacing);
  buttons->addStretch(1);
  TTavikButton* focused = nullptr;
  for (size_t i = 0; i < ButtonCaptions.size(); ++i) {
    // Bit i stands for caption i: a set of 11 (bits 0, 1 and 3) makes Yes, No and Cancel. The
    // buttons stand in caption order, however the caller combined them.
    if ((Buttons & (1u << i)) == 0) continue;
    auto* button = new TTavikButton(FButtonPanel);
    button->SetCaption(ButtonCaptions[i]);
    button->setFocusPolicy(Qt::StrongFocus);
    // Lets eventFilter recolour the button on focus changes and click it on Return or Space.
    button->installEventFilter(this);
    buttons->addWidget(button);
    // The loop index is captured by value, as each button needs its own number after the loop has
    // ended.
    button->OnClick = [this, i](TTavikButton*) {
      FResult = ETavikDialogButton(i);
      accept();
    };
    FButtons.push_back(button);
    if (Default == ETavikDialogButton(i)) focused = button;
  }
  column->addWidget(FButtonPanel);
  if (focused == nullptr && !FButtons.empty()) focused = FButtons.front();
  if (focused != nullptr) focused->setFocus();
}

// Widens the layout's own hint, since a word-wrapped label asks for little width. The text is
// measured wrapped to half the screen: on a screen 1920 wide it may take up to 960. With the
// message at x 60 and a text 300 wide, the width is at least 60 + 15 + 300 = 375. The wider of
// text and buttons counts, and without any screen 640 is the limit.
QSize TTavikDialog::sizeHint() const {
  QSize hint = QDialog::sizeHint();
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const int maxWidth = screen ? screen->geometry().width() / 2 : 640;
  const int text = FMessage->fontMetrics().boundingRect(QRect(0, 0, maxWidth, 100000), Qt::TextWordWrap, FMessage->text()).width();
  int buttons = 0;
  for (const QWidget* child : FButtonPanel->findChildren<QWidget*>()) buttons += child->width();
  hint.setWidth(std::max(hint.width(), FMessage->x() + MessageSpacing + std::max(text, buttons)));
  return hint;
}

// Creates the input line on the first call and returns the same one afterwards. It takes the focus
// from the button the constructor chose, so call it before exec().
TTavikEdit* TTavikDialog::Input() {
  if (FInput == nullptr) {
    FInput = new TTavikEdit(this);
    FTextColumn->addWidget(FInput);
    FInput->installEventFilter(this);
    FInput->setFocus();
  }
  return FInput;
}

// Focus events are only used to recolour and still reach the button; key presses that are handled
// here return true and stop.
bool TTavikDialog::eventFilter(QObject* Watched, QEvent* Event) {
  const auto button = std::find(FButtons.begin(), FButtons.end(), Watched);
  if (button != FButtons.end() && (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut)) {
    // The buttons draw no focus frame: the focused one shows in the active colour.
    (*button)->Color = Event->type() == QEvent::FocusIn ? TavikComponentTheme->ColorActive
                                                        : TavikComponentTheme->ColorControl;
    (*button)->update();
  }
  if (Event->type() != QEvent::KeyPress) return QDialog::eventFilter(Watched, Event);
  const auto* key = static_cast<QKeyEvent*>(Event);
  const bool enter = IsEnterKey(key);
  // Return in the edit answers OK directly, without looking for an OK button. Escape rejects and
  // leaves the result as it was.
  if (Watched == FInput && (enter || key->key() == Qt::Key_Escape)) {
    // The edit takes every key it sees, Escape included.
    if (enter) {
      FResult = ETavikDialogButton::OK;
      accept();
    } else {
      reject();
    }
    return true;
  }
  // Auto-repeats are left out, so a Return still held down from before the dialog opened does not
  // click the focused button here.
  if (button != FButtons.end() && (enter || key->key() == Qt::Key_Space) && !key->isAutoRepeat()) {
    (*button)->Click();
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

// The object belongs to Window and needs no delete. Call this once the window's children exist,
// and keep whatever MainAction captures alive as long as the window.
void AnswerDialogKeys(QWidget* Window, std::function<void()> MainAction) {
  new TDialogKeys(Window, std::move(MainAction));
}

// Blocks until the dialog is closed, then copies the result out before the dialog is destroyed.
ETavikDialogButton TavikDialog(ETavikDialogIcon Icon, ETavikDialogButtons Buttons, const std::string& Title,
                               const std::string& Message, std::optional<ETavikDialogButton> Default) {
  TTavikDialog dialog(Icon, Buttons, Title, Message, Default);
  dialog.exec();
  return dialog.Result();
}

ETavikDialogButton TavikQuestionDlg(const std::string& Title, const std::string& Message) {
  return TavikDialog(ETavikDialogIcon::INFO,
                     DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::NO) |
                         DialogButton(ETavikDialogButton::CANCEL),
                     Title, Message);
}

ETavikDialogButton TavikQuestionDlg(const std::string& Title, const TStringArray& Lines) {
  return TavikQuestionDlg(Title, JoinLines(Lines));
}

void TavikMessageDlg(const std::string& Title, const std::string& Message) {
  TavikDialog(ETavikDialogIcon::INFO, DialogButton(ETavikDialogButton::OK), Title, Message);
}

void TavikMessageDlg(const std::string& Title, const TStringArray& Lines) { TavikMessageDlg(Title, JoinLines(Lines)); }

// Value is both the starting text and the result; it is written only on OK, so after a false
// return the caller still has the old text.
bool TavikInputQuery(const std::string& Title, const std::string& Prompt, std::string& Value) {
  TTavikDialog dialog(ETavikDialogIcon::NONE,
                      DialogButton(ETavikDialogButton::OK) | DialogButton(ETavikDialogButton::CANCEL), Title, Prompt);
  TTavikEdit* input = dialog.Input();
  input->SetText(Value);
  // With the old text selected, typing replaces it at once.
  input->SelectAll();
  dialog.exec();
  if (dialog.Result() != ETavikDialogButton::OK) return false;
  // The edit can still be read here: exec() hides the dialog, and it lives until this function
  // returns.
  Value = input->Text();
  return true;
}
