#include "ide/shell/form_findinfiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/fs.h"
#include "core/settings.h"
#include "core/threading.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_edit.h"
#include "ide/widgets/gui_application.h"
#include "tests/ide/resident_memory.h"

namespace {

TEST(FindInFiles, MatchLinesPadTheNumberAndTrimTheText) {
  EXPECT_EQ(MatchLineText(5, " \t foo  bar \r"), "  Line 5    -> foo  bar");
  EXPECT_EQ(MatchLineText(999, "x"), "  Line 999  -> x");
  EXPECT_EQ(MatchLineText(12345, "x"), "  Line 12345 -> x");
  EXPECT_EQ(MatchesLabelText(0, 0), "Matches: 0");
  EXPECT_EQ(MatchesLabelText(4, 2), "Matches: 4 in 2 files");
  EXPECT_EQ(MatchesLabelText(4, 2, ESearchEnd::LIMIT), "Matches: 4 in 2 files (stopped at the limit)");
  EXPECT_EQ(MatchesLabelText(4, 2, ESearchEnd::STOPPED), "Matches: 4 in 2 files (search stopped)");
  EXPECT_EQ(MatchesLabelText(0, 0, ESearchEnd::STOPPED), "Matches: 0 (search stopped)");
  EXPECT_EQ(SearchStoppedText(100000, "/d/big.log", true, 0),
            "Search stopped after 100000 matches; the rest of /d/big.log was not searched");
  EXPECT_EQ(SearchStoppedText(5, "/d/b.txt", true, 1),
            "Search stopped after 5 matches; the rest of /d/b.txt and 1 other file were not searched");
  EXPECT_EQ(SearchStoppedText(5, "/d/c.txt", false, 3),
            "Search stopped after 5 matches; /d/c.txt and 3 other files were not searched");
}

class Fixture : public ::testing::Test {
protected:
  void SetUp() override {
    Root = Dir.path().toStdString();
    Write("a.txt", "first line\n  Needle and needle\nneedles\n");
    Write("bin.dat", std::string("needle\0\0\x01\x02 binary", 17));
    std::filesystem::create_directory(Root + "/sub");
    Write("sub/c.txt", std::string(12344, '\n') + "needle\n");
  }
  void Write(const std::string& Name, const std::string& Text) {
    ASSERT_TRUE(TTavikFile::FileWrite(Root + "/" + Name, Text));
  }
  QTemporaryDir Dir;
  std::string Root;
};

TEST_F(Fixture, FilesAreSearchedByTheOptions) {
  const auto options = [](const std::string& Text, bool CaseSensitive = false, bool WholeWords = false) {
    TFindInFilesOptions o;
    o.SearchText = Text;
    o.CaseSensitive = CaseSensitive;
    o.WholeWords = WholeWords;
    return o;
  };
  const auto lines = [&](const std::string& File, const TFindInFilesOptions& Options) {
    std::vector<int> found;
    for (const auto& m : SearchFileForText(Root + "/" + File, Options).Matches) found.push_back(m.Line);
    return found;
  };
  EXPECT_EQ(lines("a.txt", options("needle")), (std::vector<int>{2, 2, 3}));
  EXPECT_EQ(lines("a.txt", options("needle", true)), (std::vector<int>{2, 3}));
  EXPECT_EQ(lines("a.txt", options("needle", false, true)), (std::vector<int>{2, 2}));
  EXPECT_EQ(lines("a.txt", options("")), (std::vector<int>{}));
  EXPECT_EQ(lines("bin.dat", options("needle")), (std::vector<int>{}));
  EXPECT_EQ(lines("sub/c.txt", options("needle")), (std::vector<int>{12345}));
}

// A file gives at most the matches asked for, also when the limit falls
// between two matches of one line, and tells whether it holds more.
TEST_F(Fixture, AFileSearchKeepsNoMoreThanItsLimit) {
  TFindInFilesOptions options;
  options.SearchText = "needle";
  const struct {
    size_t Limit;
    std::vector<int> Lines;
    bool More;
  } cases[] = {{0, {}, true}, {1, {2}, true}, {2, {2, 2}, true}, {3, {2, 2, 3}, false}, {4, {2, 2, 3}, false}};
  for (const auto& c : cases) {
    const TFileMatches found = SearchFileForText(Root + "/a.txt", options, c.Limit);
    std::vector<int> lines;
    for (const auto& m : found.Matches) lines.push_back(m.Line);
    EXPECT_EQ(lines, c.Lines) << c.Limit;
    EXPECT_EQ(found.More, c.More) << c.Limit;
  }
}

// A match on a long line keeps a piece of the line around it, marked where
// the line is cut, in whole characters; blanks at the line's ends are
// trimmed before the cut, so they neither take the piece nor mark it.
TEST_F(Fixture, ALongLineShowsAPieceAroundEachMatch) {
  const std::string cut = "\xE2\x80\xA6", wide = "\xC3\xA4";  // an ellipsis; a two-byte letter
  std::string filler;
  for (int i = 0; i < 3000; ++i) filler += i % 7 == 6 ? " " : wide;
  const std::string blanks(5000, ' ');
  Write("long.txt", "  first " + filler + " middle " + filler + " last\n" + blanks + "alone" + blanks + "\n");
  const struct {
    const char* Find;
    bool CutBefore, CutAfter;
  } cases[] = {{"first", false, true}, {"middle", true, true}, {"last", true, false}, {"alone", false, false}};
  for (const auto& c : cases) {
    TFindInFilesOptions options;
    options.SearchText = c.Find;
    const TFileMatches found = SearchFileForText(Root + "/long.txt", options);
    ASSERT_EQ(found.Matches.size(), 1u) << c.Find;
    const std::string& piece = found.Matches[0].Text;
    EXPECT_LE(piece.size(), 1000u) << c.Find;
    EXPECT_EQ(piece.starts_with(cut), c.CutBefore) << c.Find;
    EXPECT_EQ(piece.ends_with(cut), c.CutAfter) << c.Find;
    EXPECT_EQ(QString::fromUtf8(piece).toStdString(), piece) << c.Find;  // no character split
    EXPECT_NE(piece.find(c.Find), std::string::npos) << c.Find;
  }
  TFindInFilesOptions options;
  options.SearchText = "middle";
  const std::string piece = SearchFileForText(Root + "/long.txt", options).Matches[0].Text;
  EXPECT_NE(piece.find(wide + " middle " + wide), std::string::npos) << piece;
  EXPECT_GE(piece.find("middle"), 50u);  // with some of what comes before it
  options.SearchText = "alone";
  EXPECT_EQ(SearchFileForText(Root + "/long.txt", options).Matches[0].Text, "alone");
}

// Read a few bytes at a time, a search finds what it finds with the whole
// file in one piece, and the same pieces of the lines: matches across the
// pieces' bounds, words bounded there, a line's carriage return, lines far
// longer than a piece with blanks and two-byte letters at both ends (the
// text a piece shows is read again), and the limit.
TEST_F(Fixture, APieceAtATimeFindsWhatTheWholeFileFinds) {
  const std::string wide = "\xC3\xA4";
  std::string lines;
  for (int i = 0; i < 60; ++i)
    lines += std::string(size_t(i % 7), ' ') + "ab needle" + std::string(size_t(i % 5), 'x') + " Needle_x needle\r\n";
  std::string longLine = std::string(700, ' ') + "needle ";
  for (int i = 0; i < 400; ++i) longLine += (i % 3 ? wide : "y") + std::string(i % 50 == 0 ? "needle" : "");
  longLine += " needle" + std::string(900, '\t');
  Write("short.txt", lines + "one\rtwo\rnee\r\n");
  Write("long.txt", "first\n" + longLine + "\n" + longLine + "needle");
  Write("blank.txt", "  \n" + std::string(2000, ' ') + "\nend   \n");
  const struct {
    const char* File;
    std::string Text;
    bool CaseSensitive, WholeWords;
    size_t Limit;
  } cases[] = {{"short.txt", "needle", false, false, SIZE_MAX}, {"short.txt", "needle", true, true, SIZE_MAX},
               {"short.txt", "needle", false, false, 70},       {"short.txt", "e\r", false, false, SIZE_MAX},
               {"long.txt", "needle", false, false, SIZE_MAX},  {"long.txt", wide + "y", false, false, SIZE_MAX},
               {"long.txt", "needle", false, true, 5},          {"blank.txt", "  ", false, false, SIZE_MAX}};
  for (const auto& c : cases) {
    TFindInFilesOptions options;
    options.SearchText = c.Text;
    options.CaseSensitive = c.CaseSensitive;
    options.WholeWords = c.WholeWords;
    const std::string file = Root + "/" + c.File;
    const TFileMatches whole = SearchFileInPieces(file, options, c.Limit, nullptr, size_t(1) << 20);
    ASSERT_FALSE(whole.Matches.empty()) << c.File << " " << c.Text;
    for (const size_t bytes : {16, 17, 31, 64, 333, 1000, 4096}) {
      const TFileMatches pieces = SearchFileInPieces(file, options, c.Limit, nullptr, bytes);
      EXPECT_EQ(pieces.More, whole.More) << c.File << " " << c.Text << " " << bytes;
      ASSERT_EQ(pieces.Matches.size(), whole.Matches.size()) << c.File << " " << c.Text << " " << bytes;
      for (size_t i = 0; i < whole.Matches.size(); ++i) {
        EXPECT_EQ(pieces.Matches[i].Line, whole.Matches[i].Line) << c.File << " " << c.Text << " " << bytes << " #" << i;
        EXPECT_EQ(pieces.Matches[i].Text, whole.Matches[i].Text) << c.File << " " << c.Text << " " << bytes << " #" << i;
      }
    }
  }
  // What the whole read finds, as the view lists it.
  TFindInFilesOptions options;
  options.SearchText = "e\r";
  // One inside a line; none with a line break's carriage return, which no line holds.
  EXPECT_EQ(SearchFileForText(Root + "/short.txt", options).Matches.size(), 1u);
  options.SearchText = "  ";
  const TFileMatches blanks = SearchFileForText(Root + "/blank.txt", options);
  ASSERT_EQ(blanks.Matches.size(), 1002u);
  EXPECT_EQ(blanks.Matches[0].Line, 1);
  EXPECT_EQ(blanks.Matches[1].Line, 2);
  EXPECT_EQ(blanks.Matches[1].Text, "");
  EXPECT_EQ(blanks.Matches.back().Text, "end");
}

// Runs the window's events and the worker's hand-overs until Done, for a
// minute at most; whether Done.
bool PumpUntil(const std::function<bool()>& Done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Done() && std::chrono::steady_clock::now() < end) {
    DrainMainThreadQueue();
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return Done();
}

class FindWindow : public Fixture {
protected:
  void SetUp() override {
    Fixture::SetUp();
    CreateTavikSettings();
    Form = std::make_unique<TTavikFindInFilesForm>();
  }
  void TearDown() override {
    Form.reset();
    FreeTavikSettings();
  }
  void Search(const std::string& Text, bool SubDirs, const std::string& Location = "") {
    Form->SearchEdit->Edit->SetText(Text);
    Form->LocationEdit->Edit->SetText(Location.empty() ? Root : Location);
    Form->OptionsGroup->SetChecked(0, SubDirs);
    Form->FindButton->Click();
    WaitForSearch();
  }
  void WaitForSearch() { ASSERT_TRUE(PumpUntil([&] { return !Form->Searching(); })); }
  std::unique_ptr<TTavikFindInFilesForm> Form;
};

TEST_F(FindWindow, ResultLinesLabelsAndLinks) {
  Search("needle", false);
  EXPECT_EQ(Form->Results->Text(),
            Root + "/a.txt\n  Line 2    -> Needle and needle\n  Line 2    -> Needle and needle\n"
                   "  Line 3    -> needles\n");
  EXPECT_EQ(Form->MatchesLabel->text().toStdString(), "Matches: 3 in 1 files");
  EXPECT_EQ(Form->OpenAllLabel->text().toStdString(), "(click to open all files)");
  EXPECT_TRUE(Form->FindButton->isEnabled());
  const TResultsMemo::TLineInfo* file = Form->Results->LineInfo(0);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->IsFile);
  const TResultsMemo::TLineInfo* match = Form->Results->LineInfo(3);
  ASSERT_NE(match, nullptr);
  EXPECT_TRUE(match->IsMatch);
  EXPECT_EQ(match->Line, 3);
  EXPECT_EQ(match->FileName, Root + "/a.txt");
  EXPECT_EQ(Form->Results->LineInfo(4), nullptr);  // the empty line after the file
  EXPECT_EQ(Form->Results->LineInfo(-1), nullptr);
  EXPECT_EQ(Form->Results->LineInfo(99), nullptr);

