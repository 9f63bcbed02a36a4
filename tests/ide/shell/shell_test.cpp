// The shell's pieces that need no running IDE: the output box's buffering,
// flags, colours and links, the crash log, the recent files and the menu
// bar's keys.
#include "ide/editor/editor.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <filesystem>
#include <fstream>

#include "core/base.h"
#include "core/settings.h"
#include "ide/controls/component_scrollbar.h"
#include "ide/controls/component_theme.h"
#include "ide/shell/crashhandler.h"
#include "ide/shell/form_main.h"
#include "ide/shell/form_output.h"
#include "ide/shell/ide_mainmenubar.h"
#include "tests/ide/resident_memory.h"

namespace {

// Output boxes follow the store's font settings.
class TSettingsStore : public ::testing::Environment {
public:
  void SetUp() override { CreateTavikSettings(); }
  void TearDown() override { FreeTavikSettings(); }
};
const auto* const Store = ::testing::AddGlobalTestEnvironment(new TSettingsStore);

std::string Flagged(EOutputLineFlags Flags, const std::string& Text) { return EncodeOutputLineFlags(Flags) + Text; }

std::vector<std::string> Visible(const TTavikOutputBox& Box) {
  std::vector<std::string> lines;
  for (int i = 0; i < Box.LineCount(); i++) lines.push_back(Box.Line(i).Text);
  return lines;
}

TEST(OutputBox, AddKeepsWhatFollowsTheLastLineBreak) {
  const struct {
    const char* Text;
    std::vector<std::string> Stored;
    const char* Remainder;
  } cases[] = {
      {"abc", {}, "abc"},
      {"abc\n", {"abc"}, ""},
      {"\n", {""}, ""},
      {"a\nb\nc", {"a", "b"}, "c"},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TTavikOutputBox box(nullptr);
    EXPECT_EQ(box.Add(c.Text), c.Remainder);
    box.Flush();
    EXPECT_EQ(Visible(box), c.Stored);
  }
}

TEST(OutputBox, FlushDropsWhatAClearLineComesAfterAndStripsFlags) {
  TTavikOutputBox box(nullptr);
  box.Add("old\n");
  box.Flush();
  box.Add("a\n" + Flagged(uint32_t(EOutputLineFlag::CLEAR), "") + "\nb\n" +
          Flagged(EOutputLineFlag::YELLOW | EOutputLineFlag::RED, "warned") + "\n");
  box.Flush();
  EXPECT_EQ(Visible(box), (std::vector<std::string>{"b", "warned"}));
  EXPECT_EQ(box.Line(1).Flags, EOutputLineFlag::YELLOW | EOutputLineFlag::RED);
  // Clear itself is a clear line.
  box.Clear();
  box.Flush();
  EXPECT_TRUE(Visible(box).empty());
}

TEST(OutputBox, ColourFlagsPaintTheLineBackground) {
  EnsureTavikComponentTheme();
  const uint32_t background = TavikComponentTheme->ColorBackground;
  TTavikOutputBox box(nullptr);
  box.resize(400, 200);
  const EOutputLineFlags lines[] = {0, uint32_t(EOutputLineFlag::YELLOW),
                                    EOutputLineFlag::YELLOW | EOutputLineFlag::RED,
                                    EOutputLineFlag::RED | EOutputLineFlag::GREEN, uint32_t(EOutputLineFlag::GREEN)};
  for (EOutputLineFlags flags : lines) box.Add(Flagged(flags, "x") + "\n");
  box.Flush();
  box.show();
  QApplication::processEvents();
  const QImage image = box.grab().toImage();
  const int height = int(box.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0L));
  // Amber wins over red, red over green; alpha 115 over the background.
  const uint32_t expected[] = {background, TTavikOutputBox::LineColor(uint32_t(EOutputLineFlag::YELLOW), background),
                               TTavikOutputBox::LineColor(uint32_t(EOutputLineFlag::YELLOW), background),
                               TTavikOutputBox::LineColor(uint32_t(EOutputLineFlag::RED), background),
                               TTavikOutputBox::LineColor(uint32_t(EOutputLineFlag::GREEN), background)};
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    const QColor pixel = image.pixelColor(300, i * height + height / 2);
    const uint32_t bgr = uint32_t(pixel.red()) | uint32_t(pixel.green()) << 8 | uint32_t(pixel.blue()) << 16;
    EXPECT_EQ(bgr, expected[i]);
  }
  EXPECT_EQ(TTavikOutputBox::LineColor(uint32_t(EOutputLineFlag::GREEN), 0x000000),
            uint32_t((0x22 * 115 + 127) / 255 | ((0x8B * 115 + 127) / 255) << 8 | ((0x22 * 115 + 127) / 255) << 16));
}

