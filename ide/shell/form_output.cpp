#include "ide/shell/form_output.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/fs.h"
#include "core/settings.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_images.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/ide_images.h"
#include "ide/ide_events.h"
#include "ide/shell/form_settings.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"
#include "ide/shell/shell_slots.h"
#include "ide/widgets/gui_application.h"
#include "target/platform/nativeinterface.h"

TTavikOutputForm* TavikOutputForm = nullptr;

namespace {

constexpr int FLUSH_INTERVAL_MS = 500;
constexpr int LINE_ALPHA = 115;
constexpr int LINK_INDICATOR = 8;
constexpr int SHIFT_WHEEL_STEP = 5;
enum { MARK_AMBER = 1, MARK_RED, MARK_GREEN };
constexpr EOutputLineFlags COLOUR_FLAGS = EOutputLineFlag::YELLOW | EOutputLineFlag::RED | EOutputLineFlag::GREEN;
constexpr uint32_t AMBER = 0x00BFFF, DARK_RED = 0x0000A5, GREEN = 0x228B22;  // $00BBGGRR
// Lines go into the box and out of it a megabyte at a time: the
// component's per-change work runs a few times per flush, not once per
// line, and no copy of a whole batch is made on the way.
constexpr long CHANGE_SIZE = 1 << 20;

// The first integer in Text, -1 when there is none.
int FirstInteger(const std::string& Text) {
  for (size_t i = 0; i < Text.size(); i++)
    if (std::isdigit(static_cast<unsigned char>(Text[i]))) {
      int value = 0;
      for (; i < Text.size() && std::isdigit(static_cast<unsigned char>(Text[i])); i++) value = value * 10 + (Text[i] - '0');
      return value;
    }
  return -1;
}

// The text after the first From up to the next To after it (to the end
// when To does not follow).
std::string Between(const std::string& Text, const std::string& From, const std::string& To) {
  const size_t start = Text.find(From);
  if (start == std::string::npos) return "";
  const size_t begin = start + From.size();
  const size_t end = Text.find(To, begin);
  return Text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string QuotedAfterFile(const std::string& Line) {
  const size_t file = Line.find("file");
  if (file == std::string::npos) return "";
  const size_t open = Line.find('"', file);
  if (open == std::string::npos) return "";
  const size_t close = Line.find('"', open + 1);
  if (close == std::string::npos) return "";
  return Line.substr(open + 1, close - open - 1);
}

bool Contains(const std::string& Text, const char* Part) { return Text.find(Part) != std::string::npos; }

// After the box let go of a large text: the allocator keeps the many small
// blocks of its lines for itself unless told to give them back, and a
// cleared or closed box would hold its history after the run.
void ReleaseFreedMemory(size_t Bytes) {
  if (Bytes >= (size_t(16) << 20)) malloc_trim(0);
}

// Text as valid UTF-8: what starts no character becomes U+FFFD, as the
// component would draw it, so that the text kept and the text shown agree
// byte for byte.
std::string ValidUtf8(std::string Text) {
  if (QUtf8StringView(Text).isValidUtf8()) return Text;
  return QString::fromUtf8(Text.data(), qsizetype(Text.size())).toStdString();
}

// Text (valid UTF-8) as display lines of at most Limit bytes, each cut
// before the first byte of a character.
void AppendPieces(std::vector<TOutputLine>& Lines, std::string&& Text, EOutputLineFlags Flags, size_t Limit) {
  if (Text.size() <= Limit) {
    Lines.push_back({std::move(Text), Flags, false});
    return;
  }
  for (size_t at = 0; at < Text.size();) {
    size_t length = std::min(Limit, Text.size() - at);
    if (at + length < Text.size())
      while (length > 1 && (static_cast<unsigned char>(Text[at + length]) & 0xC0) == 0x80) length--;
    Lines.push_back({Text.substr(at, length), Flags, at > 0});
    at += length;
  }
}

}  // namespace

TOutputLink FindOutputLink(const std::string& Line, int Column) {
  TOutputLink link;
  if (Contains(Line, "Line") && Contains(Line, "in") && Contains(Line, "in file")) {
    link.ErrorFile = QuotedAfterFile(Line);
    link.ErrorLine = FirstInteger(Between(Line, "Line", "in"));
    link.ErrorColumn = 0;
    link.Length = int(Line.size());
    return link;
  }
  if (Contains(Line, "at line") && Contains(Line, "column") && Contains(Line, "in file")) {
    link.ErrorFile = QuotedAfterFile(Line);
    link.ErrorLine = FirstInteger(Between(Line, "line", ","));
    link.ErrorColumn = FirstInteger(Between(Line, "column", "in"));
    link.Length = int(Line.size());
    return link;
  }
  if (Column < 0 || Column >= int(Line.size())) return link;
  const size_t open = Line.rfind('"', size_t(Column));
  const size_t close = Line.find('"', size_t(Column));
  if (open == std::string::npos || close == std::string::npos || close <= open) return link;
  const std::string quoted = Line.substr(open + 1, close - open - 1);
  if (quoted.starts_with("www.") || quoted.starts_with("http://") || quoted.starts_with("https://"))
    link.LinkURL = quoted;
  else
    link.LinkFile = quoted;
  link.Start = int(open + 1);
  link.Length = int(quoted.size());
  return link;
}

bool IsUsableLink(const TOutputLink& Link) {
  if (Link.Length == 0) return false;
  if (!Link.ErrorFile.empty()) return Link.ErrorFile == "Untitled" || TTavikFile::FileIsRegular(Link.ErrorFile);
  return !Link.LinkURL.empty() || (!Link.LinkFile.empty() && TTavikPath::PathExists(Link.LinkFile));
}

// --- box

TTavikOutputBox::TTavikOutputBox(QWidget* Parent) : TTavikMemo(Parent, false) {
  setUtf8(true);
  setReadOnly(true);
  setWrapMode(WrapNone);
  setMarginWidth(1, 0);
  setFocusPolicy(Qt::ClickFocus);
  setBraceMatching(NoBraceMatch);
  // Output is never undone: a history would keep every line that ever
  // passed through the box, the dropped ones too.
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  EnsureTavikComponentTheme();
  const uint32_t background = TavikComponentTheme->ColorBackground;
  setPaper(ToQColor(background));
  setColor(ToQColor(TavikComponentTheme->ColorFont));
  SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, ToQColor(background));
  SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, ToQColor(TavikComponentTheme->ColorFont));
  SendScintilla(SCI_STYLECLEARALL);
  setCaretForegroundColor(ToQColor(TavikComponentTheme->ColorFont));
  const struct {
    int Marker;
    EOutputLineFlags Flags;
  } marks[] = {{MARK_AMBER, uint32_t(EOutputLineFlag::YELLOW)},
               {MARK_RED, uint32_t(EOutputLineFlag::RED)},
               {MARK_GREEN, uint32_t(EOutputLineFlag::GREEN)}};
  for (const auto& mark : marks) {
    markerDefine(Background, mark.Marker);
    setMarkerBackgroundColor(ToQColor(LineColor(mark.Flags, background)), mark.Marker);
  }
  SendScintilla(SCI_INDICSETSTYLE, LINK_INDICATOR, INDIC_PLAIN);
  SendScintilla(SCI_INDICSETFORE, LINK_INDICATOR, ToQColor(TavikComponentTheme->ColorFont));
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // The component has just put the new selection on the X11 selection as
  // it shows it: one across a cut line's pieces goes there joined.
  connect(this, &QsciScintilla::selectionChanged, this, [this] {
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard->supportsSelection() && SelectionJoinsPieces())
      clipboard->setText(QString::fromStdString(JoinedSelection()), QClipboard::Selection);
  });

  // The font follows its settings (a family only when the screen has it).
  {
    TTavikSettings& settings = TavikSettings();
    FSettings.push_back(TTavikSettings::RegisterChangeHandler(settings.OutputBox.FontName, {this, [this](TTavikSetting& s) {
      if (!TavikSettingsPlatform.ScreenHasFont || TavikSettingsPlatform.ScreenHasFont(s.AsString()))
        SetEditorFontName(s.AsString());
    }}, true));
    FSettings.push_back(TTavikSettings::RegisterChangeHandler(
        settings.OutputBox.FontSize, {this, [this](TTavikSetting& s) { SetEditorFontSize(int(s.AsInteger())); }}, true));
    FSettings.push_back(TTavikSettings::RegisterChangeHandler(
        settings.OutputBox.FontAntiAliased, {this, [this](TTavikSetting& s) { SetFontAntialiasing(s.AsBoolean()); }},
        true));
  }
}