  Search("needle", true);
  EXPECT_EQ(Form->MatchesLabel->text().toStdString(), "Matches: 4 in 2 files");
  EXPECT_NE(Form->Results->Text().find("  Line 12345 -> needle"), std::string::npos);

  Search("", true);
  EXPECT_EQ(Form->MatchesLabel->text().toStdString(), "Matches: 0");
  Search("needle", false);
  Form->close();
  EXPECT_EQ(TavikSettings().General.FindInFilesLocation->AsString(), Root);
  EXPECT_EQ(TavikSettings().General.FindInFilesSearch->AsString(), "needle");
}

// Match lines are links over their text without the leading blanks; a file
// line has its own colour and is no link.
TEST_F(FindWindow, LinksCoverTheTrimmedMatchLine) {
  Form->resize(700, 400);
  Form->show();
  Search("needles", false);
  TResultsMemo* view = Form->Results;
  ASSERT_EQ(view->Text(), Root + "/a.txt\n  Line 3    -> needles\n");
  QApplication::processEvents();
  const auto pointAt = [&](int Line, int Column) {
    const long position = view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, Line) + Column;
    return QPoint(int(view->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, position)) + 1,
                  int(view->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, position)) + 2);
  };
  const int end = int(std::string("  Line 3    -> needles").size());
  const struct {
    int Line, Column, Link;
  } cases[] = {{1, 0, -1}, {1, 1, -1}, {1, 2, 1}, {1, end - 1, 1}, {1, end + 3, -1}, {0, 3, -1}, {2, 0, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(view->LinkAt(pointAt(c.Line, c.Column)), c.Link) << c.Line << ":" << c.Column;

  // Hovering a link draws it in the link colour; leaving the view clears it.
  QMouseEvent move(QEvent::MouseMove, pointAt(1, 5), view->viewport()->mapToGlobal(pointAt(1, 5)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &move);
  EXPECT_EQ(view->HoveredLink(), 1);
  const auto indicatorsAt = [&](int Line, int Column) {
    return view->SendScintilla(QsciScintilla::SCI_INDICATORALLONFOR,
                               view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, Line) + Column);
  };
  EXPECT_NE(indicatorsAt(1, 5), 0);
  EXPECT_EQ(indicatorsAt(1, 1), 0);                   // the blanks are not part of it
  EXPECT_EQ(indicatorsAt(0, 3), indicatorsAt(0, 0));  // the file line's own colour, all along
  EXPECT_NE(indicatorsAt(0, 3), 0);
  EXPECT_NE(indicatorsAt(0, 3), indicatorsAt(1, 5));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view, &leave);
  EXPECT_EQ(view->HoveredLink(), -1);
  EXPECT_EQ(indicatorsAt(1, 5), 0);
}

