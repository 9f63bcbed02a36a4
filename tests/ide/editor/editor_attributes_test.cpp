#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/fs.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_attributes.h"
#include "ide/editor/editor_highlighter.h"
#include "ide/editor/editor_modifiedlines.h"
#include "tests/temp_dir.h"

namespace {

std::string TempFile(const char* Name) { return (ProcessTempFolder() / Name).string(); }

TEST(EditorAttributes, ListInOrderWithDefaults) {
  TTavikEditor editor;
  std::vector<std::string> names;
  for (const auto& a : editor.Attributes()->Attributes()) names.push_back(a->Name);
  const std::vector<std::string> expected = {
      "Highlighter.Comment", "Highlighter.IDE Directive", "Highlighter.Identifier", "Highlighter.Reserved word",
      "Highlighter.Modifier", "Highlighter.Number", "Highlighter.Space", "Highlighter.String", "Highlighter.Symbol",
      "Highlighter.Procedure header name", "Highlighter.Case label", "Highlighter.Directive",
      "Editor.Caret Selection", "Editor.Find Matches", "Editor.Word Group", "Editor.Line Highlight",
      "Editor.Folded Code", "Editor.Folded Code Line", "Editor.Bracket Match", "Editor.Selected", "Editor.Mouse Link",
      "Editor.Background", "Editor.Indent Line", "Editor.Caret", "Editor.Right Edge", "Editor.Divider",
      "Gutter.Background", "Gutter.Saved Changes", "Gutter.Modified Changes", "Gutter.Code Fold",
      "Gutter.Current Code Fold", "Gutter.Line Number"};
  EXPECT_EQ(names, expected);
  const struct {
    const char* Name;
    TColor Foreground, Background;
    int Style, BackAlpha;
    bool HasAlpha;
  } defaults[] = {
      {"Highlighter.Reserved word", 0xBB7DC7, NoAttributeColor, 0, 255, false},
      {"Highlighter.Comment", 0x6B825F, NoAttributeColor, 1, 255, false},
      {"Highlighter.Directive", 0x95A10D, NoAttributeColor, 1, 255, false},
      {"Highlighter.Number", 0xF7AA57, NoAttributeColor, 0, 255, false},
      {"Editor.Find Matches", NoAttributeColor, 0x800080, 0, 220, true},
      {"Editor.Line Highlight", NoAttributeColor, 0xFFFFFF, 0, 15, true},
      {"Editor.Caret Selection", NoAttributeColor, 0xFFFFFF, 0, 50, true},
      {"Editor.Mouse Link", NoAttributeColor, NoAttributeColor, 4, 255, true},
      {"Editor.Indent Line", 0x808080, NoAttributeColor, 0, 255, false},
      {"Gutter.Saved Changes", 0x008000, NoAttributeColor, 0, 255, false},
      {"Gutter.Modified Changes", 0x00DDFE, NoAttributeColor, 0, 255, false},
      {"Editor.Background", TavikComponentTheme->ColorBackground, NoAttributeColor, 0, 255, false},
  };
  for (const auto& d : defaults) {
    const TTavikEditorAttribute* a = editor.Attributes()->Find(d.Name);
    ASSERT_NE(a, nullptr) << d.Name;
    EXPECT_EQ(a->Foreground, d.Foreground) << d.Name;
    EXPECT_EQ(a->Background, d.Background) << d.Name;
    EXPECT_EQ(a->Style, d.Style) << d.Name;
    EXPECT_EQ(a->BackAlpha, d.BackAlpha) << d.Name;
    EXPECT_EQ(a->HasAlpha, d.HasAlpha) << d.Name;
  }
  EXPECT_EQ(editor.Attributes()->Find("Highlighter.Assembler"), nullptr);
  EXPECT_EQ(editor.Attributes()->Find("Highlighter.PasDoc-Keyword"), nullptr);
}

TEST(EditorAttributes, SaveAndLoadRoundTrip) {
  const std::string file = TempFile("tavik_colors_editor_test.ini");
  TTavikEditor source, target;
  source.Attributes()->Find("Highlighter.String")->Foreground = 0x123456;
  source.Attributes()->Find("Editor.Find Matches")->BackAlpha = 99;
  source.Attributes()->Find("Editor.Background")->Foreground = 0x202020;
  source.Attributes()->SaveToFile(file);
  const std::string text = TTavikFile::FileRead(file);
  // Alpha keys only for attributes that carry alpha.
  EXPECT_NE(text.find("[Editor.Find Matches]\nBackground=8388736\nForeground=536870911\nStyle=0\nStyleMask=0\n"
                      "Frame=536870911\nBackAlpha=99\nForeAlpha=255"),
            std::string::npos);
  EXPECT_NE(text.find("[Highlighter.String]\nBackground=536870911\nForeground=1193046\nStyle=0\nStyleMask=0\n"
                      "Frame=536870911\n\n"),
            std::string::npos)
      << text.substr(0, 400);
  target.Attributes()->LoadFromFile(file);
  ASSERT_EQ(target.Attributes()->Attributes().size(), source.Attributes()->Attributes().size());
  for (size_t i = 0; i < source.Attributes()->Attributes().size(); ++i) {
    const auto& a = *source.Attributes()->Attributes()[i];
    const auto& b = *target.Attributes()->Attributes()[i];
    EXPECT_EQ(std::tie(a.Name, a.Background, a.Foreground, a.Style, a.StyleMask, a.Frame, a.BackAlpha, a.ForeAlpha),
              std::tie(b.Name, b.Background, b.Foreground, b.Style, b.StyleMask, b.Frame, b.BackAlpha, b.ForeAlpha));
  }
  EXPECT_EQ(target.EditorColor(), 0x202020u);
  std::filesystem::remove(file);
}

TEST(EditorAttributes, AFileWithOneKeyChangesOneColour) {
  TTavikEditor editor;
  std::vector<std::tuple<TColor, TColor, int>> before;
  for (const auto& a : editor.Attributes()->Attributes()) before.emplace_back(a->Background, a->Foreground, a->Style);
  editor.Attributes()->LoadFromText("[Editor.Background]\nForeground=255\n[Highlighter.Assembler]\nForeground=1\n");
  EXPECT_EQ(editor.EditorColor(), 0x0000FFu);
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const auto& a = *editor.Attributes()->Attributes()[i];
    changed += before[i] != std::make_tuple(a.Background, a.Foreground, a.Style);
  }
  EXPECT_EQ(changed, 1u);
  // The token colours follow the editor colour as their background.
  EXPECT_EQ(editor.Highlighter()->paper(int(EHighlighterStyle::Identifier)), ToQColor(0x0000FF));
  editor.Attributes()->LoadFromFile(TempFile("tavik_no_such_colors.ini"));  // missing: nothing
  EXPECT_EQ(editor.EditorColor(), 0x0000FFu);
}