TTavikOutputBox::~TTavikOutputBox() {
  gui::RemoveAsyncCalls(this);
  // The component's text goes with it; the lines' blocks go here.
  FLines = {};
  ReleaseFreedMemory(FBytes);
}

uint32_t TTavikOutputBox::LineColor(EOutputLineFlags Flags, uint32_t Background) {
  uint32_t colour;
  if (HasFlag(Flags, EOutputLineFlag::YELLOW))
    colour = AMBER;
  else if (HasFlag(Flags, EOutputLineFlag::RED))
    colour = DARK_RED;
  else if (HasFlag(Flags, EOutputLineFlag::GREEN))
    colour = GREEN;
  else
    return Background;
  uint32_t blended = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int over = int((colour >> shift) & 0xFF), under = int((Background >> shift) & 0xFF);
    blended |= uint32_t((over * LINE_ALPHA + under * (255 - LINE_ALPHA) + 127) / 255) << shift;
  }
  return blended;
}

std::string TTavikOutputBox::Add(const std::string& Text) {
  if (Text.empty()) return "";
  std::vector<TOutputLine> lines;
  size_t start = 0;
  for (size_t end; (end = Text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = Text.substr(start, end - start);
    const EOutputLineFlags flags = DecodeOutputLineFlags(line);
    AppendPieces(lines, ValidUtf8(std::move(line)), flags, DisplayLineLimit);
  }
  std::lock_guard<std::mutex> guard(FLock);
  for (auto& line : lines) {
    FBufferBytes += line.Text.size() + 1;
    FPassedBytes += line.Text.size() + 1;
    FBuffer.push_back(std::move(line));
  }
  BoundBuffer();
  return Text.substr(start);
}

void TTavikOutputBox::BoundBuffer() {
  // Lines past the history's bounds would be dropped as soon as they were
  // shown: they go now, so a producer faster than the flush piles up no
  // more than the box keeps. What they asked for (a clear, the front) stays.
  bool dropped = false;
  while ((FBuffer.size() > HistoryLines || FBufferBytes > HistoryBytes) && FBuffer.size() > 1) {
    const TOutputLine& line = FBuffer.front();
    if (HasFlag(line.Flags, EOutputLineFlag::CLEAR)) {
      FBufferCleared = true;
      FBufferDropped = 0;
    } else {
      FBufferDropped++;
    }
    if (HasFlag(line.Flags, EOutputLineFlag::FOCUS)) FBufferShow = true;
    FBufferBytes -= line.Text.size() + 1;
    FBuffer.pop_front();
    dropped = true;
  }
  // What is left of a line cut by the bound stands as a line of its own.
  if (dropped) FBuffer.front().Continued = false;
}

void TTavikOutputBox::Clear() { Add(EncodeOutputLineFlags(uint32_t(EOutputLineFlag::CLEAR)) + "\n"); }

void TTavikOutputBox::ChangeText(const std::function<void()>& Change) {
  if (QAccessible::isActive()) {
    WithChangesAnnouncedAfter(Change);
    return;
  }
  TQuietTextChanges quiet(this);
  Change();
}

void TTavikOutputBox::DeleteText(long From, long To) {
  for (long left = To - From; left > 0;) {
    // A piece ends where a line starts (or where the range does): never
    // inside a character.
    long piece = left;
    if (piece > CHANGE_SIZE) {
      const long line = SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)(From + CHANGE_SIZE));
      piece = std::min(left, SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)(line + 1)) - From);
    }
    ChangeText([&] { SendScintilla(SCI_DELETERANGE, (unsigned long)From, piece); });
    left -= piece;
  }
}