// What the box shows, line by line, with the colour marker each line has.
std::vector<std::string> Shown(TTavikOutputBox& Box) {
  std::vector<std::string> lines;
  const int count = int(Box.SendScintilla(QsciScintilla::SCI_GETLINECOUNT));
  for (int i = 0; i < count; i++) {
    const int markers = int(Box.SendScintilla(QsciScintilla::SCI_MARKERGET, (unsigned long)i));
    lines.push_back(Box.text(i).remove('\n').toStdString() + (markers != 0 ? "|" + std::to_string(markers) : ""));
  }
  return lines;
}

TEST(OutputBox, OneFlushKeepsEachLinesColourAfterTheLinesShown) {
  TTavikOutputBox box(nullptr);
  box.Add("first\n");
  box.Flush();
  box.Add(Flagged(uint32_t(EOutputLineFlag::GREEN), "g") + "\nplain\n" +
          Flagged(uint32_t(EOutputLineFlag::RED), "r") + "\n" + Flagged(uint32_t(EOutputLineFlag::YELLOW), "y") + "\n");
  box.Flush();
  // Markers 1 amber, 2 red, 3 green as bits.
  EXPECT_EQ(Shown(box), (std::vector<std::string>{"first", "g|8", "plain", "r|4", "y|2"}));
  // The horizontal range knows the longest line at once.
  EXPECT_EQ(box.HorzScrollBar->Max(), 6);
}

TEST(OutputBox, HistoryKeepsTheNewestLinesAndSaysHowManyWent) {
  TTavikOutputBox box(nullptr);
  box.HistoryLines = 3;
  box.Add("a\nb\nc\nd\ne\n");
  box.Flush();
  EXPECT_EQ(Shown(box), (std::vector<std::string>{"(2 older lines dropped)", "c", "d", "e"}));
  box.Add(Flagged(uint32_t(EOutputLineFlag::RED), "f") + "\ng\n");
  box.Flush();
  EXPECT_EQ(Shown(box), (std::vector<std::string>{"(4 older lines dropped)", "e", "f|4", "g"}));
  EXPECT_EQ(Visible(box), (std::vector<std::string>{"(4 older lines dropped)", "e", "f", "g"}));
  // The byte bound alone: the newest line stays, however long.
  box.HistoryLines = 1000;
  box.HistoryBytes = 40;
  box.Add(std::string(50, 'x') + "\n");
  box.Flush();
  EXPECT_EQ(Shown(box), (std::vector<std::string>{"(7 older lines dropped)", std::string(50, 'x')}));
  // A clear starts the count anew.
  box.Clear();
  box.Add("h\n");
  box.Flush();
  EXPECT_EQ(Shown(box), (std::vector<std::string>{"h"}));
}

