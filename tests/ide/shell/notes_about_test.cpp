#include <gtest/gtest.h>

#include <QLabel>

#include "core/digest.h"
#include "core/fs.h"
#include "core/settings.h"
#include "ide/shell/form_about.h"
#include "ide/editor/memo.h"
#include "ide/shell/form_notes.h"

namespace {

TEST(Notes, TextIsReadAtCreationAndWrittenAtDestruction) {
  CreateTavikSettings();
  TavikSettings().General.Notes->SetValue(std::string("line one\nline two"));
  {
    TTavikNotesForm notes;
    EXPECT_EQ(notes.Memo->Text(), "line one\nline two");
    notes.Memo->SetText("changed");
    EXPECT_EQ(TavikSettings().General.Notes->AsString(), "line one\nline two");  // nothing in between
  }
  EXPECT_EQ(TavikSettings().General.Notes->AsString(), "changed");
  FreeTavikSettings();
}

TEST(About, ShowsTheVersionAndTheRunningExecutablesDigest) {
  TTavikAboutForm about;
  about.show();
  EXPECT_EQ(about.LabelTitle->text().toStdString(), "Tavik 2000");
  const std::string version = about.VersionLabel->text().toStdString();
  EXPECT_EQ(version.front(), '(');
  EXPECT_EQ(version.back(), ')');
  const std::string text = about.AboutMemo->Text();
  const std::string digest = TTavikFile::FileHash(RunningExecutable(), EHashAlgo::SHA1);
  ASSERT_EQ(digest.size(), 40u);
  EXPECT_NE(text.find("Tavik SHA1 hash: " + digest), std::string::npos) << text;
  EXPECT_NE(text.find("You are currently using version: 2000"), std::string::npos);
  EXPECT_NE(text.find("Built with:\n  GCC "), std::string::npos);
  EXPECT_TRUE(about.AboutMemo->isReadOnly());
  // Shown again, the text is written afresh, not added to.
  about.hide();
  about.show();
  EXPECT_EQ(about.AboutMemo->Text(), text);
  EXPECT_EQ(RunningExecutable().substr(RunningExecutable().rfind('/') + 1), "test_ide_shell_notes_about_test");
}

}  // namespace