void TTavikOutputBox::AppendVisible(std::deque<TOutputLine>& Lines, size_t From) {
  size_t longest = 0;
  std::string text;
  const int first = int(FLines.size());
  for (size_t i = From; i < Lines.size(); i++) {
    // The first line of an empty box replaces its one empty line.
    if (i > From || !FLines.empty()) text += '\n';
    text += Lines[i].Text;
    longest = std::max(longest, Lines[i].Text.size());
    if (long(text.size()) >= CHANGE_SIZE || i + 1 == Lines.size()) {
      ChangeText([&] { SendScintilla(SCI_APPENDTEXT, (unsigned long)text.size(), text.data()); });
      text.clear();
    }
  }
  NoteLineLength(int(longest));
  for (size_t i = From; i < Lines.size(); i++) {
    const int index = first + int(i - From);
    const EOutputLineFlags flags = Lines[i].Flags;
    if (HasFlag(flags, EOutputLineFlag::YELLOW))
      markerAdd(index, MARK_AMBER);
    else if (HasFlag(flags, EOutputLineFlag::RED))
      markerAdd(index, MARK_RED);
    else if (HasFlag(flags, EOutputLineFlag::GREEN))
      markerAdd(index, MARK_GREEN);
    FBytes += Lines[i].Text.size() + 1;
    FLines.push_back(std::move(Lines[i]));
  }
}

