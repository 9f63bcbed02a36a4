/*
 * Searches a folder's files for a piece of text on a worker thread and lists the matches in a
 * read-only view whose match lines act as links. Find copies the options from the controls and
 * starts the worker, which puts finished lines into a shared search record under its lock and
 * queues a take to the main thread. Take moves those lines into a waiting queue, and AddBatch
 * feeds the queue to the view in pieces, driven by a zero-interval timer so that input is handled
 * in between. Finished returns the window to idle and drops the search record, after which a late
 * take no longer matches and is ignored. Widgets are touched on the main thread only.
 */
#include "ide/shell/form_findinfiles.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <mutex>
#include <string_view>

#include "core/base.h"
#include "core/env.h"
#include "core/fs.h"
#include "core/settings.h"
#include "core/threading.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_buttonpanel.h"
#include "ide/controls/component_divider.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/controlhelpers.h"
#include "ide/controls/dialog.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"
#include "ide/widgets/gui_application.h"

namespace {

constexpr TColor FileLineColour = 0x0050D8FB, LinkColour = 0x00CC6600;
// Scintilla leaves indicators from 8 upwards to the application. The two uses need separate
// numbers, because SetHover clears its indicator over the whole text and must not wipe the file
// lines' colour with it.
constexpr int FILE_INDICATOR = 8, LINK_INDICATOR = 9;
// A batch of results the view takes in one go: a few milliseconds of work.
constexpr size_t BatchLines = 4000, BatchBytes = 512 << 10;

// The inverse of the scaling applied to the stored size in the constructor. At 120 pixels per inch
// a width of 750 is stored as 600, so the window keeps its apparent size on another screen.
int64_t ScaleScreenTo96(int Length) { return std::lround(double(Length) * 96 / gui::ScreenPixelsPerInch()); }

// From the first character above code 32 to the last one: a match line's
// text, and the part of its result line that is the link.
std::pair<int, int> TrimmedBounds(const std::string& Text) {
  // Bounds are byte offsets with the last one exclusive: "  ab " gives {2, 4}. Text of blanks
  // alone gives {size, size}, an empty range. The casts to unsigned char matter where char is
  // signed: bytes of UTF-8 sequences would be negative there and be trimmed as blanks.
  int first = 0, last = int(Text.size());
  while (first < last && static_cast<unsigned char>(Text[first]) <= 32) first++;
  while (last > first && static_cast<unsigned char>(Text[last - 1]) <= 32) last--;
  return {first, last};
}

std::string Trimmed(const std::string& Text) {
  // For blank text first equals the size, which substr accepts, returning an empty string.
  const auto [first, last] = TrimmedBounds(Text);
  return Text.substr(size_t(first), size_t(last - first));
}

}  // namespace

// What a search's worker hands over: the lines it has found that the window
// has not taken yet. Shared, so that the worker may outlive the window and
// a stopped search.
struct TFindInFilesSearch {
  // Read by the worker between files and, through a pointer, during a file's search, both without
  // the lock; hence atomic.
  std::atomic<bool> Stopped{false};
  // Guards Lines, Done and Posted, which must change together: a take that sees Done has also
  // received the last lines.
  std::mutex Lock;
  std::vector<TResultsMemo::TLine> Lines;
  bool Done = false;
  bool Posted = false;  // a take is on its way to the main thread
};

// The two leading blanks indent a match below its file and are not part of the link, since LinkAt
// trims them off. The number is padded to four places, so a longer one shifts the arrow to the
// right.
std::string MatchLineText(int Line, const std::string& Text) { return Format("  Line %-4d -> %s", Line, Trimmed(Text)); }

std::string MatchesLabelText(int MatchCount, int FileCount, ESearchEnd End) {
  const char* how = End == ESearchEnd::LIMIT     ? " (stopped at the limit)"
                    : End == ESearchEnd::STOPPED ? " (search stopped)"
                                                 : "";
  // Without matches the file count is left out, but the reason for an early end is still told, as
  // in "Matches: 0 (search stopped)".
  if (MatchCount == 0) return std::string("Matches: 0") + how;
  return Format("Matches: %d in %d files%s", MatchCount, FileCount, how);
}

