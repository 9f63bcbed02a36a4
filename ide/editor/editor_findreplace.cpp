#include "ide/editor/editor_findreplace.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <string_view>

#include "core/base.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/controlhelpers.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_modifiedlines.h"
#include "ide/ide_events.h"

namespace {

using B = QsciScintillaBase;

constexpr int MarksTimerMs = 5000;
constexpr TColor MatchMarkColor = 0x800080;
const char* const MarksTimerName = "MarksChangedTimer";

int Flags(bool MatchCase, bool WholeWord) {
  return (MatchCase ? B::SCFIND_MATCHCASE : 0) | (WholeWord ? B::SCFIND_WHOLEWORD : 0);
}

// The editor component's own search: the next match in [From, To)
// (backwards: the last one that starts at or after To and ends at or before
// From); -1 when none. End gets its end.
long SearchTarget(TTavikEditor* E, const std::string& Text, int Flags, long From, long To, long& End) {
  E->SendScintilla(B::SCI_SETSEARCHFLAGS, (unsigned long)Flags);
  E->SendScintilla(B::SCI_SETTARGETSTART, (unsigned long)From);
  E->SendScintilla(B::SCI_SETTARGETEND, (unsigned long)To);
  const long at = E->SendScintilla(B::SCI_SEARCHINTARGET, (unsigned long)Text.size(), Text.c_str());
  if (at < 0) return -1;
  End = E->SendScintilla(B::SCI_GETTARGETEND);
  return at;
}

bool IsAscii(unsigned char C) { return C < 0x80; }
unsigned char FoldAscii(unsigned char C) { return C >= 'A' && C <= 'Z' ? C + ('a' - 'A') : C; }

// Whether a match of Text may start at Here (Left bytes before the range's
// end) without match case: Text's bytes, ASCII letters in either case. A
// character beyond ASCII among them may fold to one of Text's letters: that
// start is the component's search to decide (a continuation byte starts no
// character).
bool MayStartAt(const char* Here, size_t Left, const std::string& Text) {
  if (Text.size() > Left || (static_cast<unsigned char>(Here[0]) & 0xC0) == 0x80) return false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const auto c = static_cast<unsigned char>(Here[i]);
    if (!IsAscii(c)) return true;
    if (FoldAscii(c) != FoldAscii(static_cast<unsigned char>(Text[i]))) return false;
  }
  return true;
}

// The next match in [From, To) (backwards: the last one that starts at or
// after To and ends at or before From), as the component's search finds
// it; -1 when none. End gets its end. Forwards a byte scan finds where a
// match may start and the component's search decides there, over no more
// than a match can span (four bytes a character): that search walks the
// text a character at a time, which cost more than a Replace All's
// replacing.
long FindIn(TTavikEditor* E, const std::string& Text, int Flags, long From, long To, long& End) {
  if (Text.empty()) return -1;
  const bool matchCase = Flags & B::SCFIND_MATCHCASE;
  if (From > To || (!matchCase && !std::all_of(Text.begin(), Text.end(), [](char c) { return IsAscii(c); })))
    return SearchTarget(E, Text, Flags, From, To, End);
  const long span = long(Text.size()) * (matchCase ? 1 : 4);
  const auto* text = reinterpret_cast<const char*>(
      E->SendScintilla(B::SCI_GETRANGEPOINTER, (unsigned long)From, To - From));
  for (long at = From; at < To; ++at) {
    if (matchCase) {
      const size_t next = std::string_view(text + (at - From), size_t(To - at)).find(Text);
      if (next == std::string_view::npos) return -1;
      at += long(next);
    } else if (!MayStartAt(text + (at - From), size_t(To - at), Text)) {
      continue;
    }
    if (SearchTarget(E, Text, Flags, at, std::min(To, at + span), End) == at) return at;
  }
  return -1;
}

}  // namespace