void TTavikOutputBox::TrimHistory(size_t IncomingLines, size_t IncomingBytes, size_t Dropped) {
  // The oldest lines go first, before the new ones come, so that the
  // component never holds more than the bounds; a first line (outside the
  // count) says how many went, and the newest line always stays.
  const size_t head = FDropped > 0 ? 1 : 0;
  const size_t stays = IncomingLines > 0 ? 0 : 1;
  size_t count = 0, bytes = FBytes;
  while ((FLines.size() - head - count + IncomingLines > HistoryLines || bytes + IncomingBytes > HistoryBytes) &&
         head + count + stays < FLines.size())
    bytes -= FLines[head + count++].Text.size() + 1;
  if (count == 0 && Dropped == 0) return;
  ClearHover();
  if (count > 0) {
    // The component hands a deleted line's markers to its neighbour.
    for (size_t i = head; i < head + count; i++)
      if (FLines[i].Flags & COLOUR_FLAGS) markerDelete(int(i));
    // With every line after the notice gone, so is the line break before them.
    const bool all = head + count == FLines.size();
    const long from = !all ? SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)head)
                      : head == 0 ? 0
                                  : SendScintilla(SCI_GETLINEENDPOSITION, (unsigned long)(head - 1));
    const long to = all ? SendScintilla(SCI_GETLENGTH) : SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)(head + count));
    DeleteText(from, to);
    FLines.erase(FLines.begin() + long(head), FLines.begin() + long(head + count));
  }
  // What is left of a line cut by the bound stands as a line of its own.
  if (FLines.size() > head) FLines[head].Continued = false;
  FDropped += count + Dropped;
  const std::string notice = Format("(%d older lines dropped)", int64_t(FDropped));
  NoteLineLength(int(notice.size()));
  if (head == 0) {
    ChangeText([&] { SendScintilla(SCI_INSERTTEXT, 0UL, (FLines.empty() ? notice : notice + "\n").c_str()); });
    FLines.push_front({notice, 0});
    bytes += notice.size() + 1;
  } else {
    bytes -= FLines.front().Text.size();
    ChangeText([&] {
      SendScintilla(SCI_SETTARGETRANGE, 0UL, SendScintilla(SCI_GETLINEENDPOSITION, 0UL));
      SendScintilla(SCI_REPLACETARGET, (unsigned long)notice.size(), notice.c_str());
    });
    FLines.front().Text = notice;
    bytes += notice.size();
  }
  FBytes = bytes;
}