// The expected view of the files, in their order: the lines of each file
// with a match, and the label.
struct TExpected {
  std::string View, Label;
};
TExpected ExpectedOf(const std::vector<std::string>& Files, const std::string& Text,
                     ESearchEnd End = ESearchEnd::WHOLE) {
  TFindInFilesOptions options;
  options.SearchText = Text;
  TExpected expected;
  int matches = 0, files = 0;
  bool first = true;
  for (const std::string& file : Files) {
    const TFileMatches found = SearchFileForText(file, options);
    if (found.Matches.empty()) continue;
    matches += int(found.Matches.size());
    ++files;
    for (const TResultsMemo::TLine& line : TResultsMemo::LinesOf(found)) {
      if (!first) expected.View += '\n';
      expected.View += line.Text;
      first = false;
    }
  }
  expected.Label = MatchesLabelText(matches, files, End);
  return expected;
}

// Many matches go into the view a batch at a time (not a line at a time,
// nor all at once), complete and in the listing's order.
TEST_F(FindWindow, ManyResultsComeInBatchesCompleteAndInOrder) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "  needle " + std::to_string(i) + "\n";
  for (int f = 0; f < 30; ++f) Write("f" + std::to_string(f) + ".txt", text);
  int appends = 0;
  QObject::connect(Form->Results, &QsciScintillaBase::SCN_MODIFIED,
                   [&](int, int Type, const char*, int, int, int, int, int, int, int) {
                     if (Type & QsciScintillaBase::SC_MOD_INSERTTEXT) ++appends;
                   });
  Search("needle", false);
  const TExpected expected = ExpectedOf(TTavikDir::DirListFiles(Root, false), "needle");
  EXPECT_EQ(Form->Results->Text(), expected.View);
  EXPECT_EQ(expected.Label, "Matches: 15003 in 31 files");
  EXPECT_EQ(Form->MatchesLabel->text().toStdString(), expected.Label);
  const int lines = 15003 + 31 * 2;
  EXPECT_GT(appends, 1);
  EXPECT_LT(appends, lines / 100);
}