TEST(EditorAttributes, CaretColour) {
  EXPECT_EQ(CaretPainterColor(0x123456, 0x123456), 0x123456u);
  EXPECT_EQ(CaretPainterColor(0x0000FF, 0x000000), 0xFFFF00u);
  EXPECT_EQ(CaretPainterColor(0x01FFFFFF, 0x00FF00), 0x0100FF00u);
  // The visible caret is painted solid in the attribute's colour; the
  // default (the background's own colour) would vanish, so it takes the
  // text colour.
  TTavikEditor editor;
  editor.resize(300, 100);
  editor.show();
  editor.setFocus();
  editor.SetText("");
  editor.SendScintilla(QsciScintillaBase::SCI_SETCARETWIDTH, 3UL);
  editor.SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, 0UL);
  editor.SendScintilla(QsciScintillaBase::SCI_SETCARETLINEVISIBLE, 0UL);
  editor.SendScintilla(QsciScintillaBase::SCI_SETFOCUS, 1UL);
  auto caretPixels = [&](TColor Color) {
    const QImage shot = editor.viewport()->grab().toImage();
    const int x0 = int(editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, 0L));
    const int y = editor.LineHeightPixels() / 2;
    int hits = 0;
    for (int x = x0 - 2; x <= x0 + 4; ++x) hits += shot.pixel(x, y) == ToQColor(Color).rgb();
    return hits;
  };
  editor.Attributes()->Find("Editor.Caret")->Foreground = 0x00FF00;
  editor.Attributes()->Find("Editor.Caret")->Changed();
  EXPECT_GE(caretPixels(0x00FF00), 2);
  editor.Attributes()->Find("Editor.Caret")->Foreground = editor.EditorColor();
  editor.Attributes()->Find("Editor.Caret")->Changed();
  EXPECT_GE(caretPixels(editor.FontColor()), 2);
}

