// Find in files: every text file of a folder (and optionally its
// sub-folders) is searched on a worker for a piece of text; each match is
// listed under its file and leads to its line in a script tab.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/editor/memo.h"

class QLabel;
class TTavikButton;
class TTavikButtonPanel;
class TTavikCheckButtonGroup;
class TTavikLabeledEdit;

struct TFindInFilesOptions {
  std::string SearchText, Location;
  bool SubDirs = false, CaseSensitive = false, WholeWords = false;
};

struct TFileMatches {
  std::string FileName;
  struct TMatch {
    int Line;
    std::string Text;
  };
  std::vector<TMatch> Matches;  // one per match, so a line can come twice
};

// The matches of one file; none for a file that is not text or unreadable.
TFileMatches SearchFileForText(const std::string& FileName, const TFindInFilesOptions& Options);
// "  Line 12   -> text", the text trimmed of blanks and control characters.
std::string MatchLineText(int Line, const std::string& Text);
std::string MatchesLabelText(int MatchCount, int FileCount);

// The results: file lines in their own colour, match lines as links that
// a plain left click follows.
class TResultsMemo : public TTavikMemo {
public:
  struct TLineInfo {
    bool IsFile = false, IsMatch = false;
    std::string FileName;
    int Line = 0;
  };
  explicit TResultsMemo(QWidget* Parent = nullptr);
  void AddFile(const std::string& FileName);
  void AddMatch(const std::string& FileName, int Line, const std::string& Text);
  void AddEmptyLine();
  void ClearResults();
  // Null for a negative index, one beyond the last line or a line without one.
  const TLineInfo* LineInfo(int Index) const;
  // The 0-based line whose link lies under the view's point, -1 off a link.
  int LinkAt(const QPoint& ViewPos) const;
  // The line whose link is drawn as hovered, -1 for none.
  int HoveredLink() const { return FHoverLine; }
  // Opens the match's file in a tab (or the tab that has it) at its line.
  void FollowLink(int Index);

protected:
  void mouseMoveEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

private:
  void AddLine(const std::string& Text, std::optional<TLineInfo> Info);
  void SetHover(int Line);
  std::vector<std::optional<TLineInfo>> FInfos;
  int FHoverLine = -1;
};

class TTavikFindInFilesForm : public QWidget {
public:
  explicit TTavikFindInFilesForm(QWidget* Parent = nullptr);
  ~TTavikFindInFilesForm() override;

  // Copies the options from the controls and starts the worker.
  void Find();
  bool Searching() const { return FSearching; }
  void OpenAllFiles();

  TTavikLabeledEdit *SearchEdit, *LocationEdit;
  TTavikButton* LocationButton;
  TTavikCheckButtonGroup* OptionsGroup;
  TTavikButton* FindButton;
  QLabel *MatchesLabel, *OpenAllLabel;
  TResultsMemo* Results;
  TTavikButtonPanel* ButtonPanel;
  int MatchCount = 0, FileCount = 0;

protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Finished();
  bool FSearching = false;
  // Cleared when the window goes, so the worker's queued results find no one.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