// While the worker is still searching, what it found is in the view; Escape
// closes the window and ends the search, which the label says with what it
// found: nothing more arrives, and the next search starts afresh.
TEST_F(FindWindow, ResultsShowWhileSearchingAndEscapeEndsTheSearch) {
  for (int f = 0; f < 4; ++f) Write("f" + std::to_string(f) + ".txt", "needle " + std::to_string(f) + "\n");
  // The worker waits at the third file with a match, in the listing's order.
  const std::vector<std::string> files = TTavikDir::DirListFiles(Root, false);
  std::vector<std::string> before;
  for (int found = 0; before.size() < files.size(); before.push_back(files[before.size()]))
    if (ExpectedOf({files[before.size()]}, "needle").Label != "Matches: 0" && ++found == 3) break;
  ASSERT_LT(before.size(), files.size());
  const std::string held = files[before.size()];
  std::mutex lock;
  std::condition_variable changed;
  bool reached = false, released = false;
  auto token = std::make_shared<int>();
  const std::weak_ptr<int> worker = token;
  Form->SearchFile = [&, token](const std::string& File, const TFindInFilesOptions& Options, size_t Limit,
                                const std::atomic<bool>* Stop) {
    if (File == held) {
      std::unique_lock<std::mutex> guard(lock);
      reached = true;
      changed.notify_all();
      changed.wait(guard, [&] { return released; });
    }
    return SearchFileForText(File, Options, Limit, Stop);
  };
  token.reset();
  Form->show();
  Form->SearchEdit->Edit->SetText("needle");
  Form->LocationEdit->Edit->SetText(Root);
  Form->OptionsGroup->SetChecked(0, false);
  Form->FindButton->Click();
  Form->SearchFile = SearchFileForText;  // only the worker holds the token now
  {
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return reached; }));
  }
  const TExpected listed = ExpectedOf(before, "needle", ESearchEnd::STOPPED);
  ASSERT_TRUE(PumpUntil([&] { return Form->Results->Text() == listed.View; })) << Form->Results->Text();
  EXPECT_TRUE(Form->Searching());
  EXPECT_FALSE(Form->FindButton->isEnabled());
  EXPECT_TRUE(Form->Results->isVisible());

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  QApplication::sendEvent(Form->SearchEdit->Edit, &escape);
  EXPECT_TRUE(Form->isHidden());
  EXPECT_FALSE(Form->Searching());
  EXPECT_TRUE(Form->FindButton->isEnabled());
  EXPECT_EQ(Form->MatchesLabel->text().toStdString(), listed.Label);
  {
    std::lock_guard<std::mutex> guard(lock);
    released = true;
    changed.notify_all();
  }
  // Once the worker is gone, what it handed over is all queued.
  ASSERT_TRUE(PumpUntil([&] { return worker.expired(); }));
  DrainMainThreadQueue();
  QApplication::processEvents();
  EXPECT_EQ(Form->Results->Text(), listed.View);

  Search("needle", false);
  EXPECT_EQ(Form->Results->Text(), ExpectedOf(files, "needle").View);
}

