#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>

#include "core/digest.h"
#include "core/encoding.h"
#include "core/env.h"
#include "core/ini.h"
#include "core/fs.h"
#include "core/settings.h"
#include "ide/shell/form_about.h"
#include "ide/editor/memo.h"
#include "ide/shell/form_notes.h"
#include "ide/shell/settings_writer.h"
#include "tests/folder_lock.h"
#include "tests/ide/pump_events.h"

namespace {

TEST(Notes, TextIsReadAtCreationAndWrittenAtDestruction) {
  CreateTavikSettings();
  TavikSettings().General.Notes->SetValue(std::string("line one\nline two"));
  {
    TTavikNotesForm notes;
    EXPECT_EQ(notes.Memo->Text(), "line one\nline two");
    // The notes read are no edit: nothing to undo.
    EXPECT_FALSE(notes.Memo->isUndoAvailable());
    notes.Memo->undo();
    EXPECT_EQ(notes.Memo->Text(), "line one\nline two");
    notes.Memo->SetText("changed");
    EXPECT_EQ(TavikSettings().General.Notes->AsString(), "line one\nline two");  // nothing in between
  }
  EXPECT_EQ(TavikSettings().General.Notes->AsString(), "changed");
  FreeTavikSettings();
}

// Typed notes reach the settings file a few seconds later, while the IDE
// runs; notes another IDE stored meanwhile are merged in and shown.
TEST(Notes, TypedTextIsWrittenSoonAndAnotherIDEsNotesAreMergedIn) {
  QTemporaryDir data;
  const std::string savedData = TavikEnv::DataPath;
  TavikEnv::DataPath = data.path().toStdString() + "/";
  CreateTavikSettings();
  const std::string file = TTavikSettings::FileName();
  const auto stored = [&] { return BaseDecode(EBaseEncoding::b64, INIFileRead(file, "General", "Notes", "")); };
  {
    TTavikNotesForm notes;
    notes.Memo->SetText("typed");
    QElapsedTimer clock;
    clock.start();
    while (stored() != "typed" && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(stored(), "typed");

    INIFileWrite(file, "General", "Notes", BaseEncode(EBaseEncoding::b64, "other's"));
    notes.Memo->SetText("typed more");
    ASSERT_TRUE(WriteTavikSettings());
    EXPECT_TRUE(notes.Memo->Text().starts_with("other's\n--- Notes of another Tavik, saved ")) << notes.Memo->Text();
    EXPECT_TRUE(notes.Memo->Text().ends_with(" ---\ntyped more")) << notes.Memo->Text();
    EXPECT_EQ(stored(), notes.Memo->Text());
    // Nor are the notes merged in: an undo cannot take the other's out.
    const std::string merged = notes.Memo->Text();
    notes.Memo->undo();
    EXPECT_EQ(notes.Memo->Text(), merged);
  }
  FreeTavikSettings();
  TavikEnv::DataPath = savedData;
}

// One delayed write for every caller: each call starts the wait again with
// its own pause.
TEST(SettingsWriter, ADelayedWriteWaitsForTheLastCallsPause) {
  QTemporaryDir data;
  const std::string savedData = std::exchange(TavikEnv::DataPath, data.path().toStdString() + "/");
  CreateTavikSettings();
  int writes = 0;
  const int owner = 0;
  AddSettingsCollector(&owner, [&writes] { ++writes; });
  WriteTavikSettingsSoon(std::chrono::milliseconds(50));
  WriteTavikSettingsSoon(std::chrono::hours(1));  // the later call's pause is the one waited for
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(writes, 0);
  ASSERT_TRUE(WriteTavikSettings());
  EXPECT_EQ(writes, 1);
  WriteTavikSettingsSoon(std::chrono::milliseconds(50));
  while (writes < 2 && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(writes, 2);
  RemoveSettingsCollector(&owner);
  FreeTavikSettings();
  TavikEnv::DataPath = savedData;
}

// While another process holds the settings file's lock, writes are owed
// instead of waited for; once it lets go, the owed write lands once, with
// the newest value of every key. The IDE's last write gives up on a lock
// that stays held, writes nothing later, and the lock goes back to the
// holder's peers once it is free.
TEST(SettingsWriter, WritesOwedToAnotherProcessLandWithTheNewestValues) {
  QTemporaryDir data;
  const std::string folder = data.path().toStdString();
  const std::string savedData = std::exchange(TavikEnv::DataPath, folder + "/");
  CreateTavikSettings();
  const std::string file = TTavikSettings::FileName();
  const auto stored = [&](const char* Key) { return INIFileRead(file, "General", Key, ""); };
  TTavikSettings& settings = TavikSettings();
  {
    TFolderLockHolder holder(folder);
    ASSERT_TRUE(holder.Held);
    settings.General.ToolbarSize->SetValue(int64_t(30));
    ASSERT_TRUE(WriteTavikSettings());
    EXPECT_TRUE(TavikSettingsWriteOwed());
    EXPECT_EQ(TavikSettingsLockHolder(), holder.Pid);
    settings.General.ToolbarSize->SetValue(int64_t(31));
    settings.General.Notes->SetValue(std::string("newest"));
    ASSERT_TRUE(WriteTavikSettings());
    EXPECT_FALSE(Pump([] { return !TavikSettingsWriteOwed(); }, 200));
    EXPECT_EQ(stored("ToolbarSize"), "");
    int landed = 0;
    OnTavikSettingsWriteDone([&](bool Written, const std::string&) { landed += Written ? 1 : 100; });
    holder.Release();
    ASSERT_TRUE(Pump([&] { return landed != 0; }));
    EXPECT_EQ(landed, 1);
    EXPECT_FALSE(TavikSettingsWriteOwed());
    EXPECT_EQ(stored("ToolbarSize"), "31");
    EXPECT_EQ(BaseDecode(EBaseEncoding::b64, stored("Notes")), "newest");
  }
  {
    TFolderLockHolder holder(folder);
    ASSERT_TRUE(holder.Held);
    settings.General.ToolbarSize->SetValue(int64_t(32));
    FinishTavikSettingsWrites(std::chrono::milliseconds(100));
    EXPECT_FALSE(TavikSettingsWriteOwed());
    holder.Release();
    EXPECT_TRUE(Pump([&] { return AnotherProcessMayLock(folder); }));
    EXPECT_EQ(stored("ToolbarSize"), "31");
  }
  FreeTavikSettings();
  TavikEnv::DataPath = savedData;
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
