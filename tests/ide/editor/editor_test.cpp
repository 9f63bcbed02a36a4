#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ide/editor/editor.h"
#include "ide/editor/memo.h"

namespace {

struct TCaret {
  int Line, Column;
  bool operator==(const TCaret&) const = default;
};
TCaret CaretOf(const TTavikEditor& E) { return {E.CaretLine(), E.CaretColumn()}; }

TEST(Editor, TypingGoesThroughTheCommands) {
  TTavikEditor editor;
  editor.resize(400, 300);
  editor.show();
  QTest::keyClicks(&editor, "abc");
  EXPECT_EQ(editor.Text(), "abc");
  QTest::keyClick(&editor, Qt::Key_Left);
  QTest::keyClick(&editor, Qt::Key_Return);
  EXPECT_EQ(editor.Text(), "ab\nc");
  EXPECT_EQ(CaretOf(editor), (TCaret{2, 1}));
}

}  // namespace