TEST(ModifiedLines, ChangedAndSavedLinesFollowEdits) {
  TTavikEditor editor;
  editor.SetText("a\nb\nc\nd");
  editor.ResetChangedLines();
  using L = TTavikEditorModifiedLinesGutter::ELineState;
  auto* gutter = editor.ModifiedLinesGutter();
  editor.SetCaret(2, 2);
  QTest::keyClick(&editor, Qt::Key_Return);  // b | new line
  EXPECT_EQ(editor.LineCount(), 5);
  std::vector<L> states;
  for (int line = 1; line <= 5; ++line) states.push_back(gutter->LineState(line));
  EXPECT_EQ(states, (std::vector<L>{L::Unchanged, L::Modified, L::Modified, L::Unchanged, L::Unchanged}));
  editor.MarkTextSaved();
  EXPECT_EQ(gutter->LineState(2), L::Saved);
  editor.SetCaret(5, 1);
  QTest::keyClick(&editor, Qt::Key_Backspace);  // joins d to c
  EXPECT_EQ(gutter->LineState(4), L::Modified);
  EXPECT_EQ(gutter->LineState(3), L::Saved);
}

// A key that deletes and inserts (typing over a selection across lines)
// reaches the strip and the editor's listeners as both changes, once done.
TEST(ModifiedLines, AKeyOverASelectionIsADeletionAndAnInsertion) {
  TTavikEditor editor;
  editor.SetText("a\nb\nc\nd");
  editor.ResetChangedLines();
  int modified = 0;
  editor.OnModified = [&] { ++modified; };
  using L = TTavikEditorModifiedLinesGutter::ELineState;
  auto* gutter = editor.ModifiedLinesGutter();
  editor.setSelection(1, 0, 2, 1);  // "b\nc"
  QTest::keyClick(&editor, Qt::Key_Z);
  EXPECT_EQ(editor.Text(), "a\nz\nd");
  std::vector<L> states;
  for (int line = 1; line <= 3; ++line) states.push_back(gutter->LineState(line));
  EXPECT_EQ(states, (std::vector<L>{L::Unchanged, L::Modified, L::Unchanged}));
  EXPECT_GE(modified, 1);
}

TEST(ModifiedLines, SearchMarksReachTwoPixelsBeyondTheirLine) {
  TTavikEditor editor;
  editor.resize(300, 400);
  editor.show();
  std::string text;
  for (int i = 0; i < 39; ++i) text += "x\n";
  editor.SetText(text);  // 40 lines
  editor.ResetChangedLines();
  auto* gutter = editor.ModifiedLinesGutter();
  EXPECT_EQ(gutter->width(), 6);
  gutter->AddMark(20, 0x800080);
  auto column = [&] {
    const QImage shot = gutter->grab().toImage();
    std::vector<bool> marked;
    for (int y = 0; y < shot.height(); ++y) marked.push_back(shot.pixel(2, y) == ToQColor(0x800080).rgb());
    return marked;
  };
  const std::vector<bool> hidden = column();
  EXPECT_EQ(std::count(hidden.begin(), hidden.end(), true), 0);  // hidden until shown
  gutter->ShowMarks();
  const std::vector<bool> marked = column();
  const int top = gutter->LineTop(20), bottom = gutter->LineBottom(20);
  for (int y = 0; y < int(marked.size()); ++y) EXPECT_EQ(marked[size_t(y)], y >= top - 2 && y < bottom + 2) << y;
  gutter->HideMarks();
  EXPECT_FALSE(gutter->MarksVisible());
}

}  // namespace
