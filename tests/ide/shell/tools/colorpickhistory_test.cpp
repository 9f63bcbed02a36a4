#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTemporaryDir>

#include "core/encoding.h"
#include "core/env.h"
#include "core/ini.h"
#include "core/settings.h"
#include "ide/controls/component_treeview.h"
#include "ide/shell/tools/form_colorpickhistory.h"
#include "tests/ide/pump_events.h"

namespace {

std::vector<QTreeWidgetItem*> TopLevel(const TTavikColorPickHistoryForm& Form) {
  std::vector<QTreeWidgetItem*> items;
  for (int i = 0; i < Form.Tree->Tree->topLevelItemCount(); i++) items.push_back(Form.Tree->Tree->topLevelItem(i));
  return items;
}

TEST(ColorPickHistory, StoredFormIsTwelveLittleEndianBytesPerPick) {
  const std::vector<TColorPick> picks = {{{1, -2}, 0x00ABCDEF}, {{70000, 0}, 0}};
  const std::string data = EncodeColorPicks(picks);
  ASSERT_EQ(data.size(), 24u);
  EXPECT_EQ(data.substr(0, 12), std::string("\x01\0\0\0\xFE\xFF\xFF\xFF\xEF\xCD\xAB\0", 12));
  EXPECT_EQ(DecodeColorPicks(data), picks);
  // A remainder shorter than a record is ignored.
  EXPECT_EQ(DecodeColorPicks(data + "\x05\x06\x07"), picks);
  EXPECT_TRUE(DecodeColorPicks("").empty());
  EXPECT_EQ(EncodeColorPicks({}), "");
}

TEST(ColorPickHistory, TextsAndCopyRules) {
  const TColorPickTexts texts = ColorPickTexts({12, -3}, 0x0080FF);  // R 255, G 128, B 0
  EXPECT_EQ(texts.Point, "12, -3");
  EXPECT_EQ(texts.RGB, "255, 128, 0");
  EXPECT_EQ(texts.HSL, "30.12, 100.00, 50.00");
  EXPECT_EQ(CopyTextOfCaption("- RGB: 255, 128, 0"), "255, 128, 0");
  EXPECT_EQ(CopyTextOfCaption("$0080FF"), "$0080FF");
  EXPECT_EQ(CopyTextOfCaption("- Point: a: b"), "a: b");
}

class HistoryForm : public ::testing::Test {
protected:
  // Changes are written to the settings file: a fresh data folder per test.
  void SetUp() override {
    SavedDataPath = std::exchange(TavikEnv::DataPath, DataDir.path().toStdString() + "/");
    CreateTavikSettings();
  }
  void TearDown() override {
    FreeTavikSettings();
    TavikEnv::DataPath = SavedDataPath;
  }
  QTemporaryDir DataDir;
  std::string SavedDataPath;
};

TEST_F(HistoryForm, PicksSurviveARestartInOrderUnselected) {
  {
    TTavikColorPickHistoryForm form;
    for (int i = 0; i < 10; i++) form.Add({i, 2 * i}, TColor(0x10101 * i), i == 9);
    ASSERT_EQ(TopLevel(form).size(), 10u);
    EXPECT_TRUE(TopLevel(form).back()->isExpanded());
  }
  TTavikColorPickHistoryForm form;
  const auto items = TopLevel(form);
  ASSERT_EQ(items.size(), 10u);
  for (int i = 0; i < 10; i++) {
    auto* node = static_cast<TColorNode*>(items[i]);
    EXPECT_EQ(node->Point, (TPoint{i, 2 * i}));
    EXPECT_EQ(node->Color, TColor(0x10101 * i));
    EXPECT_FALSE(node->isExpanded());
  }
  EXPECT_EQ(form.Tree->GetSelected(), nullptr);
  ASSERT_EQ(items[3]->childCount(), 3);
  EXPECT_EQ(items[3]->text(0).toStdString(), "$030303");
  EXPECT_EQ(items[3]->child(0)->text(0).toStdString(), "- Point: 3, 6");
  EXPECT_EQ(items[3]->child(1)->text(0).toStdString(), "- RGB: 3, 3, 3");
  EXPECT_EQ(items[3]->child(2)->text(0).toStdString(), "- HSL: 0.00, 0.00, 1.18");
}

// After a restart every row is closed, so no longer line below a colour
// widens the list: each colour's caption shows whole all the same, as it
// does once a row is opened.
TEST_F(HistoryForm, CaptionsShowWholeAfterARestart) {
  {
    TTavikColorPickHistoryForm form;
    form.Add({1, 2}, 0x0000FF, false);
    form.Add({1234, 5678}, 0xFFFFFF, true);
  }
  TTavikColorPickHistoryForm form;
  form.show();
  ASSERT_TRUE(Pump([&] { return form.isVisible(); }));
  TTavikInternalTreeView* tree = form.Tree->Tree;
  // The first row once the column has taken the width its rows ask for.
  const auto firstRow = [&] {
    EXPECT_TRUE(Pump([&] { return tree->columnWidth(0) >= tree->ContentWidth(); }));
    const QRect row = tree->visualItemRect(TopLevel(form)[0]);
    return tree->viewport()->grab(QRect(0, row.top(), tree->viewport()->width(), row.height())).toImage();
  };
  const QImage closed = firstRow();
  TopLevel(form)[1]->setExpanded(true);
  EXPECT_TRUE(firstRow() == closed);
}

TEST_F(HistoryForm, CopyAndDeleteFollowTheSelection) {
  TTavikColorPickHistoryForm form;
  QApplication::clipboard()->setText("untouched");
  form.Copy();  // nothing selected
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "untouched");

  form.Add({5, 6}, 0x0000FF, true);
  TTavikTreeNode* top = TopLevel(form)[0];
  form.Copy();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "$0000FF");
  form.CopyPoint();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "5, 6");

  form.Tree->SetSelected(top->child(1));
  form.Copy();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "255, 0, 0");
  // A child line is not deleted on its own, and its menu has no node commands.
  form.DeleteSelected();
  EXPECT_EQ(TopLevel(form).size(), 1u);
  form.ContextMenu->aboutToShow();
  EXPECT_FALSE(form.MenuItemCopyRGB->isEnabled());
  EXPECT_FALSE(form.MenuItemDelete->isEnabled());
  EXPECT_TRUE(form.MenuItemCopy->isEnabled());

  form.Tree->SetSelected(top);
  form.ContextMenu->aboutToShow();
  EXPECT_TRUE(form.MenuItemDelete->isEnabled());
  form.DeleteSelected();
  EXPECT_TRUE(TopLevel(form).empty());
}

// Each change of the list reaches the settings file a moment later, while
// the IDE runs: a kill keeps the picks.
TEST_F(HistoryForm, EachChangeIsWrittenToTheSettingsFileSoon) {
  const std::string file = TTavikSettings::FileName();
  const auto stored = [&] {
    return DecodeColorPicks(BaseDecode(EBaseEncoding::b64, INIFileRead(file, "General", "ColorPickerHistory", "")));
  };
  TTavikColorPickHistoryForm form;
  form.Add({1, 2}, 0x0000FF, false);
  form.Add({3, 4}, 0x00FF00, true);
  const std::vector<TColorPick> both = {{{1, 2}, 0x0000FF}, {{3, 4}, 0x00FF00}};
  EXPECT_TRUE(Pump([&] { return stored() == both; })) << stored().size();
  form.DeleteSelected();
  const std::vector<TColorPick> first = {{{1, 2}, 0x0000FF}};
  EXPECT_TRUE(Pump([&] { return stored() == first; })) << stored().size();
}

}  // namespace