int SearchReplace(TTavikEditor* E, const std::string& Find, const std::string& ReplaceWith,
                  const TSearchOptions& O, const std::function<EReplaceAction()>& Prompt) {
  const int flags = Flags(O.MatchCase, O.WholeWord);
  long scopeStart = 0, scopeEnd = E->SendScintilla(B::SCI_GETLENGTH);
  const bool inSelection = O.SelectedOnly && E->HasSelection();
  const bool caretAtEnd = E->SendScintilla(B::SCI_GETANCHOR) < E->SendScintilla(B::SCI_GETCURRENTPOS);
  if (inSelection) {
    scopeStart = E->SendScintilla(B::SCI_GETSELECTIONSTART);
    scopeEnd = E->SendScintilla(B::SCI_GETSELECTIONEND);
  }
  long pos;
  if (O.FindContinue && !O.EntireScope)
    pos = O.Backwards ? E->SendScintilla(B::SCI_GETSELECTIONSTART) : E->SendScintilla(B::SCI_GETSELECTIONEND);
  else
    pos = O.Backwards ? scopeEnd : scopeStart;
  pos = std::clamp(pos, scopeStart, scopeEnd);

  const bool replace = O.Replace || O.ReplaceAll;
  bool askEach = O.Prompt && replace && Prompt;
  int count = 0;
  // One match found, asked about and replaced or skipped; false when the
  // search is over.
  const auto step = [&] {
    long end = 0;
    const long at = FindIn(E, Find, flags, pos, O.Backwards ? scopeStart : scopeEnd, end);
    if (at < 0) return false;
    if (!replace) {
      E->SendScintilla(B::SCI_SETSEL, (unsigned long)at, end);
      count = 1;
      return false;
    }
    EReplaceAction action = EReplaceAction::Replace;
    const bool asked = askEach;
    if (asked) {
      E->SendScintilla(B::SCI_SETSEL, (unsigned long)at, end);
      action = Prompt();
    }
    if (action == EReplaceAction::Cancel) return false;
    if (action == EReplaceAction::ReplaceAll) askEach = false;
    if (action == EReplaceAction::Skip) {
      pos = O.Backwards ? at : end;
    } else {
      E->SendScintilla(B::SCI_SETTARGETSTART, (unsigned long)at);
      E->SendScintilla(B::SCI_SETTARGETEND, (unsigned long)end);
      const long length = E->SendScintilla(B::SCI_REPLACETARGET, (unsigned long)ReplaceWith.size(), ReplaceWith.c_str());
      scopeEnd += length - (end - at);
      pos = O.Backwards ? at : at + length;
      // A replacement asked about or made alone is selected; without a
      // question the caret and the selection stay where they were, moved
      // with the text.
      if (asked || !O.ReplaceAll) E->SendScintilla(B::SCI_SETSEL, (unsigned long)at, at + length);
      ++count;
    }
    return O.ReplaceAll;
  };
  bool more = true;
  while (more && askEach) more = step();
  // What is replaced without a question is announced once it is all done:
  // announced one by one, each change costs a count of the characters up
  // to it, and thousands of matches took minutes.
  if (more && O.ReplaceAll)
    E->WithChangesAnnouncedAfter([&] {
      while (step()) {
      }
    });
  else if (more)
    step();
  // The scope stays selected, so that another Replace All works in it again.
  if (inSelection && O.ReplaceAll)
    E->SendScintilla(B::SCI_SETSEL, (unsigned long)(caretAtEnd ? scopeStart : scopeEnd), caretAtEnd ? scopeEnd : scopeStart);
  return count;
}

int HighlightAll(TTavikEditor* E, bool WholeText, bool MatchCase, bool WholeWord, const std::string& Text) {
  const long length = E->SendScintilla(B::SCI_GETLENGTH);
  E->SendScintilla(B::SCI_SETINDICATORCURRENT, (unsigned long)TTavikEditor::FindIndicator);
  E->SendScintilla(B::SCI_INDICATORCLEARRANGE, 0UL, length);
  TTavikEditorModifiedLinesGutter* strip = E->ModifiedLinesGutter();
  strip->ClearMarks();
  long from = 0, to = length;
  if (E->HasSelection() && !WholeText) {
    from = E->SendScintilla(B::SCI_GETSELECTIONSTART);
    to = E->SendScintilla(B::SCI_GETSELECTIONEND);
  }
  int count = 0;
  const int flags = Flags(MatchCase, WholeWord);
  long end = 0;
  for (long at = FindIn(E, Text, flags, from, to, end); at >= 0; at = FindIn(E, Text, flags, end, to, end)) {
    E->SendScintilla(B::SCI_INDICATORFILLRANGE, (unsigned long)at, end - at);
    int line, column;
    E->OffsetToLineColumn(int(end), line, column);
    strip->AddMark(line, MatchMarkColor);
    ++count;
    if (end == at) break;  // an empty match cannot advance
  }
  StartMarksTimer(E);
  return count;
}

void ClearSearchHighlight(TTavikEditor* E) {
  E->SendScintilla(B::SCI_SETINDICATORCURRENT, (unsigned long)TTavikEditor::FindIndicator);
  E->SendScintilla(B::SCI_INDICATORCLEARRANGE, 0UL, E->SendScintilla(B::SCI_GETLENGTH));
  E->ModifiedLinesGutter()->HideMarks();
  if (QTimer* timer = E->findChild<QTimer*>(MarksTimerName, Qt::FindDirectChildrenOnly)) delete timer;
}

