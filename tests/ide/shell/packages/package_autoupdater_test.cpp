/*
 * Runs the package updater against served releases and records what it reports through its hooks.
 * The updater is given no packages: it finds them through the settings that Installed writes, and
 * each test keeps its package object to read the state afterwards. Runs are started by the delay
 * of 0 or by RequestRun, and the main thread must process messages until they finish. The last
 * tests check that destroying the updater, or closing the last window while it exists, ends slow
 * requests.
 */
#include "ide/shell/packages/package_autoupdater.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/vartype_string.h"
#include "ide/ide_utils.h"
#include "package_fixture.h"

namespace {

constexpr int32_t Never = 3600000;  // no timer tick during a test

class AutoUpdaterTest : public PackageTest {
protected:
  // A release of owner/<name> published at Time, with its archive.
  void ServeRelease(const std::string& Name, const std::string& Tag, const std::string& Time) {
    // Feed, release list and archive must agree on name, tag and time. A time of January 1st
    // equals the one Installed sets and means no update; a later one means an update is due.
    Serve("/www/owner/" + Name + "/releases.atom", 200,
          "<feed><updated>" + Time + "</updated><entry></entry></feed>");
    Serve("/api/repos/owner/" + Name + "/releases?per_page=100", 200,
          R"([{"tag_name":")" + Tag + R"(","body":"b","published_at":")" + Time + R"("}])");
    // The files sit in a top folder named after repository and tag, which the install drops:
    // version.txt ends up directly in Includes/<name>. Its text is the tag, so a test can read
    // which release is on disk.
    ServeZip("/web/owner/" + Name + "/archive/refs/tags/" + Tag + ".zip",
             {{Name + "-" + Tag + "/", ""}, {Name + "-" + Tag + "/version.txt", Tag}}, Root);
  }
  std::unique_ptr<TTavikPackage> Installed(const std::string& Name, bool AutoUpdate) {
    auto p = std::make_unique<TTavikPackage>(RepoURL("owner/" + Name));
    TTavikDir::DirCreate(TavikEnv::IncludesPath + Name);
    p->SetInstalledPath(TavikEnv::IncludesPath + Name);
    p->SetInstalledVersion("v1");
    p->SetInstalledVersionTime(EncodeDateTime({2024, 1, 1, 0, 0, 0, 0}));
    p->SetAutoUpdate(AutoUpdate);
    return p;
  }
  // Runs the updater until it has finished Runs runs.
  void RunUpdater(TPackageAutoUpdater& updater, int32_t Runs) {
    // Waits at least a minute before giving up. Processing messages is part of the wait, since a
    // run needs the main thread to finish.
    for (int i = 0; i < 6000 && updater.FinishedRuns() < Runs; ++i) {
      TApplicationHelper::ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A run too many fails as well. The assertion leaves only this helper, so the calling test
    // still goes on to its own checks.
    ASSERT_EQ(updater.FinishedRuns(), Runs);
  }

  // The hooks write into this fixture through "this", so the updater has to be gone before the
  // fixture is. Being a local of the test body, it is.
  TPackageUpdaterHooks Hooks() {
    TPackageUpdaterHooks hooks;
    hooks.Output = [this](const TStringArray& Lines) { Installer.insert(Installer.end(), Lines.begin(), Lines.end()); };
    hooks.AddPackageExamples = [this](const std::string& Name, const TStringArray& Files) {
      Examples[Name] = Files;
    };
    // Counts the rebuilds and ignores the scripts, because the tests ask how often a menu was
    // built.
    hooks.BuildPackageMenu = [this](const std::string& Name, const TStringArray&) { ++Menus[Name]; };
    hooks.SetPackagesButton = [this](const std::string& Hint, int32_t Image) {
      ButtonHint = Hint;
      ButtonImage = Image;
    };
    return hooks;
  }

  TStringArray Installer;
  std::map<std::string, TStringArray> Examples;
  std::map<std::string, int> Menus;
  std::string ButtonHint;
  int32_t ButtonImage = -1;
};

}  // namespace

TEST(PackagesButton, ImageAndHintFollowTheNotices) {
  // Without notices the image is 14. From one notice on it is 15 plus the count, so 3 gives 18,
  // and it stops at 23 from eight notices on. The hint has no such limit and names all nine.
  struct {
    int Count, Image;
  } cases[] = {{0, 14}, {1, 16}, {3, 18}, {7, 22}, {8, 23}, {9, 23}};
  for (const auto& c : cases) {
    TStringArray notices;
    for (int i = 0; i < c.Count; ++i) notices.push_back("p" + std::to_string(i) + " can be updated to version v2");
    const TPackagesButtonState state = PackagesButtonState(notices);
    EXPECT_EQ(state.ImageIndex, c.Image) << c.Count;
    std::string hint = "Open packages";
    for (const std::string& n : notices) hint += "\n" + n;
    EXPECT_EQ(state.Hint, hint) << c.Count;
  }
}

TEST(PackageMenus, RebuiltOnlyWhenTheScriptSetChanges) {
  TPackageMenuHashes menus;
  // A package not seen before counts as changed. After that, each call is compared with the set
  // last given for the same package.
  EXPECT_TRUE(menus.Changed("p", {"/a.tavik", "/b.tavik"}));
  EXPECT_FALSE(menus.Changed("p", {"/a.tavik", "/b.tavik"}));
  EXPECT_TRUE(menus.Changed("q", {"/a.tavik", "/b.tavik"}));  // each package has its own menu
  EXPECT_TRUE(menus.Changed("p", {"/a.tavik"}));
  EXPECT_TRUE(menus.Changed("p", {"/a.tavik", "/c.tavik"}));
}

TEST_F(AutoUpdaterTest, UpdatesWhatMayBeUpdatedAndListsTheRest) {
  ServeRelease("auto", "v2", "2024-06-01T00:00:00Z");
  ServeRelease("manual", "v2", "2024-06-01T00:00:00Z");
  ServeRelease("current", "v1", "2024-01-01T00:00:00Z");
  auto autoPackage = Installed("auto", true);
  auto manual = Installed("manual", false);
  auto current = Installed("current", true);
  // The marker inside the file decides where it goes: tool.tavik into the package's menu,
  // demo.tavik among the examples.
  TTavikFile::FileWrite(TavikEnv::IncludesPath + "manual/tool.tavik", "// !PACKAGE SCRIPT");
  TTavikFile::FileWrite(TavikEnv::IncludesPath + "manual/demo.tavik", "// !PACKAGE EXAMPLE");

  TPackageAutoUpdater updater(Hooks(), 0, Never);
  RunUpdater(updater, 1);

  const TStringArray expected = {
      EncodeOutputLineFlags(EOutputLineFlag::YELLOW | EOutputLineFlag::FOCUS) + "Automatically updating auto",
      EncodeOutputLineFlags(EOutputLineFlag::GREEN | EOutputLineFlag::FOCUS) + "Succesfully updated \"auto\"",
      EncodeOutputLineFlags(EOutputLineFlag::GREEN | EOutputLineFlag::FOCUS) + "Now at version: v2"};
  // "manual" and "current" add no lines here: the first may not be updated by itself, the second
  // has nothing newer.
  EXPECT_EQ(Output, expected);
  EXPECT_EQ(TTavikFile::FileRead(TavikEnv::IncludesPath + "auto/version.txt"), "v2");
  EXPECT_FALSE(autoPackage->GetAutoUpdate());  // updated without an options file
  EXPECT_EQ(manual->GetInstalledVersion(), "v1");
  EXPECT_EQ(current->GetInstalledVersion(), "v1");
  EXPECT_FALSE(Installer.empty());

  // One notice is left, for "manual". The one for "auto" went away with its successful update.
  EXPECT_EQ(ButtonImage, 16);
  EXPECT_EQ(ButtonHint, "Open packages\nmanual can be updated to version v2");
  EXPECT_EQ(Examples["manual"], TStringArray{TavikEnv::IncludesPath + "manual/demo.tavik"});
  EXPECT_EQ(Menus["manual"], 1);

  // The same scripts leave the menu alone; a new one rebuilds it.
  updater.RequestRun();
  RunUpdater(updater, 2);
  EXPECT_EQ(Menus["manual"], 1);
  TTavikFile::FileWrite(TavikEnv::IncludesPath + "manual/more.tavik", "// !PACKAGE SCRIPT");
  updater.RequestRun();
  RunUpdater(updater, 3);
  EXPECT_EQ(Menus["manual"], 2);
}

TEST_F(AutoUpdaterTest, NoInstalledPackagesGiveThePlainButton) {
  TPackageAutoUpdater updater(Hooks(), 0, Never);
  // A request made during a run is kept and not merged into it, which makes two finished runs.
  updater.RequestRun();  // while the first run goes: one more after it
  RunUpdater(updater, 2);
  EXPECT_EQ(ButtonImage, 14);
  EXPECT_EQ(ButtonHint, "Open packages");
  EXPECT_TRUE(Menus.empty());
  EXPECT_TRUE(Output.empty());
}

TEST_F(AutoUpdaterTest, AFailedUpdateIsReportedAndKeepsTheNotice) {
  ServeRelease("broken", "v2", "2024-06-01T00:00:00Z");
  // Has to follow ServeRelease, because it replaces the archive route set up there.
  Serve("/web/owner/broken/archive/refs/tags/v2.zip", 500, "");
  auto broken = Installed("broken", true);
  TPackageAutoUpdater updater(Hooks(), 0, Never);
  RunUpdater(updater, 1);
  // The first line announces the update, the second reports how it ended.
  ASSERT_EQ(Output.size(), 2u);
  EXPECT_EQ(Output[1], EncodeOutputLineFlags(EOutputLineFlag::RED | EOutputLineFlag::FOCUS) + "Failed to update: broken");
  EXPECT_EQ(broken->GetInstalledVersion(), "v1");
  // A failure leaves auto-update on, unlike the success without an options file above, so the next
  // run can try again.
  EXPECT_TRUE(broken->GetAutoUpdate());
  EXPECT_EQ(ButtonImage, 16);
}

TEST_F(AutoUpdaterTest, AnEntryPointingOutsideIncludesIsReportedAndLeftAlone) {
  ServeRelease("stray", "v2", "2024-06-01T00:00:00Z");
  auto stray = Installed("stray", true);
  const std::string folder = Root + "some/folder";
  Put(folder + "/mine.txt", "mine");
  // Replaces the path below Includes that Installed had set.
  stray->SetInstalledPath(folder);
  TPackageAutoUpdater updater(Hooks(), 0, Never);
  RunUpdater(updater, 1);
  EXPECT_EQ(TTavikDir::DirListFiles(folder, true), TStringArray{folder + "/mine.txt"});
  EXPECT_FALSE(TTavikDir::DirExists(TavikEnv::TempPath + "folder"));
  // The path is checked before the download, so the archive was not even requested.
  EXPECT_EQ(HitsOf("/web/owner/stray/archive/refs/tags/v2.zip"), 0);
  ASSERT_EQ(Output.size(), 2u);
  EXPECT_EQ(Output[1], EncodeOutputLineFlags(EOutputLineFlag::RED | EOutputLineFlag::FOCUS) + "Failed to update: stray");
  EXPECT_TRUE(std::any_of(Installer.begin(), Installer.end(), [&](const std::string& Line) {
    return Line == "Installing failed: \"" + folder + "/\" is not a folder below the Includes folder";
  })) << StringJoin("\n", Installer);
}

TEST_F(AutoUpdaterTest, EndingTheUpdaterStopsASlowUpdateAndPutsThePackageBack) {
  ServeRelease("slow", "v2", "2024-06-01T00:00:00Z");
  ServeEndless("/web/owner/slow/archive/refs/tags/v2.zip", 10, 100);
  auto slow = Installed("slow", true);
  Put(TavikEnv::IncludesPath + "slow/version.txt", "v1");
  auto updater = std::make_unique<TPackageAutoUpdater>(Hooks(), 0, Never);
  // Waits until the archive's response has begun. Before that point there would be no running
  // update to interrupt.
  for (int i = 0; i < 6000 && std::find(Installer.begin(), Installer.end(), "HTTP response: 200") == Installer.end(); ++i) {
    TApplicationHelper::ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(std::find(Installer.begin(), Installer.end(), "HTTP response: 200"), Installer.end());
  EXPECT_FALSE(TTavikFile::FileExists(TavikEnv::IncludesPath + "slow/version.txt"));  // moved aside meanwhile
  // The destructor has to stop the run and put the folder back before it returns: no messages are
  // processed between here and the checks.
  updater.reset();  // as the IDE closes
  EXPECT_EQ(TTavikFile::FileRead(TavikEnv::IncludesPath + "slow/version.txt"), "v1");
  EXPECT_EQ(slow->GetInstalledVersion(), "v1");
  // No folder that was moved aside may be left in the temp folder.
  EXPECT_TRUE(TTavikDir::DirSearch(TavikEnv::TempPath, "*.moved", false).empty());
}

TEST_F(AutoUpdaterTest, ClosingTheLastWindowCancelsAnInstallOnTheMainThread) {
  // With both times set to Never this updater starts no run. It is here because it reacts to the
  // last window closing.
  TPackageAutoUpdater updater(Hooks(), Never, Never);
  TTavikPackage package(RepoURL("owner/slow"));
  TStringArray log;
  TTavikPackageInstaller installer(&package, [&](const TStringArray& Lines) { log.insert(log.end(), Lines.begin(), Lines.end()); });
  ServeEndless("/crawling", 10, 100);
  installer.Version = {"v2", "", "", 1, URL("/crawling"), "", false};
  const auto logged = [&](const std::string& Line) { return std::find(log.begin(), log.end(), Line) != log.end(); };
  // The signal is sent by hand, since no window closes in this test. Install below turns the event
  // loop while it waits, which is how this action gets to run.
  TWhen quit([&] { return logged("HTTP response: 200"); }, [] { emit qApp->lastWindowClosed(); });
  EXPECT_FALSE(installer.Install({TavikEnv::IncludesPath + "slow", {}, false, false}));
  EXPECT_TRUE(quit.Done);
  EXPECT_TRUE(logged("Installing failed: Cancelled"));
}

// The package window loads versions on a thread while the main loop turns;
// a source that trickles them (here for some seconds, within the default
// limits) would hold the IDE's quitting. Closing the last window ends such a
// request at once.
TEST_F(AutoUpdaterTest, ClosingTheLastWindowEndsAVersionsRequest) {
  TPackageAutoUpdater updater(Hooks(), Never, Never);
  ServeTrickled("/custom/slow_versions",
                R"([{"name":"v1","notes":"n","download_url":"https://h/v1.zip","options_url":"o","time":"1"}])", 100);
  TTavikPackage package(URL("/custom/slow"));
  // Waits until the request has reached the server, so that a request in progress is ended and not
  // one still to come.
  TWhen quit([] { return HitsOf("/custom/slow_versions") > 0; }, [] { emit qApp->lastWindowClosed(); });
  // LoadVersions runs on another thread while this call keeps the main loop turning. The text
  // returned is the error that ended the thread's work, and an empty one would mean that the
  // versions had loaded.
  const std::string error = TApplicationHelper::RunInThread([&] { package.LoadVersions(); });
  EXPECT_TRUE(quit.Done);
  EXPECT_NE(error, "");
  EXPECT_FALSE(package.HasVersions());
}