// A file of the texts at their offsets and holes between them ("truncate
// -s" makes one), which read as zero bytes; zero bytes count as blanks.
void WriteSparse(const std::string& File, const std::vector<std::pair<int64_t, std::string>>& Pieces) {
  const int fd = open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  for (const auto& [at, text] : Pieces) ASSERT_EQ(pwrite(fd, text.data(), text.size(), at), ssize_t(text.size()));
  close(fd);
}

// Lines enough that the file begins as text does: a file is text by its
// first 2048 bytes.
std::string TextHead() {
  std::string text;
  for (int i = 0; i < 199; ++i) text += "a line of the log\n";
  return text;
}

// The descriptors of this process open on File, with the offset each has
// read to (-1 when it cannot be read).
std::vector<int64_t> ReadOffsets(const std::string& File) {
  std::vector<int64_t> offsets;
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(fd.path(), ignored) != File) continue;
    offsets.push_back(-1);  // unless it can be read
    std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
    for (std::string line; std::getline(info, line);)
      if (line.starts_with("pos:")) offsets.back() = std::stoll(line.substr(4));
  }
  return offsets;
}

// A 2 GiB file is searched a piece at a time: the memory the search takes
// stays a few megabytes, and the matches before, inside and after a line of
// 2 GiB of zero bytes are found at their lines.
TEST_F(FindWindow, AHugeFileIsSearchedInBoundedMemory) {
  std::filesystem::create_directory(Root + "/huge");
  const std::string file = Root + "/huge/huge.log";
  const int64_t size = int64_t(2) << 30;
  WriteSparse(file, {{0, "needle at the start\n" + TextHead()}, {size / 2, "needle"}, {size, "\nneedle at the end\n"}});
  QApplication::processEvents();
  malloc_trim(0);
  const int64_t start = ResidentBytes();
  ResetPeakResident();
  Search("needle", false, Root + "/huge");
  const int64_t added = PeakResidentBytes() - start;
  EXPECT_EQ(Form->Results->Text(), file + "\n  Line 1    -> needle at the start\n  Line 201  -> needle\n"
                                          "  Line 202  -> needle at the end\n");
  EXPECT_EQ(Form->MatchesLabel->text().toStdString(), "Matches: 3 in 1 files");
  EXPECT_LT(added, int64_t(64) << 20) << "the search took " << (added >> 20) << " MiB";
}

