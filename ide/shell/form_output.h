// The output window: a tab of lines per script tab plus the IDE's own
// first tab. Any thread adds text to a box; it waits in the box's buffer
// under a lock and a 500 ms timer on the main thread moves it into view, so
// a flood of output costs at most two repaints a second.
#pragma once

#include <QWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/base.h"
#include "ide/controls/component_tabcontrol.h"
#include "ide/editor/memo.h"

class QMenu;
class QTimer;
class TManagedEvent;
class TManagedTavikSetting;
class TTavikOutputTab;

// Where a line of output points: an error position, a file or a web address.
struct TOutputLink {
  std::string ErrorFile;
  int32_t ErrorLine = -1, ErrorColumn = 0;
  std::string LinkFile, LinkURL;
  // The clickable range, in bytes of the line; empty without a link.
  int Start = 0, Length = 0;
};
// The first rule that matches the line at the mouse column (0-based).
TOutputLink FindOutputLink(const std::string& Line, int Column);
// Offered only when it leads somewhere: "Untitled" or an existing error
// file, a web address, or an existing file.
bool IsUsableLink(const TOutputLink& Link);

// A line as the box shows it. A line longer than the box lays out at
// once comes as pieces, each on a display line of its own; the pieces
// after the first continue the line before them, and every text the box
// gives back joins them again.
struct TOutputLine {
  std::string Text;
  EOutputLineFlags Flags = 0;
  bool Continued = false;
};

class TTavikOutputBox : public TTavikMemo {
public:
  explicit TTavikOutputBox(QWidget* Parent);
  ~TTavikOutputBox() override;

  // Any thread. Stores the complete lines of Text and returns what follows
  // the last line break, which the caller puts before its next text.
  std::string Add(const std::string& Text);
  // Any thread: a line with the clear flag.
  void Clear();
  // Main thread: the buffered lines into view.
  void Flush();
  void ShowTab();
  void SetTabCaption(const std::string& Caption);
  void SetTabImage(int Index);
  TTavikOutputTab* Tab() const;

  // Display lines.
  int LineCount() const { return int(FLines.size()); }
  const TOutputLine& Line(int Index) const { return FLines[Index]; }
  // The whole line the display line Index is a piece of.
  std::string JoinedLine(int Index) const;
  // Every line, a line break between two, as the output came.
  std::string JoinedText() const;
  // The selection as the output came (for the clipboard).
  void copy() override;
  // The background a line's flags give, blended over Background ($00BBGGRR);
  // Background itself for lines without a colour flag.
  static uint32_t LineColor(EOutputLineFlags Flags, uint32_t Background);

  TOutputLink HoverLink;
  // The history kept in view: past either bound the oldest lines are
  // dropped, so an endless printer cannot grow the IDE without end.
  size_t HistoryLines = 1000000;
  size_t HistoryBytes = size_t(256) << 20;
  // The longest display line in bytes: the component lays out a whole line
  // whenever it draws any of it.
  static constexpr size_t DisplayLineLimit = size_t(64) << 10;

protected:
  void wheelEvent(QWheelEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;

private:
  void UpdateHover(const QPoint& Pos);
  void ClearHover();
  void ClickLink(const TOutputLink& Link);
  // Runs a change of the box's text unannounced to the component's own
  // listeners. An assistive technology, when one listens, is told of it
  // once after, from its own span: the component's support would count
  // the characters from the document's start for it.
  void ChangeText(const std::function<void()>& Change);
  // The text From..To goes, a megabyte at a time.
  void DeleteText(long From, long To);
  void AppendVisible(std::deque<TOutputLine>& Lines, size_t From);
  // Past the bounds, with the incoming lines counted, the oldest lines go;
  // Dropped went before they were shown.
  void TrimHistory(size_t IncomingLines, size_t IncomingBytes, size_t Dropped);
  void BoundBuffer();
  // The text of the positions From..To, the pieces of a line joined.
  std::string JoinedRange(long From, long To) const;
  std::string JoinedSelection() const;
  // A plain selection that crosses from a piece into the next.
  bool SelectionJoinsPieces() const;

  std::mutex FLock;
  // Under FLock: the lines to show and what the buffer's own bounds took
  // from its front before they were shown.
  std::deque<TOutputLine> FBuffer;
  size_t FBufferBytes = 0;
  size_t FBufferDropped = 0;  // since the last clear line dropped
  size_t FPassedBytes = 0;    // added since the last quiet flush
  bool FBufferCleared = false, FBufferShow = false;
  std::deque<TOutputLine> FLines;
  size_t FBytes = 0;    // of FLines, a line break each
  size_t FDropped = 0;  // lines dropped since the last clear
  int FHoverLine = -1;
  int FMenuLine = -1;
  std::vector<std::unique_ptr<TManagedTavikSetting>> FSettings;
};

class TTavikOutputTab : public TTavikTab {
public:
  explicit TTavikOutputTab(TTavikTabControl* TabControl);
  TTavikOutputBox* Box;
};

class TTavikOutputForm : public QWidget {
public:
  explicit TTavikOutputForm(QWidget* Parent);
  ~TTavikOutputForm() override;

  TTavikOutputBox* AddTab(const std::string& Caption);
  void RemoveTab(TTavikOutputBox* Box);
  // Script-tab indexes: the IDE's own tab stays first.
  void MoveTab(int FromIndex, int ToIndex);
  TTavikOutputBox* GetActiveOutputBox() const;
  void FlushAll();

  TTavikTabControl* TabControl;
  TTavikOutputBox* TavikOutputBox = nullptr;
  QMenu* ContextMenu;
  QTimer* FlushTimer;

private:
  std::vector<std::unique_ptr<TManagedEvent>> FEvents;
  std::string FHookLine;
};

// The window while it exists.
extern TTavikOutputForm* TavikOutputForm;