// Memory follows the text the box keeps, not the text that passed through
// it: no undo history, lines that arrive faster than the flushes take them
// bounded as well, and the memory a burst or a clear took goes back. The
// component keeps two bytes a character (text and style) and the box a
// copy of each line.
TEST(OutputBox, AFloodKeepsNoMoreMemoryThanTheHistory) {
  const int64_t mib = int64_t{1} << 20;
  const size_t cap = size_t(32 * mib);
  const int64_t bound = int64_t(6 * cap);
  std::string chunk;
  for (int i = 0; chunk.size() < size_t(4 * mib); i++) chunk += std::string(500, char('a' + i % 26)) + "\n";
  const int64_t before = ResidentBytes();
  TTavikOutputBox box(nullptr);
  box.HistoryBytes = cap;
  ResetPeakResident();
  // 512 MiB through the flushes, 16 times what the box keeps.
  for (int i = 0; i < 128; i++) {
    box.Add(chunk);
    box.Flush();
  }
  if (FreedMemoryIsReused) {
    EXPECT_LT(PeakResidentBytes() - before, bound);
  }
  EXPECT_LE(box.JoinedText().size(), cap);
  EXPECT_EQ(box.SendScintilla(QsciScintilla::SCI_GETUNDOCOLLECTION), 0);
  EXPECT_EQ(box.SendScintilla(QsciScintilla::SCI_CANUNDO), 0);
  // 512 MiB added before one flush: the buffer keeps no more than the box.
  for (int i = 0; i < 128; i++) box.Add(chunk);
  if (FreedMemoryIsReused) {
    EXPECT_LT(PeakResidentBytes() - before, bound);
  }
  box.Flush();
  EXPECT_LE(box.JoinedText().size(), cap);
  EXPECT_EQ(box.Line(box.LineCount() - 1).Text, chunk.substr(chunk.size() - 501, 500));
  // Quiet again, the box holds what it keeps and little more.
  box.Flush();
  if (FreedMemoryIsReused) {
    EXPECT_LT(ResidentBytes() - before, int64_t(4 * cap));
  }
  box.Clear();
  box.Flush();
  if (FreedMemoryIsReused) {
    EXPECT_LT(ResidentBytes() - before, int64_t(cap / 2));
  }
}

// What the buffer's own bound drops before a flush is dropped as the flush
// would have: a clear among it clears, the front flag brings the tab, and
// the count says how many went since the clear.
TEST(OutputBox, TheBufferDropsAsTheHistoryWould) {
  TTavikOutputBox box(nullptr);
  box.Add("old\n");
  box.Flush();
  box.HistoryLines = 3;
  box.Add("a\n" + Flagged(uint32_t(EOutputLineFlag::CLEAR), "") + "\nb\n" + Flagged(uint32_t(EOutputLineFlag::RED), "c") +
          "\nd\ne\n");
  box.Flush();
  EXPECT_EQ(Shown(box), (std::vector<std::string>{"(1 older lines dropped)", "c|4", "d", "e"}));
  box.Add("f\ng\nh\ni\n");
  box.Flush();
  EXPECT_EQ(Shown(box), (std::vector<std::string>{"(5 older lines dropped)", "g", "h", "i"}));
  // Lines that fill the bounds alone take the place of all that was shown.
  TTavikOutputBox fresh(nullptr);
  fresh.HistoryLines = 2;
  fresh.Add("a\n");
  fresh.Flush();
  fresh.Add("b\nc\n");
  fresh.Flush();
  EXPECT_EQ(Shown(fresh), (std::vector<std::string>{"(1 older lines dropped)", "b", "c"}));
}

