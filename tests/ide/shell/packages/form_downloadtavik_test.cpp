#include "ide/shell/packages/form_downloadtavik.h"

#include <gtest/gtest.h>

#include <QStackedWidget>

#include "ide/controls/component_treeview.h"
#include "package_fixture.h"

namespace {

TDownloadBuildList TwoBranches() {
  return {"main",
          {{"Build 1", "main", "73527ec1", {"linux/tavik.zip", "tavik%20gui.zip"}},
           {"Build 2", "dev", "0badc0de", {"dev.zip"}}}};
}

TDownloaderFormNode* At(TTavikTreeView& Tree, int Index) {
  return dynamic_cast<TDownloaderFormNode*>(Tree.Tree->topLevelItem(Index));
}

}  // namespace

using DownloadFormTest = PackageTest;

TEST_F(DownloadFormTest, TheTreeShowsTheCurrentBranchUnlessAllAreAsked) {
  TavikSettings().General.BuildArchiveFilesURL->SetValue("https://files/");
  TTavikDownloadTavikForm form(nullptr, "73527ec");
  form.FillTree(TwoBranches());
  EXPECT_EQ(form.Notebook1->currentWidget(), form.MainPage);
  ASSERT_EQ(form.TreeView->Tree->topLevelItemCount(), 2);
  TDownloaderFormNode* build = At(*form.TreeView, 0);
  EXPECT_EQ(build->text(0).toStdString(), "Build 1 | main | 73527ec1");
  ASSERT_EQ(build->childCount(), 2);
  auto* file = dynamic_cast<TDownloaderFormNode*>(build->child(1));
  EXPECT_EQ(file->text(0).toStdString(), "tavik gui");
  EXPECT_EQ(file->URL, "https://files/tavik%20gui.zip");
  EXPECT_TRUE(build->isExpanded());

  EXPECT_FALSE(At(*form.TreeView, 0)->isHidden());
  EXPECT_TRUE(At(*form.TreeView, 1)->isHidden());
  form.ShowAllBranches(true);
  EXPECT_FALSE(At(*form.TreeView, 1)->isHidden());
  form.ShowAllBranches(false);
  EXPECT_TRUE(At(*form.TreeView, 1)->isHidden());
  EXPECT_FALSE(build->child(0)->isHidden());  // the shown build keeps its files

  // The running build and its files are tinted, others not.
  EXPECT_TRUE(form.IsTinted(*build));
  EXPECT_TRUE(form.IsTinted(*file));
  EXPECT_FALSE(form.IsTinted(*At(*form.TreeView, 1)));
}

TEST_F(DownloadFormTest, WithoutACurrentBranchEveryBuildShows) {
  TTavikDownloadTavikForm form(nullptr, "");
  TDownloadBuildList list = TwoBranches();
  list.CurrentBranch.clear();
  form.FillTree(list);
  form.ShowAllBranches(false);
  EXPECT_FALSE(At(*form.TreeView, 1)->isHidden());
  EXPECT_FALSE(form.IsTinted(*At(*form.TreeView, 0)));

  form.FillTree({});
  EXPECT_EQ(form.Notebook1->currentWidget(), form.ErrorPage);
}