// With 100 matches, file a.txt, Listed set and one file left this reads "Search stopped after 100
// matches; the rest of a.txt and 1 other file were not searched". With no file left the verb is
// singular, as only the one file is named.
std::string SearchStoppedText(size_t MatchCount, const std::string& FileName, bool Listed, size_t FilesLeft) {
  const std::string file = (Listed ? "the rest of " : "") + FileName;
  if (FilesLeft == 0) return Format("Search stopped after %d matches; %s was not searched", MatchCount, file);
  return Format("Search stopped after %d matches; %s and %d other %s were not searched", MatchCount, file, FilesLeft,
                FilesLeft == 1 ? "file" : "files");
}

TResultsMemo::TResultsMemo(QWidget* Parent) : TTavikMemo(Parent, false) {
  setUtf8(true);
  setReadOnly(true);
  // The text is only ever appended or cleared by the program, so an undo history would merely hold
  // the results a second time.
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  setWrapMode(WrapNone);
  // Both colours change only the text's colour: the lines keep the view's background.
  SendScintilla(SCI_INDICSETSTYLE, FILE_INDICATOR, INDIC_TEXTFORE);
  SendScintilla(SCI_INDICSETFORE, FILE_INDICATOR, ToQColor(FileLineColour));
  SendScintilla(SCI_INDICSETSTYLE, LINK_INDICATOR, INDIC_TEXTFORE);
  SendScintilla(SCI_INDICSETFORE, LINK_INDICATOR, ToQColor(LinkColour));
  // Without tracking, Qt sends move events only while a button is down, and links would not light
  // up under a passing pointer.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::ArrowCursor);
}

// Runs on the worker, so it must stay free of any use of the view. Three matches make five lines:
// the file, the matches and the empty separator.
std::vector<TResultsMemo::TLine> TResultsMemo::LinesOf(const TFileMatches& Found) {
  std::vector<TLine> lines;
  lines.reserve(Found.Matches.size() + 2);
  lines.push_back({Found.FileName, TLineInfo{true, false, Found.FileName, 0}});
  for (const TFileMatches::TMatch& m : Found.Matches)
    lines.push_back({MatchLineText(m.Line, m.Text), TLineInfo{false, true, Found.FileName, m.Line}});
  // The separator has neither text nor info. AddBatch tells the notice of a stopped search from it
  // by the text alone, so this line must stay empty.
  lines.push_back({"", std::nullopt});
  return lines;
}

void TResultsMemo::AddLines(std::span<const TLine> Lines) {
  if (Lines.empty()) return;
  // Taken before the append: the start of each file line is this length plus what has been
  // gathered in text before it. In a view of 100 bytes, the first new line starts at 101, after
  // its line break.
  const long length = SendScintilla(SCI_GETLENGTH);
  std::string text;
  std::vector<std::pair<long, long>> fileLines;  // start, length
  for (const TLine& line : Lines) {
    // The first line of an empty view replaces its one empty line.
    if (!FInfos.empty()) text += '\n';
    if (line.Info && line.Info->IsFile) fileLines.emplace_back(length + long(text.size()), long(line.Text.size()));
    text += line.Text;
    // One entry per line of the view, empty ones included, so that a line number of the view
    // indexes FInfos directly.
    FInfos.push_back(line.Info);
  }
  // Scintilla ignores changes to a read-only document, even those made by the program, so the lock
  // is lifted just for the append.
  setReadOnly(false);
  WithChangesAnnouncedAfter([&] { SendScintilla(SCI_APPENDTEXT, text.size(), text.c_str()); });
  setReadOnly(true);
  // The colour can be laid only over text that exists, so this follows the append. The fill calls
  // work on whichever indicator is current, and SetHover may have chosen the other one.
  SendScintilla(SCI_SETINDICATORCURRENT, FILE_INDICATOR);
  for (const auto& [start, size] : fileLines) SendScintilla(SCI_INDICATORFILLRANGE, start, size);
}