void StartMarksTimer(TTavikEditor* E) {
  E->ModifiedLinesGutter()->ShowMarks();
  if (QTimer* timer = E->findChild<QTimer*>(MarksTimerName, Qt::FindDirectChildrenOnly)) {
    timer->stop();
    timer->start();
    return;
  }
  auto* timer = new QTimer(E);
  timer->setObjectName(MarksTimerName);
  timer->setInterval(MarksTimerMs);
  // The timer goes with the highlight; deleting it from its own tick is
  // left to the event loop.
  QObject::connect(timer, &QTimer::timeout, E, [E, timer] {
    timer->setObjectName(QString());
    timer->stop();
    timer->deleteLater();
    ClearSearchHighlight(E);
  });
  timer->start();
}

// --- dialogs ------------------------------------------------------------------

TTavikFindDialog::TTavikFindDialog(QWidget* Parent, bool WithReplace) : QDialog(Parent) {
  setWindowTitle(WithReplace ? "Replace" : "Find");
  EnsureTavikComponentTheme();
  SetThemePalette(this);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Find:", this), 0, 0);
  FindText = new QLineEdit(this);
  grid->addWidget(FindText, 0, 1);
  int row = 1;
  if (WithReplace) {
    grid->addWidget(new QLabel("Replace with:", this), row, 0);
    ReplaceText = new QLineEdit(this);
    grid->addWidget(ReplaceText, row++, 1);
  }
  MatchCase = new QCheckBox("Match case", this);
  WholeWord = new QCheckBox("Whole words only", this);
  EntireScope = new QCheckBox("Entire scope", this);
  grid->addWidget(MatchCase, row++, 1);
  grid->addWidget(WholeWord, row++, 1);
  grid->addWidget(EntireScope, row++, 1);
  if (WithReplace) {
    PromptOnReplace = new QCheckBox("Prompt on replace", this);
    grid->addWidget(PromptOnReplace, row++, 1);
  }
  auto* buttons = new QVBoxLayout();
  grid->addLayout(buttons, 0, 2, row, 1);
  if (WithReplace) {
    ReplaceButton = new QPushButton("Replace", this);
    ReplaceAllButton = new QPushButton("Replace all", this);
    buttons->addWidget(ReplaceButton);
    buttons->addWidget(ReplaceAllButton);
    connect(ReplaceButton, &QPushButton::clicked, this, [this] {
      if (OnReplace) OnReplace(false);
    });
    connect(ReplaceAllButton, &QPushButton::clicked, this, [this] {
      if (OnReplace) OnReplace(true);
    });
  } else {
    FindButton = new QPushButton("Find", this);
    buttons->addWidget(FindButton);
    connect(FindButton, &QPushButton::clicked, this, [this] {
      if (OnFind) OnFind();
    });
  }
  buttons->addStretch();
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addWidget(cancel);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TTavikEditorFind::TTavikEditorFind() = default;
TTavikEditorFind::~TTavikEditorFind() { delete FDialog; }

TTavikFindDialog* TTavikEditorFind::Dialog() {
  if (FDialog == nullptr) {
    FDialog = new TTavikFindDialog(nullptr, false);
    FDialog->OnFind = [this] { DialogFind(); };
  }
  return FDialog;
}

void TTavikEditorFind::Find(TTavikEditor* E, const std::string& Text, bool MatchCase, bool WholeWord) {
  Editor = E;
  ClearSearchHighlight(E);
  FText = Text;
  FMatchCase = MatchCase;
  FWholeWord = WholeWord;
  if (FDialog != nullptr) {
    FDialog->FindText->setText(QString::fromStdString(Text));
    FDialog->MatchCase->setChecked(MatchCase);
    FDialog->WholeWord->setChecked(WholeWord);
  }
  MatchCount = HighlightAll(E, true, MatchCase, WholeWord, Text);
  TSearchOptions options;
  options.MatchCase = MatchCase;
  options.WholeWord = WholeWord;
  options.EntireScope = true;
  SearchReplace(E, Text, {}, options);
  NotifyIDE(ETavikIDEEvent::TAB_SEARCH, this);
}

void TTavikEditorFind::Step(TTavikEditor* E, bool Backwards) {
  Editor = E;
  if (FDialog != nullptr) {
    FText = FDialog->FindText->text().toStdString();
    FMatchCase = FDialog->MatchCase->isChecked();
    FWholeWord = FDialog->WholeWord->isChecked();
  }
  TSearchOptions options;
  options.MatchCase = FMatchCase;
  options.WholeWord = FWholeWord;
  options.Backwards = Backwards;
  options.FindContinue = true;
  if (SearchReplace(E, FText, {}, options) == 0) {
    // Around the end: from the other end of the text.
    options.FindContinue = false;
    SearchReplace(E, FText, {}, options);
  }
  StartMarksTimer(E);
}

void TTavikEditorFind::FindNext(TTavikEditor* E) { Step(E, false); }
void TTavikEditorFind::FindPrevious(TTavikEditor* E) { Step(E, true); }

void TTavikEditorFind::DialogFind() {
  if (Editor == nullptr) return;
  TTavikFindDialog* d = Dialog();
  FText = d->FindText->text().toStdString();
  FMatchCase = d->MatchCase->isChecked();
  FWholeWord = d->WholeWord->isChecked();
  MatchCount = HighlightAll(Editor, false, FMatchCase, FWholeWord, FText);
  TSearchOptions options;
  options.MatchCase = FMatchCase;
  options.WholeWord = FWholeWord;
  int found;
  if (d->EntireScope->isChecked()) {
    options.FindContinue = true;
    found = SearchReplace(Editor, FText, {}, options);
    if (found == 0) {
      options.FindContinue = false;
      found = SearchReplace(Editor, FText, {}, options);
    }
  } else {
    options.SelectedOnly = true;
    found = SearchReplace(Editor, FText, {}, options);
  }
  if (found == 0 && Tell) Tell("Not found", Format("Search \"%s\" not found!", FText));
  d->close();
  if (Editor->isEnabled() && Editor->isVisible()) Editor->setFocus();
}

void TTavikEditorFind::Execute(TTavikEditor* E) {
  Editor = E;
  TTavikFindDialog* d = Dialog();
  if (d->isMinimized()) d->showNormal();
  d->show();
  d->raise();
}

TTavikEditorReplace::TTavikEditorReplace() {
  Ask = [](const std::string& Title, const std::string& Message) {
    return TavikDialog(ETavikDialogIcon::INFO,
                       DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::NO) |
                           DialogButton(ETavikDialogButton::CANCEL) | DialogButton(ETavikDialogButton::YES_TO_ALL),
                       Title, Message);
  };
}