// Escape while the worker is inside a file (of a terabyte: it would read it
// for minutes) ends the search there: the worker lets the file go, and the
// label says the search was stopped.
TEST_F(FindWindow, EscapeStopsTheSearchInsideAFile) {
  std::filesystem::create_directory(Root + "/endless");
  const std::string file = Root + "/endless/endless.log";
  WriteSparse(file, {{0, "needle\n" + TextHead()}, {int64_t(1) << 40, "\n"}});
  Form->show();
  Form->SearchEdit->Edit->SetText("needle");
  Form->LocationEdit->Edit->SetText(Root + "/endless");
  Form->FindButton->Click();
  const auto inside = [&] {
    const std::vector<int64_t> offsets = ReadOffsets(file);
    return !offsets.empty() && offsets[0] > 0;
  };
  ASSERT_TRUE(PumpUntil([&] { return inside() || !Form->Searching(); }));
  ASSERT_TRUE(Form->Searching()) << Form->MatchesLabel->text().toStdString();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  QApplication::sendEvent(Form->SearchEdit->Edit, &escape);
  EXPECT_TRUE(Form->isHidden());
  EXPECT_FALSE(Form->Searching());
  EXPECT_EQ(Form->MatchesLabel->text().toStdString(), "Matches: 0 (search stopped)");
  ASSERT_TRUE(PumpUntil([&] { return ReadOffsets(file).empty(); })) << "the worker still reads the file";
}

// A search keeps its limit of matches, then stops and says so in the list's
// last line: one line of a minified file or a log with matches every few
// bytes would otherwise list them by the million.
TEST_F(FindWindow, ASearchStopsKeepingMatchesAtItsLimit) {
  const size_t limit = FindInFilesMatchLimit;
  std::string line;
  for (size_t i = 0; i < limit + 5000; ++i) line += "xyzabcdefg";
  std::filesystem::create_directory(Root + "/huge");
  Write("huge/huge.txt", line + "\n");
  Form->SearchEdit->Edit->SetText("xyz");
  Form->LocationEdit->Edit->SetText(Root + "/huge");
  Form->FindButton->Click();
  WaitForSearch();
  EXPECT_EQ(size_t(Form->MatchCount), limit);
  EXPECT_EQ(Form->MatchesLabel->text().toStdString(), MatchesLabelText(int(limit), 1, ESearchEnd::LIMIT));
  // The file, its matches, an empty line and the stop line.
  const int lines = Form->Results->LineCount();
  ASSERT_EQ(size_t(lines), limit + 3);
  EXPECT_EQ(Form->Results->LineText(lines), SearchStoppedText(limit, Root + "/huge/huge.txt", true, 0));
  EXPECT_EQ(Form->Results->LineInfo(lines - 1), nullptr);
  EXPECT_EQ(Form->Results->LineText(lines - 1), "");
  const TResultsMemo::TLineInfo* last = Form->Results->LineInfo(lines - 3);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->IsMatch);
}