void TResultsMemo::ClearResults() {
  // Resets the remembered line while the old text is still there. Otherwise a link of the next
  // search at the same line number would be taken for already lit.
  SetHover(-1);
  setReadOnly(false);
  SendScintilla(SCI_CLEARALL);
  setReadOnly(true);
  // An empty list also makes the next AddLines leave out the leading line break.
  FInfos.clear();
}

// The pointer leads into FInfos and holds only until lines are added or cleared.
const TResultsMemo::TLineInfo* TResultsMemo::LineInfo(int Index) const {
  if (Index < 0 || size_t(Index) >= FInfos.size() || !FInfos[Index]) return nullptr;
  return &*FInfos[Index];
}

int TResultsMemo::LinkAt(const QPoint& ViewPos) const {
  // The CLOSE variant answers -1 for a point away from any character, so the blank area beyond a
  // line's end is no link.
  const long position = SendScintilla(SCI_POSITIONFROMPOINTCLOSE, ViewPos.x(), ViewPos.y());
  if (position < 0) return -1;
  const int line = int(SendScintilla(SCI_LINEFROMPOSITION, position));
  const TLineInfo* info = LineInfo(line);
  if (info == nullptr || !info->IsMatch) return -1;
  const auto [first, last] = TrimmedBounds(LineText(line + 1));
  const long column = position - SendScintilla(SCI_POSITIONFROMLINE, line);
  return column >= first && column < last ? line : -1;
}

void TResultsMemo::SetHover(int Line) {
  // Called for every mouse move, so nothing is redrawn while the pointer stays on one link.
  if (Line == FHoverLine) return;
  SendScintilla(SCI_SETINDICATORCURRENT, LINK_INDICATOR);
  SendScintilla(SCI_INDICATORCLEARRANGE, 0, SendScintilla(SCI_GETLENGTH));
  FHoverLine = Line;
  if (Line < 0) {
    viewport()->setCursor(Qt::ArrowCursor);
    return;
  }
  const auto [first, last] = TrimmedBounds(LineText(Line + 1));
  SendScintilla(SCI_INDICATORFILLRANGE, SendScintilla(SCI_POSITIONFROMLINE, Line) + first, last - first);
  viewport()->setCursor(Qt::PointingHandCursor);
}

void TResultsMemo::FollowLink(int Index) {
  const TLineInfo* info = LineInfo(Index);
  // An Index of -1, as LinkAt gives off a link, ends here too, since LineInfo answers null for it.
  if (info == nullptr || !info->IsMatch || TavikScriptTabsForm == nullptr) return;
  if (TavikScriptTabsForm->Open(info->FileName, true))
    if (TTavikScriptTab* tab = TavikScriptTabsForm->GetCurrentTab()) tab->GotoLine(info->Line);
}

void TResultsMemo::mouseMoveEvent(QMouseEvent* Event) {
  TTavikMemo::mouseMoveEvent(Event);
  SetHover(LinkAt(viewport()->mapFrom(this, Event->position().toPoint())));
}

void TResultsMemo::leaveEvent(QEvent* Event) {
  // No move event follows once the pointer has left, so the last link would stay lit.
  SetHover(-1);
  TTavikMemo::leaveEvent(Event);
}

void TResultsMemo::mouseReleaseEvent(QMouseEvent* Event) {
  TTavikMemo::mouseReleaseEvent(Event);
  // A drag that selected text also ends with a release. It must leave the selection alone and not
  // open a tab, hence the test after the base class has handled the event.
  if (Event->button() != Qt::LeftButton || hasSelectedText()) return;
  FollowLink(LinkAt(viewport()->mapFrom(this, Event->position().toPoint())));
}