void TTavikOutputBox::Flush() {
  // The lock is held only to take the batch: producers never wait for the
  // box to draw.
  std::deque<TOutputLine> batch;
  size_t dropped = 0, passed = 0;
  bool clearedBefore = false, show = false;
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (FBuffer.empty()) passed = std::exchange(FPassedBytes, 0);
    batch.swap(FBuffer);
    FBufferBytes = 0;
    dropped = std::exchange(FBufferDropped, 0);
    clearedBefore = std::exchange(FBufferCleared, false);
    show = std::exchange(FBufferShow, false);
  }
  if (batch.empty()) {
    // Quiet after a burst: the blocks its lines took on their way go back.
    ReleaseFreedMemory(passed);
    return;
  }
  size_t start = 0;
  for (size_t i = 0; i < batch.size(); i++) {
    if (HasFlag(batch[i].Flags, EOutputLineFlag::CLEAR)) start = i + 1;
    if (HasFlag(batch[i].Flags, EOutputLineFlag::FOCUS)) show = true;
  }
  // The lines the buffer dropped came before a clear line in the batch.
  if (start > 0) dropped = 0;
  const bool cleared = start > 0 || clearedBefore;
  setUpdatesEnabled(false);
  setReadOnly(false);
  if (cleared) {
    ClearHover();
    markerDeleteAll();
    // An assistive technology is told of the text that goes a megabyte at
    // a time, as of dropped lines.
    if (QAccessible::isActive())
      DeleteText(0, SendScintilla(SCI_GETLENGTH));
    else
      SendScintilla(SCI_CLEARALL);
    FLines = {};
    ReleaseFreedMemory(std::exchange(FBytes, 0));
    FDropped = 0;
  }
  const int visible = int(SendScintilla(SCI_LINESONSCREEN));
  const int top = firstVisibleLine();
  const bool atEnd = int(FLines.size()) < visible || int(FLines.size()) + 1 == top + visible ||
                     top + visible >= int(FLines.size());
  size_t incomingBytes = 0;
  for (size_t i = start; i < batch.size(); i++) incomingBytes += batch[i].Text.size() + 1;
  TrimHistory(batch.size() - start, incomingBytes, dropped);
  if (start < batch.size()) AppendVisible(batch, start);
  // Bounds changed since the lines were buffered.
  TrimHistory(0, 0, 0);
  UpdateScrollBars();
  setReadOnly(true);
  if (show || atEnd) {
    if (show) ShowTab();
    setFirstVisibleLine(int(FLines.size()));
  }
  setUpdatesEnabled(true);
  viewport()->update();
}

TTavikOutputTab* TTavikOutputBox::Tab() const { return dynamic_cast<TTavikOutputTab*>(parentWidget()); }

void TTavikOutputBox::ShowTab() {
  if (TTavikOutputTab* tab = Tab()) tab->GetTabControl()->SetActiveTab(tab);
}

void TTavikOutputBox::SetTabCaption(const std::string& Caption) {
  if (TTavikOutputTab* tab = Tab()) tab->SetCaption(Caption);
}

void TTavikOutputBox::SetTabImage(int Index) {
  if (TTavikOutputTab* tab = Tab()) tab->SetImageIndex(Index);
}

std::string TTavikOutputBox::JoinedLine(int Index) const {
  int first = Index, last = Index;
  while (first > 0 && FLines[size_t(first)].Continued) first--;
  while (last + 1 < int(FLines.size()) && FLines[size_t(last) + 1].Continued) last++;
  std::string line;
  for (int i = first; i <= last; i++) line += FLines[size_t(i)].Text;
  return line;
}

std::string TTavikOutputBox::JoinedText() const {
  std::string text;
  text.reserve(FBytes);
  for (size_t i = 0; i < FLines.size(); i++) {
    if (i > 0 && !FLines[i].Continued) text += '\n';
    text += FLines[i].Text;
  }
  return text;
}