TTavikEditorReplace::~TTavikEditorReplace() { delete FDialog; }

TTavikFindDialog* TTavikEditorReplace::Dialog() {
  if (FDialog == nullptr) {
    FDialog = new TTavikFindDialog(nullptr, true);
    FDialog->PromptOnReplace->setChecked(true);
    FDialog->OnReplace = [this](bool All) { DialogReplace(All); };
  }
  return FDialog;
}

void TTavikEditorReplace::Execute(TTavikEditor* E) {
  Editor = E;
  TTavikFindDialog* d = Dialog();
  const std::string word = E->WordAtCaret();
  if (!word.empty()) d->FindText->setText(QString::fromStdString(word));
  // With a selection the scope is the selection, and the choice is shown.
  const bool selected = E->HasSelection();
  d->EntireScope->setChecked(!selected);
  d->EntireScope->setVisible(selected);
  d->exec();
}

void TTavikEditorReplace::DialogReplace(bool All) {
  if (Editor == nullptr) return;
  TTavikFindDialog* d = Dialog();
  const std::string find = d->FindText->text().toStdString(), with = d->ReplaceText->text().toStdString();
  TSearchOptions options;
  options.Replace = true;
  options.ReplaceAll = All;
  options.MatchCase = d->MatchCase->isChecked();
  options.WholeWord = d->WholeWord->isChecked();
  options.Prompt = d->PromptOnReplace->isChecked();
  if (d->EntireScope->isChecked()) options.EntireScope = true;
  else options.SelectedOnly = true;
  const std::string question = Format("Replace \"%s\" with \"%s\"?", find, with);
  auto prompt = [&] {
    switch (Ask ? Ask("Replace", question) : ETavikDialogButton::YES) {
      case ETavikDialogButton::YES: return EReplaceAction::Replace;
      case ETavikDialogButton::NO: return EReplaceAction::Skip;
      case ETavikDialogButton::YES_TO_ALL: return EReplaceAction::ReplaceAll;
      case ETavikDialogButton::CANCEL: return EReplaceAction::Cancel;
      default: return EReplaceAction::Replace;
    }
  };
  Editor->SendScintilla(B::SCI_BEGINUNDOACTION);
  try {
    SearchReplace(Editor, find, with, options, prompt);
  } catch (...) {
    Editor->SendScintilla(B::SCI_ENDUNDOACTION);
    throw;
  }
  Editor->SendScintilla(B::SCI_ENDUNDOACTION);
  d->close();
  if (Editor->isEnabled() && Editor->isVisible()) Editor->setFocus();
}
