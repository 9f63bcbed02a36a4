// Find and replace in the script editor: the incremental search of the
// tabs window's find panel, stepping to the next and previous match with
// wrap-around, a find dialog and a replace dialog. Every search highlights
// all matches in the text and in the changed-lines strip for a while.
// Plain text only (no regular expressions).
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "ide/controls/dialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TTavikEditor;

struct TSearchOptions {
  bool MatchCase = false;
  bool WholeWord = false;
  bool Backwards = false;
  bool EntireScope = false;   // from the start (the end when backwards) of the scope
  bool SelectedOnly = false;  // the scope is the selection
  bool Replace = false;
  bool ReplaceAll = false;
  bool Prompt = false;
  bool FindContinue = false;  // from the caret
};

// What to do with one match while replacing with a prompt.
enum class EReplaceAction { Replace, Skip, ReplaceAll, Cancel };

// Finds (and replaces) in the editor. The found match, a replacement made
// alone and one asked about are selected; ReplaceAll otherwise leaves the
// caret where it was, and a selection that was the scope stays over it.
// All of it is one pass over the scope. Returns the number of matches found
// (replaced ones with Replace). Prompt is asked per match when the options
// say so.
int SearchReplace(TTavikEditor* Editor, const std::string& Find, const std::string& ReplaceWith,
                  const TSearchOptions& Options, const std::function<EReplaceAction()>& Prompt = nullptr);

// Every match (whole text, or the selection when there is one and WholeText
// is false) gets the find-matches highlight and a mark in the strip; the
// marks go 5 seconds after the last search step. Returns the count.
int HighlightAll(TTavikEditor* Editor, bool WholeText, bool MatchCase, bool WholeWord, const std::string& Text);
void ClearSearchHighlight(TTavikEditor* Editor);
void StartMarksTimer(TTavikEditor* Editor);

class TTavikFindDialog : public QDialog {
public:
  explicit TTavikFindDialog(QWidget* Parent, bool WithReplace);
  QLineEdit* FindText;
  QLineEdit* ReplaceText = nullptr;
  QCheckBox *MatchCase, *WholeWord, *EntireScope, *PromptOnReplace = nullptr;
  QPushButton *FindButton = nullptr, *ReplaceButton = nullptr, *ReplaceAllButton = nullptr;
  std::function<void(bool All)> OnReplace;
  std::function<void()> OnFind;
};

class TTavikEditorFind {
public:
  TTavikEditorFind();
  ~TTavikEditorFind();

  // Incremental search: highlights every match of the whole text, selects
  // the first, announces the count (TAB_SEARCH, this as sender).
  void Find(TTavikEditor* Editor, const std::string& Text, bool MatchCase, bool WholeWord);
  void FindNext(TTavikEditor* Editor);
  void FindPrevious(TTavikEditor* Editor);
  // The dialog's own find button.
  void DialogFind();
  void Execute(TTavikEditor* Editor);

  TTavikFindDialog* Dialog();
  TTavikEditor* Editor = nullptr;
  int MatchCount = 0;
  // Shows "Not found"; replaceable (tests).
  std::function<void(const std::string& Title, const std::string& Message)> Tell =
      [](const std::string& Title, const std::string& Message) { TavikMessageDlg(Title, Message); };

private:
  void Step(TTavikEditor* Editor, bool Backwards);
  TTavikFindDialog* FDialog = nullptr;
  std::string FText;
  bool FMatchCase = false, FWholeWord = false;
};

class TTavikEditorReplace {
public:
  TTavikEditorReplace();
  ~TTavikEditorReplace();

  // Shows the replace dialog for the editor (modal); with a selection the
  // scope is the selection.
  void Execute(TTavikEditor* Editor);
  // The dialog's replace or replace-all button.
  void DialogReplace(bool All);

  TTavikFindDialog* Dialog();
  TTavikEditor* Editor = nullptr;
  // The per-match question: "Replace" / "Replace \"%s\" with \"%s\"?" with
  // Yes, No, Cancel and Yes to all; replaceable (tests).
  std::function<ETavikDialogButton(const std::string& Title, const std::string& Message)> Ask;

private:
  TTavikFindDialog* FDialog = nullptr;
};