// The stop line names the file the search stopped in and counts the files
// of the listing after it; a search whose matches come to the limit
// exactly lists them all without one.
TEST_F(FindWindow, TheStopLineNamesWhereTheSearchStopped) {
  const std::string root = Root + "/stop";
  std::filesystem::create_directory(root);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) Write(std::string("stop/") + name, "needle needle\n");
  Write("stop/plain.txt", "nothing here\n");
  const std::vector<std::string> listed = TTavikDir::DirListFiles(root, false);
  std::vector<std::string> matching;
  for (const std::string& file : listed)
    if (!file.ends_with("plain.txt")) matching.push_back(file);
  ASSERT_EQ(matching.size(), 3u);
  const auto left = [&](const std::string& File) {
    return listed.end() - std::find(listed.begin(), listed.end(), File) - 1;
  };
  TFindInFilesOptions options;
  options.SearchText = "needle";
  const struct {
    size_t Limit;
    int StopIn, Listed;  // the file of the matching ones the search stops in, -1 for none; its matches listed
  } cases[] = {{6, -1, 0}, {3, 1, 1}, {2, 1, 0}, {5, 2, 1}, {1, 0, 1}};
  for (const auto& c : cases) {
    Form->MatchLimit = c.Limit;
    Search("needle", false, root);
    std::string view;
    const auto add = [&](TFileMatches Found, size_t Keep) {
      Found.Matches.resize(Keep);
      for (const TResultsMemo::TLine& line : TResultsMemo::LinesOf(Found)) view += line.Text + "\n";
    };
    const int whole = c.StopIn < 0 ? 3 : c.StopIn;
    for (int f = 0; f < whole; ++f) add(SearchFileForText(matching[size_t(f)], options), 2);
    if (c.StopIn >= 0) {
      const std::string& file = matching[size_t(c.StopIn)];
      if (c.Listed > 0) add(SearchFileForText(file, options), size_t(c.Listed));
      view += SearchStoppedText(c.Limit, file, c.Listed > 0, size_t(left(file)));
    } else {
      view.pop_back();
    }
    EXPECT_EQ(Form->Results->Text(), view) << c.Limit;
    EXPECT_EQ(Form->MatchesLabel->text().toStdString(),
              MatchesLabelText(int(c.Limit), c.StopIn < 0 ? 3 : whole + (c.Listed > 0),
                               c.StopIn >= 0 ? ESearchEnd::LIMIT : ESearchEnd::WHOLE))
        << c.Limit;
  }
}

// The size is kept at 96 pixels per inch: a closed and reopened window on
// a denser screen has the size it had.
TEST_F(Fixture, TheWindowsSizeIsKeptAt96PixelsPerInch) {
  CreateTavikSettings();
  gui::SetScreenPixelsPerInch(192);
  {
    TTavikFindInFilesForm form;
    EXPECT_EQ(form.size(), QSize(1400, 800));
    form.resize(1000, 600);
    form.close();
  }
  EXPECT_EQ(TavikSettings().General.FindInFilesWidth->AsInteger(), 500);
  EXPECT_EQ(TavikSettings().General.FindInFilesHeight->AsInteger(), 300);
  EXPECT_EQ(TTavikFindInFilesForm().size(), QSize(1000, 600));
  gui::SetScreenPixelsPerInch(0);
  FreeTavikSettings();
}

// Return in either field starts the search as Find does; Escape closes the
// window, which keeps what was typed.
TEST_F(FindWindow, ReturnSearchesAndEscapeCloses) {
  const auto press = [](QWidget* At, Qt::Key Key) {
    QKeyEvent event(QEvent::KeyPress, Key, Qt::NoModifier, Key == Qt::Key_Escape ? "\x1b" : "\r");
    QApplication::sendEvent(At, &event);
  };
  Form->LocationEdit->Edit->SetText(Root);
  for (TTavikEdit* edit : {Form->SearchEdit->Edit, Form->LocationEdit->Edit}) {
    Form->SearchEdit->Edit->SetText("needle");
    Form->MatchesLabel->clear();
    press(edit, Qt::Key_Return);
    EXPECT_TRUE(Form->Searching());
    WaitForSearch();
    EXPECT_EQ(Form->MatchesLabel->text().toStdString(), "Matches: 3 in 1 files");
    // The key is taken: no line break or other text went into the field.
    EXPECT_EQ(Form->SearchEdit->Edit->Text(), "needle");
  }
  Form->show();
  Form->SearchEdit->Edit->SetText("typed");
  press(Form->SearchEdit->Edit, Qt::Key_Escape);
  EXPECT_TRUE(Form->isHidden());
  EXPECT_EQ(TavikSettings().General.FindInFilesSearch->AsString(), "typed");
}

}  // namespace