std::string TTavikOutputBox::JoinedRange(long From, long To) const {
  const long firstLine = SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)From);
  const long lastLine = std::min(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)To), long(FLines.size()) - 1);
  std::string text;
  for (long line = firstLine; line <= lastLine; line++) {
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)line);
    const std::string& whole = FLines[size_t(line)].Text;
    const long start = std::max(From, lineStart) - lineStart;
    const long end = std::min<long>(To - lineStart, long(whole.size()));
    if (line > firstLine && !FLines[size_t(line)].Continued) text += '\n';
    if (end > start) text.append(whole, size_t(start), size_t(end - start));
  }
  return text;
}

bool TTavikOutputBox::SelectionJoinsPieces() const {
  if (SendScintilla(SCI_GETSELECTIONS) != 1 || SendScintilla(SCI_GETSELECTIONMODE) != SC_SEL_STREAM) return false;
  const long firstLine = SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)SendScintilla(SCI_GETSELECTIONSTART));
  const long lastLine = std::min(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)SendScintilla(SCI_GETSELECTIONEND)),
                                 long(FLines.size()) - 1);
  for (long line = firstLine + 1; line <= lastLine; line++)
    if (FLines[size_t(line)].Continued) return true;
  return false;
}

std::string TTavikOutputBox::JoinedSelection() const {
  return JoinedRange(SendScintilla(SCI_GETSELECTIONSTART), SendScintilla(SCI_GETSELECTIONEND));
}

void TTavikOutputBox::copy() {
  // Only a selection across the pieces of a cut line needs them joined;
  // any other goes to the clipboard as the component puts it there.
  if (!SelectionJoinsPieces()) {
    TTavikMemo::copy();
    return;
  }
  QApplication::clipboard()->setText(QString::fromStdString(JoinedSelection()));
}

void TTavikOutputBox::keyPressEvent(QKeyEvent* Event) {
  // The component's own key would copy the pieces with a break between.
  if (Event->matches(QKeySequence::Copy)) {
    copy();
    Event->accept();
    return;
  }
  TTavikMemo::keyPressEvent(Event);
}

void TTavikOutputBox::wheelEvent(QWheelEvent* Event) {
  if (Event->modifiers() & Qt::ShiftModifier) {
    QScrollBar* bar = horizontalScrollBar();
    const int delta = Event->angleDelta().y() != 0 ? Event->angleDelta().y() : Event->angleDelta().x();
    bar->setValue(bar->value() + (delta < 1 ? SHIFT_WHEEL_STEP : -SHIFT_WHEEL_STEP));
    Event->accept();
    return;
  }
  TTavikMemo::wheelEvent(Event);
}

void TTavikOutputBox::ClearHover() {
  if (FHoverLine >= 0) {
    SendScintilla(SCI_SETINDICATORCURRENT, LINK_INDICATOR);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0, SendScintilla(SCI_GETLENGTH));
    viewport()->unsetCursor();
  }
  FHoverLine = -1;
  HoverLink = {};
}

void TTavikOutputBox::UpdateHover(const QPoint& Pos) {
  const long position = SendScintilla(SCI_POSITIONFROMPOINTCLOSE, Pos.x(), Pos.y());
  ClearHover();
  if (position < 0) return;
  const int line = int(SendScintilla(SCI_LINEFROMPOSITION, position));
  if (line < 0 || line >= int(FLines.size())) return;
  const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
  TOutputLink link = FindOutputLink(FLines[line].Text, int(position - lineStart));
  if (!IsUsableLink(link)) return;
  FHoverLine = line;
  HoverLink = link;
  SendScintilla(SCI_SETINDICATORCURRENT, LINK_INDICATOR);
  SendScintilla(SCI_INDICATORFILLRANGE, lineStart + link.Start, link.Length);
  viewport()->setCursor(Qt::PointingHandCursor);
}