TTavikFindInFilesForm::TTavikFindInFilesForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("TavikFindInFilesForm");
  setWindowTitle("Find in Files");
  EnsureTavikComponentTheme();
  SetThemeColors(this, TavikComponentTheme->ColorFrame);
  TTavikSettings& settings = TavikSettings();

  SearchEdit = new TTavikLabeledEdit(this);
  SearchEdit->SetCaption("Search:");
  SearchEdit->SetLabelMeasureText("Location:");
  LocationEdit = new TTavikLabeledEdit(this);
  LocationEdit->SetCaption("Location:");
  LocationEdit->SetLabelMeasureText("Location:");
  LocationButton = new TTavikButton(this);
  LocationButton->SetButtonGlyph(4);
  LocationEdit->SetRightControl(LocationButton);
  LocationButton->OnClick = [this](TTavikButton*) {
    const std::string start = LocationEdit->Edit->Text().empty() ? TavikEnv::TavikPath : LocationEdit->Edit->Text();
    const QString folder = QFileDialog::getExistingDirectory(this, "Select location", QString::fromStdString(start));
    // A cancelled dialog returns an empty string and leaves the location as it was.
    if (!folder.isEmpty()) LocationEdit->Edit->SetText(folder.toStdString());
  };
  OptionsGroup = new TTavikCheckButtonGroup(this);
  // The order gives the indexes 0, 1 and 2 by which the settings are loaded and saved and by which
  // Find reads the options.
  for (const char* caption : {"Search Subdirectories", "Case Sensitive", "Whole Words Only"})
    OptionsGroup->AddButton(caption);
  FindButton = new TTavikButton(this);
  FindButton->SetCaption("Find");
  FindButton->SetXPadding(20);
  FindButton->OnClick = [this](TTavikButton*) { Find(); };
  MatchesLabel = new QLabel("Matches:", this);
  OpenAllLabel = new QLabel(this);
  // QLabel has no signal for a click on plain text, so eventFilter watches the label for clicks
  // and hovering.
  OpenAllLabel->installEventFilter(this);
  OpenAllLabel->setCursor(Qt::PointingHandCursor);
  Results = new TResultsMemo(this);
  ButtonPanel = new TTavikButtonPanel(this);
  ButtonPanel->ButtonCancel->hide();
  ButtonPanel->ButtonOk->SetCaption("Close");
  // This window, not the one it is docked into: closing the main window
  // would end the IDE.
  ButtonPanel->CloseOnOk = false;
  ButtonPanel->ButtonOk->OnClick = [this](TTavikButton*) { close(); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(SearchEdit);
  layout->addWidget(LocationEdit);
  layout->addWidget(OptionsGroup);
  layout->addWidget(FindButton, 0, Qt::AlignLeft);
  layout->addSpacing(10);
  layout->addWidget(new TTavikDivider(this));
  layout->addSpacing(10);
  auto* labels = new QHBoxLayout();
  labels->addWidget(MatchesLabel);
  labels->addSpacing(5);
  labels->addWidget(OpenAllLabel);
  labels->addStretch();
  layout->addLayout(labels);
  layout->addWidget(Results, 1);
  layout->addWidget(ButtonPanel);

  // The stored size is at 96 pixels per inch.
  resize(gui::Scale96ToScreen(int32_t(settings.General.FindInFilesWidth->AsInteger())),
         gui::Scale96ToScreen(int32_t(settings.General.FindInFilesHeight->AsInteger())));
  SearchEdit->Edit->SetText(settings.General.FindInFilesSearch->AsString());
  LocationEdit->Edit->SetText(settings.General.FindInFilesLocation->AsString());
  OptionsGroup->SetChecked(0, settings.General.FindInFilesSubDirs->AsBoolean());
  OptionsGroup->SetChecked(1, settings.General.FindInFilesCaseSens->AsBoolean());
  OptionsGroup->SetChecked(2, settings.General.FindInFilesWholeWords->AsBoolean());
  AnswerDialogKeys(this, [this] { Find(); });
  FBatchTimer = new QTimer(this);
  FBatchTimer->setSingleShot(true);
  // An interval of zero fires once the event loop has dealt with the events already waiting, which
  // keeps the window responsive between batches.
  FBatchTimer->setInterval(0);
  connect(FBatchTimer, &QTimer::timeout, this, [this] { AddBatch(); });
}

