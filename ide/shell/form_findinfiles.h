// Find in files: every text file of a folder (and optionally its
// sub-folders) is searched on a worker for a piece of text; each match is
// listed under its file and leads to its line in a script tab.
#pragma once

#include <QWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ide/editor/memo.h"
#include "ide/shell/findinfiles_search.h"

class QLabel;
class QTimer;
class TTavikButton;
class TTavikButtonPanel;
class TTavikCheckButtonGroup;
class TTavikLabeledEdit;

// A search keeps at most this many matches and then stops, saying so at the
// end of the list: far more than anyone reads through, yet with a match
// line of at most a few hundred bytes some 90 MiB in the view, listed in
// about a second; a common word in a folder with a big log or minified
// file would otherwise list millions and take the IDE's memory with them.
constexpr size_t FindInFilesMatchLimit = 100000;

// "  Line 12   -> text", the text trimmed of blanks and control characters.
std::string MatchLineText(int Line, const std::string& Text);
// How a search ended: it searched every file, kept its limit of matches,
// or was stopped (the window closed).
enum class ESearchEnd { WHOLE, LIMIT, STOPPED };
std::string MatchesLabelText(int MatchCount, int FileCount, ESearchEnd End = ESearchEnd::WHOLE);
// The last line of a search that ended at its limit in FileName, with
// FilesLeft files of the listing after it; Listed: some of the file's
// matches are in the list.
std::string SearchStoppedText(size_t MatchCount, const std::string& FileName, bool Listed, size_t FilesLeft);

// The results: file lines in their own colour, match lines as links that
// a plain left click follows.
class TResultsMemo : public TTavikMemo {
public:
  struct TLineInfo {
    bool IsFile = false, IsMatch = false;
    std::string FileName;
    int Line = 0;
  };
  // A line of the view as the search makes it: its text and what it stands for.
  struct TLine {
    std::string Text;
    std::optional<TLineInfo> Info;
  };
  // A file's lines: its name, a line per match, an empty line.
  static std::vector<TLine> LinesOf(const TFileMatches& Found);

  explicit TResultsMemo(QWidget* Parent = nullptr);
  // Appends the lines with one change of the text.
  void AddLines(std::span<const TLine> Lines);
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
  void SetHover(int Line);
  std::vector<std::optional<TLineInfo>> FInfos;
  int FHoverLine = -1;
};

struct TFindInFilesSearch;

// The results come in as the worker finds them and go into the view a batch
// at a time, the window answering between batches. Closing the window ends
// the search.
class TTavikFindInFilesForm : public QWidget {
public:
  explicit TTavikFindInFilesForm(QWidget* Parent = nullptr);
  ~TTavikFindInFilesForm() override;

  // Copies the options from the controls and starts the worker.
  void Find();
  bool Searching() const { return FSearching; }
  // Ends the running search: no more of its results arrive.
  void StopSearch();
  void OpenAllFiles();

  // What the worker does with each file; replaceable (tests).
  std::function<TFileMatches(const std::string& FileName, const TFindInFilesOptions& Options, size_t Limit,
                             const std::atomic<bool>* Stop)>
      SearchFile = SearchFileForText;
  // The matches a search keeps before it stops; smaller in tests.
  size_t MatchLimit = FindInFilesMatchLimit;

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
  // Main thread: the worker's lines so far join the ones waiting for the view.
  void Take(const std::shared_ptr<TFindInFilesSearch>& Search);
  // One batch of the waiting lines into the view; the next after the window
  // has answered what came meanwhile.
  void AddBatch();
  void Finished(ESearchEnd End);
  bool FSearching = false;
  std::shared_ptr<TFindInFilesSearch> FSearch;
  std::deque<TResultsMemo::TLine> FWaiting;
  bool FWorkerDone = false;
  bool FLimitReached = false;  // the line saying the search stopped at its limit is in the view
  size_t FListedBytes = 0;      // of the search's lines so far
  QTimer* FBatchTimer;
  // Cleared when the window goes, so the worker's queued results find no one.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