void TTavikOutputBox::mouseMoveEvent(QMouseEvent* Event) {
  TTavikMemo::mouseMoveEvent(Event);
  UpdateHover(viewport()->mapFrom(this, Event->position().toPoint()));
}

void TTavikOutputBox::leaveEvent(QEvent* Event) {
  ClearHover();
  TTavikMemo::leaveEvent(Event);
}

void TTavikOutputBox::mouseReleaseEvent(QMouseEvent* Event) {
  TTavikMemo::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton || FHoverLine < 0 || hasSelectedText()) return;
  const TOutputLink link = HoverLink;
  auto* call = new TOutputLink(link);
  gui::QueueAsyncCall(
      [](void* data) {
        std::unique_ptr<TOutputLink> queued(static_cast<TOutputLink*>(data));
        if (TavikOutputForm != nullptr) TavikOutputForm->TavikOutputBox->ClickLink(*queued);
      },
      call, this);
}

void TTavikOutputBox::ClickLink(const TOutputLink& Link) {
  if (!Link.ErrorFile.empty()) {
    if (TavikScriptTabsForm == nullptr) return;
    if (TTavikFile::FileExists(Link.ErrorFile)) TavikScriptTabsForm->Open(Link.ErrorFile, true);
    if (TTavikScriptTab* tab = TavikScriptTabsForm->GetCurrentTab()) tab->FocusLine(Link.ErrorLine, Link.ErrorColumn);
  } else if (!Link.LinkFile.empty()) {
    if (TTavikPath::PathIsDirectory(Link.LinkFile))
      NativeInterface().OpenDirectory(Link.LinkFile);
    else if (Link.LinkFile.ends_with(".tavik") && TavikScriptTabsForm != nullptr)
      TavikScriptTabsForm->Open(Link.LinkFile, true);
    else
      NativeInterface().OpenFile(Link.LinkFile);
  } else if (!Link.LinkURL.empty()) {
    NativeInterface().OpenURL(Link.LinkURL);
  }
}

void TTavikOutputBox::contextMenuEvent(QContextMenuEvent* Event) {
  if (TavikOutputForm == nullptr) return;
  const QPoint at = viewport()->mapFrom(this, Event->pos());
  const long position = SendScintilla(SCI_POSITIONFROMPOINTCLOSE, at.x(), at.y());
  FMenuLine = position < 0 ? -1 : int(SendScintilla(SCI_LINEFROMPOSITION, position));
  QMenu* menu = TavikOutputForm->ContextMenu;
  menu->setProperty("box", QVariant::fromValue(static_cast<void*>(this)));
  menu->setProperty("line", FMenuLine);
  menu->exec(Event->globalPos());
}

// --- tab and window

TTavikOutputTab::TTavikOutputTab(TTavikTabControl* TabControl) : TTavikTab(TabControl) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Box = new TTavikOutputBox(this);
  layout->addWidget(Box);
}