TTavikFindInFilesForm::~TTavikFindInFilesForm() {
  *FAlive = false;
  // The worker holds its own references to the search and to FAlive, so it may run on for a while
  // after the window is gone.
  if (FSearch) FSearch->Stopped = true;
}

void TTavikFindInFilesForm::closeEvent(QCloseEvent* Event) {
  // Comes first, so that the worker stops and the window is idle again before the settings are
  // stored.
  StopSearch();
  TTavikSettings& settings = TavikSettings();
  settings.General.FindInFilesWidth->SetValue(ScaleScreenTo96(width()));
  settings.General.FindInFilesHeight->SetValue(ScaleScreenTo96(height()));
  settings.General.FindInFilesSearch->SetValue(SearchEdit->Edit->Text());
  settings.General.FindInFilesLocation->SetValue(LocationEdit->Edit->Text());
  settings.General.FindInFilesSubDirs->SetValue(OptionsGroup->GetChecked(0));
  settings.General.FindInFilesCaseSens->SetValue(OptionsGroup->GetChecked(1));
  settings.General.FindInFilesWholeWords->SetValue(OptionsGroup->GetChecked(2));
  QWidget::closeEvent(Event);
}

bool TTavikFindInFilesForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == OpenAllLabel) {
    QFont font = OpenAllLabel->font();
    if (Event->type() == QEvent::Enter || Event->type() == QEvent::Leave) {
      font.setUnderline(Event->type() == QEvent::Enter);
      OpenAllLabel->setFont(font);
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      OpenAllFiles();
    }
  }
  // The label still handles its events itself; the filter only watches.
  return false;
}

void TTavikFindInFilesForm::OpenAllFiles() {
  if (TavikScriptTabsForm == nullptr) return;
  for (int i = 0; i < Results->LineCount(); i++)
    if (const TResultsMemo::TLineInfo* info = Results->LineInfo(i); info != nullptr && info->IsFile)
      TavikScriptTabsForm->Open(info->FileName, true);
}

void TTavikFindInFilesForm::Find() {
  if (FSearching) return;
  // Copied here because the worker must not read the controls, which belong to the main thread.
  const TFindInFilesOptions options{SearchEdit->Edit->Text(), LocationEdit->Edit->Text(), OptionsGroup->GetChecked(0),
                                    OptionsGroup->GetChecked(1), OptionsGroup->GetChecked(2)};
  FSearching = true;
  MatchCount = FileCount = 0;
  MatchesLabel->setText("Searching...");
  OpenAllLabel->clear();
  FindButton->setEnabled(false);
  Results->ClearResults();
  FWaiting.clear();
  FWorkerDone = FLimitReached = false;
  FListedBytes = 0;
  // A fresh record for each run: its address is what Take uses to tell this search's lines from
  // those of an earlier one.
  FSearch = std::make_shared<TFindInFilesSearch>();
  // The worker hands its lines over as it finds them, with one take at a
  // time queued to the main thread; the guard drops a take once the window
  // is gone.
  RunInThread(
      [this, options, search = FSearch, searchFile = SearchFile, limit = MatchLimit, alive = FAlive] {
        // Runs on the worker. While a take is queued further lines just join the record, so a busy
        // main thread finds one take with everything in it rather than one for each file.
        const auto hand = [&](std::vector<TResultsMemo::TLine> Lines, bool Done) {
          std::lock_guard<std::mutex> guard(search->Lock);
          std::move(Lines.begin(), Lines.end(), std::back_inserter(search->Lines));
          search->Done = Done;
          if (search->Posted) return;
          search->Posted = true;
          QueueOnMainThread([this, search, alive] {
            if (*alive) Take(search);
          });
        };
        // An exception is caught inside the thread's function so that the final hand below runs in
        // any case; without it FSearching would stay set and Find would refuse to start again.
        try {
          // An empty search text searches no file at all and ends normally with no matches.
          const TStringArray files =
              options.SearchText.empty() ? TStringArray{} : TTavikDir::DirListFiles(options.Location, options.SubDirs);
          size_t kept = 0;
          for (size_t i = 0; i < files.size() && !search->Stopped; i++) {
            // With the limit reached, a file is searched for one match
            // only: the search stops there, or ends whole without one.
            const TFileMatches found = searchFile(files[i], options, limit - kept, &search->Stopped);
            // The next call is given limit - kept, an unsigned difference, so a SearchFile must
            // never return more matches than it was allowed.
            kept += found.Matches.size();
            std::vector<TResultsMemo::TLine> lines;
            if (!found.Matches.empty()) lines = TResultsMemo::LinesOf(found);
            // With a limit of 100 and 98 kept, a file holding five matches yields two of them and
            // More. The notice then follows that file's lines, and the remaining files are left
            // out.
            if (found.More) {
              lines.push_back({SearchStoppedText(kept, files[i], !found.Matches.empty(), files.size() - i - 1), {}});
              hand(std::move(lines), false);
              break;
            }
            if (!lines.empty()) hand(std::move(lines), false);
          }
        } catch (const std::exception& e) {
          OutputLine("Find in files: %s", e.what());
        }
        // A failure ends the search as well: the window goes back to idle.
        hand({}, true);
      },
      true);
}