// A line longer than the component lays out quickly shows as pieces of at
// most 64 KiB, cut between characters and coloured as the line; the texts
// the box gives back join them again byte for byte.
TEST(OutputBox, ALongLineShowsInPiecesAndCopiesWhole) {
  // Characters of one to four bytes: the cuts fall inside some of them.
  std::string line;
  while (line.size() < 50000000) line += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const size_t longest = 64 * 1024;
  TTavikOutputForm form(nullptr);
  TTavikOutputBox* box = form.TavikOutputBox;
  box->resize(400, 200);
  box->Add("before\n" + Flagged(uint32_t(EOutputLineFlag::RED), line) + "\nafter\n");
  box->Flush();
  box->show();
  box->repaint();
  const int count = box->LineCount();
  ASSERT_GE(count, 2 + int(line.size() / longest));
  EXPECT_EQ(int(box->SendScintilla(QsciScintilla::SCI_GETLINECOUNT)), count);
  size_t joined = 0;
  for (int i = 1; i + 1 < count; i++) {
    SCOPED_TRACE(i);
    const TOutputLine& piece = box->Line(i);
    EXPECT_LE(piece.Text.size(), longest);
    EXPECT_LE(size_t(box->SendScintilla(QsciScintilla::SCI_LINELENGTH, (unsigned long)i)),
              longest + 1);
    EXPECT_TRUE(QUtf8StringView(piece.Text).isValidUtf8());
    EXPECT_EQ(piece.Continued, i > 1);
    EXPECT_EQ(box->SendScintilla(QsciScintilla::SCI_MARKERGET, (unsigned long)i), 4);
    joined += piece.Text.size();
    if (HasFailure()) break;
  }
  EXPECT_EQ(joined, line.size());
  EXPECT_TRUE(box->JoinedLine(count / 2) == line);
  EXPECT_EQ(box->JoinedLine(count - 1), "after");

  // Copy All from the menu, Copy Line on a piece, and a selection copied
  // with the keys, across the pieces.
  QClipboard* clipboard = QApplication::clipboard();
  auto menuItem = [&](const QString& Caption, int Line) {
    form.ContextMenu->setProperty("box", QVariant::fromValue(static_cast<void*>(box)));
    form.ContextMenu->setProperty("line", Line);
    for (QAction* action : form.ContextMenu->actions())
      if (action->text() == Caption) action->trigger();
    return clipboard->text().toStdString();
  };
  EXPECT_TRUE(menuItem("Copy All", 0) == "before\n" + line + "\nafter");
  EXPECT_TRUE(menuItem("Copy Line", count / 2) == line);
  box->SendScintilla(QsciScintilla::SCI_SETSEL, 3UL, long(box->SendScintilla(QsciScintilla::SCI_GETLENGTH)) - 2);
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QApplication::sendEvent(box, &copy);
  EXPECT_TRUE(clipboard->text().toStdString() == "ore\n" + line + "\naft");
}

TEST(OutputBox, LinksFollowTheirRulesInOrder) {
  const struct {
    std::string Line;
    int Column;
    std::string ErrorFile;
    int ErrorLine, ErrorColumn;
    std::string LinkFile, LinkURL;
  } cases[] = {
      {"Runtime error: \"x\" at line 12, column 5 in file \"/x/y.tavik\"", 0, "/x/y.tavik", 12, 5, "", ""},
      {"  1) Line 4 in \"main\" in file \"/x/y.tavik\"", 3, "/x/y.tavik", 4, 0, "", ""},
      {"  0) Line 1 in function \"P\" in file \"Untitled\"", 0, "Untitled", 1, 0, "", ""},
      {"Saved to \"/tmp/a b.png\" just now", 12, "", -1, 0, "/tmp/a b.png", ""},
      {"see \"https://example.org/x\"", 8, "", -1, 0, "", "https://example.org/x"},
      {"see \"www.example.org\"", 6, "", -1, 0, "", "www.example.org"},
      {"no quotes here", 3, "", -1, 0, "", ""},
      {"one \"quote only", 8, "", -1, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    const TOutputLink link = FindOutputLink(c.Line, c.Column);
    EXPECT_EQ(link.ErrorFile, c.ErrorFile);
    if (!c.ErrorFile.empty()) {
      EXPECT_EQ(link.ErrorLine, c.ErrorLine);
      EXPECT_EQ(link.ErrorColumn, c.ErrorColumn);
      EXPECT_EQ(link.Length, int(c.Line.size()));
    }
    EXPECT_EQ(link.LinkFile, c.LinkFile);
    EXPECT_EQ(link.LinkURL, c.LinkURL);
  }
  // Only links that lead somewhere are offered.
  EXPECT_TRUE(IsUsableLink(FindOutputLink("  0) Line 1 in function \"P\" in file \"Untitled\"", 0)));
  EXPECT_FALSE(IsUsableLink(FindOutputLink("  1) Line 4 in \"main\" in file \"/no/such.tavik\"", 0)));
  EXPECT_TRUE(IsUsableLink(FindOutputLink("see \"https://example.org/x\"", 8)));
  EXPECT_TRUE(IsUsableLink(FindOutputLink("folder \"/tmp\"", 9)));
}

TEST(CrashLog, NameAndLines) {
  // 7 March, 14:05:09.
  const TDateTime time = EncodeDateTime({2026, 3, 7, 14, 5, 9, 0});
  EXPECT_EQ(CrashLogName(time), "07-03_14-05-09.crash");
  const TStringArray lines = CrashLogLines("", "ETavikException", {"frame 0", "frame 1"});
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Tavik 2000 encountered an unhandled exception.");
  EXPECT_TRUE(lines[1].starts_with("Tavik commit: ")) << lines[1];
  EXPECT_EQ(lines[1].size(), std::string("Tavik commit: ").size() + 7);
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Exception: ");
  EXPECT_EQ(lines[4], "Exception Class: ETavikException");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "frame 0");
}