TTavikOutputForm::TTavikOutputForm(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle("Output");
  setObjectName("Output");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TabControl = new TTavikTabControl(
      this, [](TTavikTabControl* control) { return new TTavikOutputTab(control); }, "Untitled", &TavikIDEImages());
  TabControl->SetDoubleClickAddsTab(false);
  // Output tabs live as long as their script tabs and the IDE's own as long
  // as the IDE: script tabs and the output hook hold their boxes, so the
  // strip offers no close, and only a script tab's own box may go.
  TabControl->SetShowCloseButtons(false);
  TabControl->OnTabClose = [this](TTavikTabControl*, TTavikTab* tab, bool& canClose, bool&) {
    canClose = static_cast<TTavikOutputTab*>(tab)->Box != TavikOutputBox;
  };
  layout->addWidget(TabControl);

  ContextMenu = new QMenu(this);
  ContextMenu->setStyle(TavikMenuStyle());
  auto box = [this] { return static_cast<TTavikOutputBox*>(ContextMenu->property("box").value<void*>()); };
  ContextMenu->addAction("Copy Line", [this, box] {
    const int line = ContextMenu->property("line").toInt();
    if (box() != nullptr && line >= 0 && line < box()->LineCount())
      QApplication::clipboard()->setText(QString::fromStdString(box()->JoinedLine(line)));
  });
  ContextMenu->addAction("Copy Selection", [box] {
    if (box() != nullptr) box()->copy();
  });
  ContextMenu->addAction("Copy All", [box] {
    if (box() != nullptr) QApplication::clipboard()->setText(QString::fromStdString(box()->JoinedText()));
  });
  ContextMenu->addSeparator();
  ContextMenu->addAction("Select All", [box] {
    if (box() != nullptr) box()->selectAll();
  });
  ContextMenu->addSeparator();
  ContextMenu->addAction("Customize", [] {
    if (auto* settings = dynamic_cast<TTavikSettingsForm*>(ShellSlots().Made[int(EShellForm::Settings)]))
      settings->ShowPage("Output Box");
  });

  TTavikTab* own = TabControl->AddTab("Tavik");
  own->SetImageIndex(40);
  TavikOutputBox = static_cast<TTavikOutputTab*>(own)->Box;

  FlushTimer = new QTimer(this);
  FlushTimer->setInterval(FLUSH_INTERVAL_MS);
  QObject::connect(FlushTimer, &QTimer::timeout, [this] { FlushAll(); });
  FlushTimer->start();

  TavikOutputForm = this;
  OutputLineHook = [](const std::string& line) {
    if (TavikOutputForm != nullptr) TavikOutputForm->TavikOutputBox->Add(line + "\n");
  };

  if (TavikIDEEvents != nullptr) {
    FEvents.push_back(TavikIDEEvents->RegisterManaged(
        ETavikIDEEvent::SCRIPTSTATE_CHANGE, {[](void*, void* sender) {
          auto* tab = ScriptTabOf(sender);
          if (tab == nullptr || tab->OutputBox() == nullptr) return;
          switch (tab->GetState()) {
            case ETavikScriptState::STATE_PAUSED:
              tab->OutputBox()->SetTabImage(2);
              break;
            case ETavikScriptState::STATE_RUNNING:
              tab->OutputBox()->SetTabImage(1);
              break;
            default:
              tab->OutputBox()->SetTabImage(3);
          }
        }, this}));
    FEvents.push_back(TavikIDEEvents->RegisterManaged(ETavikIDEEvent::TAB_CHANGE, {[](void*, void* sender) {
      auto* tab = ScriptTabOf(sender);
      if (tab != nullptr && tab->OutputBox() != nullptr) tab->OutputBox()->ShowTab();
    }, this}));
  }
}

TTavikOutputForm::~TTavikOutputForm() {
  // Set before workers start and cleared after they end (the entry's order).
  OutputLineHook = nullptr;
  TavikOutputForm = nullptr;
}

void TTavikOutputForm::FlushAll() {
  for (int i = 0; i < TabControl->GetTabCount(); i++)
    if (auto* tab = dynamic_cast<TTavikOutputTab*>(TabControl->GetTab(i))) tab->Box->Flush();
}

TTavikOutputBox* TTavikOutputForm::AddTab(const std::string& Caption) {
  TTavikTab* active = TabControl->GetActiveTab();
  auto* tab = static_cast<TTavikOutputTab*>(TabControl->AddTab(Caption));
  // A new script's tab comes to the front only when its script does.
  if (active != nullptr) TabControl->SetActiveTab(active);
  return tab->Box;
}

void TTavikOutputForm::RemoveTab(TTavikOutputBox* Box) {
  if (TTavikOutputTab* tab = Box->Tab()) TabControl->DeleteTab(tab);
}

void TTavikOutputForm::MoveTab(int FromIndex, int ToIndex) { TabControl->MoveTab(FromIndex + 1, ToIndex + 1); }

TTavikOutputBox* TTavikOutputForm::GetActiveOutputBox() const {
  auto* tab = dynamic_cast<TTavikOutputTab*>(TabControl->GetActiveTab());
  return tab != nullptr ? tab->Box : nullptr;
}