void TTavikFindInFilesForm::Take(const std::shared_ptr<TFindInFilesSearch>& Search) {
  // FSearch is null once a search has ended and another object once a new one runs, so a take
  // still queued from before changes nothing.
  if (Search != FSearch) return;  // stopped
  {
    std::lock_guard<std::mutex> guard(Search->Lock);
    std::move(Search->Lines.begin(), Search->Lines.end(), std::back_inserter(FWaiting));
    Search->Lines.clear();
    // Reset under the same lock that empties Lines, so lines handed over from now on queue a new
    // take.
    Search->Posted = false;
    FWorkerDone = Search->Done;
  }
  // With the timer running a batch is due anyway and will reach the lines just added.
  if (!FBatchTimer->isActive()) AddBatch();
}

void TTavikFindInFilesForm::AddBatch() {
  std::vector<TResultsMemo::TLine> batch;
  size_t bytes = 0;
  // The limits are tested before a line is taken, so the last one may exceed the byte limit and a
  // very long line still gets through.
  for (; !FWaiting.empty() && batch.size() < BatchLines && bytes < BatchBytes; FWaiting.pop_front()) {
    const TResultsMemo::TLine& line = FWaiting.front();
    bytes += line.Text.size();
    if (line.Info) (line.Info->IsFile ? FileCount : MatchCount)++;
    // The one line with text that stands for nothing: the search stopped.
    else if (!line.Text.empty()) FLimitReached = true;
    // Moves the line out only after its size and info have been read; the reference above is of no
    // use from here on.
    batch.push_back(std::move(FWaiting.front()));
  }
  FListedBytes += bytes;
  Results->AddLines(batch);
  // The search is over only when the queue is empty and the worker has finished. Of 9000 short
  // lines, two batches of 4000 restart the timer and the third, of 1000, can end it. A last take
  // without lines arrives here with an empty batch, which AddLines ignores.
  if (!FWaiting.empty()) FBatchTimer->start();
  else if (FWorkerDone) Finished(FLimitReached ? ESearchEnd::LIMIT : ESearchEnd::WHOLE);
}

void TTavikFindInFilesForm::StopSearch() {
  if (!FSearching) return;
  FSearch->Stopped = true;
  FWaiting.clear();
  FBatchTimer->stop();
  // Called directly, because the worker's own last take will find FSearch reset and be dropped.
  Finished(ESearchEnd::STOPPED);
}

void TTavikFindInFilesForm::Finished(ESearchEnd End) {
  // The allocator keeps the many small blocks that the found lines passed
  // through on their way (on the worker and here) unless told to give them
  // back.
  if (FListedBytes >= (size_t(16) << 20)) malloc_trim(0);
  FSearching = false;
  // Only this window's reference goes; a worker still running keeps the record alive through its
  // own.
  FSearch.reset();
  FindButton->setEnabled(true);
  MatchesLabel->setText(QString::fromStdString(MatchesLabelText(MatchCount, FileCount, End)));
  OpenAllLabel->setText("(click to open all files)");
}