TEST(RecentFiles, NewestFirstWithoutDuplicatesAtMostTen) {
  TStringArray files;
  for (int i = 1; i <= 11; i++) AddRecentFileTo(files, "/s/" + std::to_string(i));
  ASSERT_EQ(files.size(), 10u);
  EXPECT_EQ(files.front(), "/s/11");
  EXPECT_EQ(files.back(), "/s/2");
  AddRecentFileTo(files, "/s/5");
  EXPECT_EQ(files.size(), 10u);
  EXPECT_EQ(files.front(), "/s/5");
  EXPECT_EQ(std::count(files.begin(), files.end(), "/s/5"), 1);
}

TEST(RecentFiles, LongPathsAreCutToEightyCharacters) {
  const std::string shortPath = "/home/user/Scripts/a.tavik";
  EXPECT_EQ(RecentFileCaption(shortPath), shortPath);
  const std::string longPath = "/home/user/" + std::string(60, 'd') + "/" + std::string(40, 'e') + "/script.tavik";
  const std::string caption = RecentFileCaption(longPath);
  EXPECT_EQ(caption.size(), 80u);
  EXPECT_TRUE(caption.starts_with("/home/...")) << caption;
  EXPECT_TRUE(longPath.ends_with(caption.substr(9))) << caption;
  // Without two separators early enough the caption starts with "...".
  const std::string flat = std::string(100, 'x') + "/a";
  EXPECT_EQ(RecentFileCaption(flat), "..." + flat.substr(flat.size() - 77));
}

TEST(MenuBar, KeysMoveTheHotTitle) {
  constexpr int titles = 7;
  const struct {
    int Key, Hot;
    TMenuBarKeyResult Result;
  } cases[] = {
      {Qt::Key_Alt, -1, {0, true, false}},        {Qt::Key_Alt, 0, {1, true, false}},
      {Qt::Key_Alt, 6, {0, true, false}},         {Qt::Key_Right, 1, {2, true, false}},
      {Qt::Key_Right, 6, {0, true, false}},       {Qt::Key_Left, 0, {6, true, false}},
      {Qt::Key_Return, 3, {3, true, true}},       {Qt::Key_Escape, 2, {-1, true, false}},
      {Qt::Key_Return, -1, {-1, false, false}},   {Qt::Key_Right, -1, {-1, false, false}},
      {Qt::Key_Escape, -1, {-1, false, false}},   {Qt::Key_A, 2, {-1, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    SCOPED_TRACE(c.Hot);
    const TMenuBarKeyResult result = MenuBarKey(c.Key, c.Hot, titles);
    EXPECT_EQ(result.HotIndex, c.Result.HotIndex);
    EXPECT_EQ(result.Swallow, c.Result.Swallow);
    EXPECT_EQ(result.Open, c.Result.Open);
  }
}

}  // namespace
