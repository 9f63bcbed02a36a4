/*
 * Drives TTavikPackageInstaller through whole installs against the fixture's loopback server and
 * checks the log, the files on disk and the recorded package state. A test puts a response on a
 * route, points the installer's version at it, and calls Install with options given in the order
 * path, ignore list, flat, auto-update. Log lines come back through a callback into one list,
 * which both the checks and the timed callbacks read to see how far an install has got. Tests of
 * failing installs first complete a good one, so that there is an old version whose survival can
 * be checked. Download limits are shortened per test and put back by the fixture's TearDown.
 */
#include "ide/shell/packages/package_installer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/vartype_string.h"
#include "package_fixture.h"

namespace {

// Gives each test a fresh package and installer with a default version whose archive is at "/zip".
// A test must serve that route, or change Version.DownloadURL, before it expects an install to
// succeed.
class InstallerTest : public PackageTest {
protected:
  void SetUp() override {
    // Has to come first: it starts the route table empty, and it redirects the TavikEnv folders
    // and server settings that the lines below read.
    PackageTest::SetUp();
    Package = std::make_unique<TTavikPackage>(RepoURL("owner/repo"));
    Installer = std::make_unique<TTavikPackageInstaller>(Package.get(), [this](const TStringArray& Lines) {
      Log.insert(Log.end(), Lines.begin(), Lines.end());
    });
    // Assigned directly rather than through SetVersion, which would also request an options file.
    // Each test passes its own options to Install instead.
    Installer->Version = {"v1", "", "", EncodeDateTime({2024, 1, 2, 3, 4, 5, 0}), URL("/zip"), "", false};
    Path = TavikEnv::IncludesPath + "repo";
  }

  // A repository archive as the code host makes it: one top folder.
  void ServeRepository(const std::string& Route, const std::string& Readme) {
    // Serving the same route again replaces the archive, which is how a test publishes an "old"
    // and then a "new" content.
    ServeZip(Route, {{"repo-v1/", ""}, {"repo-v1/readme.txt", Readme}, {"repo-v1/src/", ""}, {"repo-v1/src/a.tavik", "a"}},
             Root);
  }

  // The log without the timing-dependent progress lines.
  TStringArray Steps() const {
    // How many progress lines appear depends on how the transfer is timed, so an exact comparison
    // of the log is possible only without them.
    TStringArray steps;
    for (const std::string& line : Log)
      if (!StringStartsWith(line, "Downloading: ") && !StringStartsWith(line, "Extracting: ")) steps.push_back(line);
    return steps;
  }
  // Matches by prefix and over everything logged since the last Log.clear(), so a test that
  // installs more than once must clear the log first or an earlier line could satisfy it.
  bool Logged(const std::string& Prefix) const {
    return std::any_of(Log.begin(), Log.end(), [&](const std::string& l) { return StringStartsWith(l, Prefix); });
  }

  // Declared before Installer, which was given a raw pointer to it: members are destroyed in
  // reverse order, so the package outlives the installer.
  std::unique_ptr<TTavikPackage> Package;
  std::unique_ptr<TTavikPackageInstaller> Installer;
  TStringArray Log;
  std::string Path;
};

}  // namespace

TEST_F(InstallerTest, AFreshInstallLogsEachStepAndRecordsTheVersion) {
  ServeRepository("/zip", "hello");
  int started = 0, ended = 0;
  Installer->OnStartInstall = [&](TTavikPackageInstaller*) { ++started; };
  Installer->OnEndInstall = [&](TTavikPackageInstaller*) { ++ended; };
  ASSERT_TRUE(Installer->Install({Path, {}, false, true}));
  EXPECT_EQ(Steps(), (TStringArray{"Installing: owner/repo", "Version: v1", "Path: " + Path, "",
                                   "Connecting to " + URL("/zip"), "HTTP response: 200", "Succesfully installed!", ""}));
  // The archive is far smaller than a hundredth of a megabyte, so both the received and the total
  // size print as 0.00.
  EXPECT_TRUE(Logged("Downloading: 0.00 / 0.00 MB"));
  EXPECT_TRUE(Logged("Extracting: 100.00%"));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(TTavikFile::FileRead(Path + "/readme.txt"), "hello");  // the top folder dropped
  EXPECT_EQ(TTavikFile::FileRead(Path + "/src/a.tavik"), "a");
  EXPECT_EQ(Package->GetInstalledVersion(), "v1");
  // The path was passed without a trailing separator but is recorded with one.
  EXPECT_EQ(Package->GetInstalledPath(), Path + "/");
  EXPECT_EQ(Package->GetInstalledVersionTime(), Installer->Version.Time);
  EXPECT_TRUE(Package->GetAutoUpdate());
}

TEST_F(InstallerTest, AReinstallKeepsTheOldFolderInTemp) {
  ServeRepository("/zip", "old");
  ASSERT_TRUE(Installer->Install({Path, {}, false, false}));
  ServeRepository("/zip", "new");
  Log.clear();
  ASSERT_TRUE(Installer->Install({Path + "/", {}, false, false}));  // a trailing separator changes nothing
  // The backup takes the last folder name of the install path, also when that path ends in a
  // separator.
  const std::string backup = TavikEnv::TempPath + "repo";
  EXPECT_EQ(Steps(), (TStringArray{"Installing: owner/repo", "Version: v1", "Path: " + Path + "/", "",
                                   "Moving old files to " + backup, "", "Connecting to " + URL("/zip"),
                                   "HTTP response: 200", "Succesfully installed!", ""}));
  EXPECT_EQ(TTavikFile::FileRead(backup + "/readme.txt"), "old");
  EXPECT_EQ(TTavikFile::FileRead(Path + "/readme.txt"), "new");
  // This install moves the "new" folder aside. Reading "new" from the backup therefore shows that
  // the earlier "old" backup was replaced, not kept or merged.
  ASSERT_TRUE(Installer->Install({Path, {}, false, false}));  // the next backup replaces that one
  EXPECT_EQ(TTavikFile::FileRead(backup + "/readme.txt"), "new");
}

TEST_F(InstallerTest, AFailedInstallLeavesTheOldVersionAndConfigurationInPlace) {
  ServeRepository("/zip", "old");
  ASSERT_TRUE(Installer->Install({Path, {}, false, false}));
  // Taken after the good install. Comparing the whole file later catches any change to the record,
  // not just a changed version name.
  const std::string config = TTavikFile::FileRead(PackagesConfigFile());
  Serve("/damaged", 200, "PK\x03\x04 not really a zip", {"Content-Type: application/zip"});
  // Redirects from HTTPS to plain HTTP. The case expects a failure but leaves the text after the
  // prefix open.
  Serve("/tohttp", 302, "", {"Location: http://localhost:1/zip"});
  ServeZip("/unwritable", {{"readme.txt/", ""}, {"readme.txt/x", "clash"}}, Root);  // a folder where a file goes
  struct {
    std::string Route, Message;
  } cases[] = {
      {"/missing", "Installing failed: Unexpected response status code: 404"},
      {"/damaged", "Installing failed: "},
      {"/tohttp", "Installing failed: "},
  };
  for (const auto& c : cases) {
    Log.clear();
    // The name and the auto-update flag below both differ from the first install, so recording
    // either before the install has succeeded would change the configuration file.
    Installer->Version.Name = "v2";
    Installer->Version.DownloadURL = URL(c.Route);
    EXPECT_FALSE(Installer->Install({Path, {}, false, true})) << c.Route;
    EXPECT_TRUE(Logged(c.Message)) << c.Route;
    EXPECT_FALSE(Logged("Succesfully installed!")) << c.Route;
    EXPECT_EQ(TTavikFile::FileRead(Path + "/readme.txt"), "old") << c.Route;
    // Two files are readme.txt and src/a.tavik. The count also shows that nothing of the failed
    // archive was left among them.
    EXPECT_EQ(TTavikDir::DirListFiles(Path, true).size(), 2u) << c.Route;
    EXPECT_EQ(TTavikFile::FileRead(PackagesConfigFile()), config) << c.Route;
  }
}

TEST_F(InstallerTest, NothingIsWrittenOutsideTheInstallFolder) {
  // The third value marks a symbolic link, here to "/etc". These entries are skipped one by one
  // and do not fail the install, so kept.txt still arrives.
  ServeZip("/zip", {{"../escaped.txt", "x"}, {"/absolute.txt", "x"}, {"link", "/etc", true}, {"kept.txt", "k"}}, Root);
  ASSERT_TRUE(Installer->Install({Path, {}, false, false}));
  EXPECT_EQ(TTavikDir::DirList(Path, true), TStringArray{Path + "/kept.txt"});
  EXPECT_FALSE(TTavikFile::FileExists(TavikEnv::IncludesPath + "escaped.txt"));
  EXPECT_FALSE(TTavikFile::FileExists("/absolute.txt"));
}

TEST_F(InstallerTest, FlatAndIgnoreListShapeTheExtraction) {
  ServeRepository("/zip", "r");
  // Ignore entries are compared with the full archive name, such as "repo-v1/src/a.tavik", so
  // "src" excludes nothing. Flat then puts a.tavik directly into the install folder, beside
  // readme.txt.
  ASSERT_TRUE(Installer->Install({Path, {"src"}, true, false}));  // without the top folder: matches nothing
  EXPECT_EQ(TTavikDir::DirListFiles(Path, true).size(), 2u);
  EXPECT_TRUE(TTavikFile::FileExists(Path + "/a.tavik"));
  // With the top folder included the prefix matches, and only readme.txt is left.
  ASSERT_TRUE(Installer->Install({Path, {"repo-v1/src/"}, false, false}));
  EXPECT_EQ(TTavikDir::DirListFiles(Path, true), TStringArray{Path + "/readme.txt"});
}

TEST_F(InstallerTest, ProgressFollowsTheContentTypeAndLength) {
  MakeZip(Root + "p.zip", {{"a.txt", std::string(1000, 'a')}});
  const std::string zip = TTavikFile::FileRead(Root + "p.zip");
  // The last argument leaves out Content-Length. With no total known, the progress line gives the
  // received size alone, with no " / " part.
  Serve("/nolength", 200, zip, {"Content-Type: application/zip"}, true);
  Installer->Version.DownloadURL = URL("/nolength");
  ASSERT_TRUE(Installer->Install({Path, {}, false, false}));
  EXPECT_TRUE(Logged("Downloading: 0.00 MB"));
  EXPECT_FALSE(Logged("Downloading: 0.00 / "));

  Log.clear();
  // The same bytes under another content type install just as well, but no download progress is
  // logged.
  Serve("/octets", 200, zip, {"Content-Type: application/octet-stream"});
  Installer->Version.DownloadURL = URL("/octets");
  ASSERT_TRUE(Installer->Install({Path, {}, false, false}));
  EXPECT_FALSE(Logged("Downloading"));

  Log.clear();
  // The relative location leads back to "/nolength" on the same server. The 302 itself is logged,
  // and the install goes on to the redirected archive.
  Serve("/moved", 302, "", {"Location: /nolength"});
  Installer->Version.DownloadURL = URL("/moved");
  ASSERT_TRUE(Installer->Install({Path, {}, false, false}));
  EXPECT_TRUE(Logged("HTTP response: 302"));
  EXPECT_TRUE(Logged("Succesfully installed!"));
}

TEST_F(InstallerTest, AProgramFolderIsNeverMovedAside) {
  TTavikFile::FileWrite(TavikEnv::IncludesPath + "keep.txt", "k");
  // Covers the Includes folder itself, the program folder and a folder below Temp: none of them is
  // a folder below Includes.
  for (const std::string& path : {TavikEnv::IncludesPath, TavikEnv::TavikPath, TavikEnv::TempPath + "x"}) {
    Log.clear();
    EXPECT_FALSE(Installer->Install({path, {}, false, false})) << path;
    EXPECT_TRUE(Logged("Installing failed: ")) << path;
  }
  // The server counts a hit even for a route without a response, so zero means the path was
  // refused before any request was sent.
  EXPECT_EQ(HitsOf("/zip"), 0);
  EXPECT_TRUE(TTavikFile::FileExists(TavikEnv::IncludesPath + "keep.txt"));
}

TEST_F(InstallerTest, TheOptionsFileChoosesPathFlatAndIgnores) {
  // The first path line holds against the later "PATH=elsewhere". A path that leaves Includes,
  // also by way of "..", or that names Includes itself falls back to Includes plus the package
  // name. "flat=True" and "autoupdate=yes" both leave their option off. Ignore values are kept as
  // written, with the trailing slash of "a/" and the leading space of " c", while "Ignore=b" adds
  // nothing.
  struct {
    TStringArray Lines;
    std::string Path;
    bool Flat, AutoUpdate;
    TStringArray Ignore;
  } cases[] = {
      {{"path=Includes/Sub/Pkg", "PATH=elsewhere", "flat=true", "AutoUpdate=true"},
       TavikEnv::IncludesPath + "Sub/Pkg", true, true, {}},
      {{"path=../..", "flat=True", "autoupdate=yes"}, TavikEnv::IncludesPath + "repo", false, false, {}},
      {{"path=Data"}, TavikEnv::IncludesPath + "repo", false, false, {}},
      {{"path=Includes"}, TavikEnv::IncludesPath + "repo", false, false, {}},
      {{"path=Includes/../Scripts/x"}, TavikEnv::IncludesPath + "repo", false, false, {}},
      {{"ignore=a/", "Ignore=b", "ignore= c", "no key line"}, TavikEnv::IncludesPath + "repo", false, false, {"a/", " c"}},
  };
  for (const auto& c : cases) {
    const TTavikPackageInstallOptions o = TTavikPackageInstaller::ParseOptions(c.Lines, "repo");
    EXPECT_EQ(o.Path, c.Path) << c.Lines[0];
    EXPECT_EQ(o.Flat, c.Flat) << c.Lines[0];
    EXPECT_EQ(o.AutoUpdate, c.AutoUpdate) << c.Lines[0];
    EXPECT_EQ(o.IgnoreList, c.Ignore) << c.Lines[0];
  }

  // The lines end in CRLF, so the exact path expected below also shows that no carriage return
  // stays on the value.
  Serve("/raw/opts", 200, "path=Includes/Mine\r\nflat=true\r\n");
  Installer->SetVersion({"v1", "", "", 0, URL("/zip"), URL("/raw/opts"), false});
  EXPECT_TRUE(Installer->HasOptions);
  EXPECT_EQ(Installer->Options.Path, TavikEnv::IncludesPath + "Mine");
  EXPECT_TRUE(Installer->Options.Flat);
  // Nothing is served at "/raw/none", so the request gets a 404. That clears the HasOptions set by
  // the version before, as does the empty options address of the branch below.
  Installer->SetVersion({"v1", "", "", 0, URL("/zip"), URL("/raw/none"), false});
  EXPECT_FALSE(Installer->HasOptions);
  Installer->SetVersion({"main", "", "(branch)", 0, URL("/zip"), "", true});
  EXPECT_FALSE(Installer->HasOptions);

  // An options file that trickles in ends on the downloads' slowest pace
  // (shortened here): the version has no options.
  PackageDownloadLimits.StallBytes = 1024;
  // The 20 bytes of the file come one every 200 ms, about four seconds in all and far below 1024
  // bytes per stall period, so the request is given up before the file is complete.
  PackageDownloadLimits.StallTime = 1000;
  ServeTrickled("/raw/slow", "path=Includes/Mine\r\n", 200);
  Installer->SetVersion({"v1", "", "", 0, URL("/zip"), URL("/raw/slow"), false});
  EXPECT_FALSE(Installer->HasOptions);
}

TEST_F(InstallerTest, SkippedEntriesAreListedInTheLogAndCounted) {
  ServeZip("/zip", {{"kept.txt", "k"}, {"../escaped.txt", "x"}, {"link", "/etc", true}}, Root);
  ASSERT_TRUE(Installer->Install({Path, {}, false, false}));
  const TStringArray steps = Steps();
  const auto at = std::find(steps.begin(), steps.end(), "Succesfully installed!");
  // Must stop the test here: the range below steps back from this position, which would be
  // meaningless if the line had not been found.
  ASSERT_NE(at, steps.end());
  EXPECT_EQ(TStringArray(at - 3, at),
            (TStringArray{"Skipped \"../escaped.txt\": an absolute name, a \"..\" step or a symbolic link",
                          "Skipped \"link\": an absolute name, a \"..\" step or a symbolic link", "Skipped entries: 2"}));
  EXPECT_TRUE(Logged("Extracting: 100.00%"));  // the skipped entries count as done
}

TEST_F(InstallerTest, AnArchiveBeyondTheLimitsIsRefusedBeforeAnythingIsWritten) {
  ServeRepository("/zip", "old");
  ASSERT_TRUE(Installer->Install({Path, {}, false, false}));
  // Set only after the good install. In bytes the limits are 262144 for the download and 4194304
  // for the unpacked total.
  PackageDownloadLimits.MaxBytes = 256 << 10;
  PackageDownloadLimits.MaxUnpacked = 4 << 20;
  std::string noise(100 << 10, '\0');  // does not pack: the total decides
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  // Sends no Content-Length, so the limit can only act on the bytes received: four chunks of 65536
  // reach it and the next one goes over.
  ServeEndless("/endless", 64 << 10, 0);
  // 102400 bytes of noise plus 4194304 make the 4296704 of the message. The noise keeps the
  // archive large enough that the ratio limit does not apply first.
  ServeZip("/bytotal", {{"a.bin", noise}, {"b.bin", std::string(4 << 20, 'b')}}, Root);
  // 3145728 bytes stay below the total limit, so only the ratio of unpacked to packed size can
  // refuse this archive.
  ServeZip("/byratio", {{"zeros.bin", std::string(3 << 20, '\0')}}, Root);
  struct {
    std::string Route, Message;
  } cases[] = {
      {"/endless", "Installing failed: Download too large (more than 262144 bytes)"},
      {"/bytotal", "Installing failed: Archive refused: its entries declare 4296704 bytes, more than the limit of "
                   "4194304 bytes"},
      {"/byratio", "Installing failed: Archive refused: its entries declare 3145728 bytes from "},
  };
  for (const auto& c : cases) {
    Log.clear();
    Installer->Version.DownloadURL = URL(c.Route);
    EXPECT_FALSE(Installer->Install({Path, {}, false, false})) << c.Route;
    EXPECT_TRUE(Logged(c.Message)) << c.Route << "\n" << StringJoin("\n", Log);
    EXPECT_EQ(TTavikDir::DirListFiles(Path, true).size(), 2u) << c.Route;  // the old version is back
    EXPECT_EQ(TTavikFile::FileRead(Path + "/readme.txt"), "old") << c.Route;
  }
  // The log was cleared at the start of each round, so it now holds the "/byratio" case alone. The
  // packed size is left out of the check because it depends on the compressor.
  EXPECT_TRUE(StringContains(StringJoin("\n", Log), "packed bytes, more than 100 times as many"));  // the last case
}

TEST_F(InstallerTest, ADownloadThatBarelyMovesOrNeverEndsStops) {
  ServeRepository("/zip", "old");
  ASSERT_TRUE(Installer->Install({Path, {}, false, false}));
  PackageDownloadLimits.StallBytes = 1024;
  PackageDownloadLimits.StallTime = 1000;
  PackageDownloadLimits.TotalTime = 2000;
  ServeEndless("/crawling", 10, 100);  // 100 bytes a second
  // About 80 KB a second clears the stall limit of 1024 bytes, which leaves TotalTime as the limit
  // that ends it.
  ServeEndless("/endless", 4096, 50);  // fast enough, for ever
  struct {
    std::string Route, Message;
  } cases[] = {
      {"/crawling", "Installing failed: Operation too slow"},
      {"/endless", "Installing failed: Operation timed out"},
  };
  for (const auto& c : cases) {
    Log.clear();
    Installer->Version.DownloadURL = URL(c.Route);
    EXPECT_FALSE(Installer->Install({Path, {}, false, false})) << c.Route;
    EXPECT_TRUE(Logged(c.Message)) << c.Route << "\n" << StringJoin("\n", Log);
    EXPECT_EQ(TTavikFile::FileRead(Path + "/readme.txt"), "old") << c.Route;
    // The ".moved" note marks a package as moved aside for RestoreMovedPackages. Once the old
    // version is back it must be gone too.
    EXPECT_TRUE(TTavikDir::DirSearch(TavikEnv::TempPath, "*.moved", false).empty()) << c.Route;
  }
}

TEST_F(InstallerTest, CancelStopsTheDownloadAndPutsTheOldVersionBack) {
  ServeRepository("/zip", "old");
  ASSERT_TRUE(Installer->Install({Path, {}, false, false}));
  ServeEndless("/crawling", 10, 100);
  Installer->Version.DownloadURL = URL("/crawling");
  // Waits for the response line so that the cancel lands in the middle of the download. The timer
  // can fire only because Install keeps the main loop's messages flowing while it runs.
  TWhen cancel([this] { return Logged("HTTP response: 200"); }, [this] { TTavikPackageInstaller::CancelAll(); });
  EXPECT_FALSE(Installer->Install({Path, {}, false, false}));
  // Shows that the install ended after the cancel was really sent, not through some earlier
  // failure.
  EXPECT_TRUE(cancel.Done);
  EXPECT_TRUE(Logged("Installing failed: Cancelled"));
  EXPECT_EQ(TTavikFile::FileRead(Path + "/readme.txt"), "old");
  EXPECT_TRUE(TTavikDir::DirSearch(TavikEnv::TempPath, "*.moved", false).empty());
}

TEST_F(InstallerTest, ASecondInstallDuringTheFirstIsRefusedNotAwaited) {
  ServeHeldZip("/zip", {{"readme.txt", "first"}}, Root, 10);
  // Starts as true so that the later check for false also fails if the nested install never ran.
  bool second = true;
  TWhen again([this] { return Logged("HTTP response: 200"); },
              [&] {
                // Runs inside the first install's message loop, on the same thread. If this call
                // waited for the first install both would hang, because the gate that lets the
                // first one finish opens only on the next line.
                second = Installer->Install({Path, {}, false, false});
                Gate = true;
              });
  EXPECT_TRUE(Installer->Install({Path, {}, false, false}));
  EXPECT_TRUE(again.Done);
  EXPECT_FALSE(second);
  EXPECT_TRUE(Logged("Installing failed: another install of this package is running"));
  EXPECT_EQ(TTavikFile::FileRead(Path + "/readme.txt"), "first");
}

TEST_F(InstallerTest, OnlyAFolderBelowIncludesIsInstalledInto) {
  const std::string elsewhere = Root + "elsewhere";
  Put(elsewhere + "/mine.txt", "mine");
  ServeRepository("/zip", "r");
  EXPECT_FALSE(Installer->Install({elsewhere, {}, false, false}));
  EXPECT_TRUE(Logged("Installing failed: \"" + elsewhere + "\" is not a folder below the Includes folder"));
  // The folder already holds a file of the user's: it must be neither moved aside nor added to.
  EXPECT_EQ(TTavikDir::DirListFiles(elsewhere, true), TStringArray{elsewhere + "/mine.txt"});
  EXPECT_EQ(HitsOf("/zip"), 0);
}

TEST_F(InstallerTest, APackageLeftMovedAsideIsPutBackAtStart) {
  // As a process ended in the middle of an install leaves it: the old
  // version moved aside with its note, half of the new one in its place.
  const std::string backup = TavikEnv::TempPath + "repo";
  Put(backup + "/readme.txt", "old");
  // The note sits beside the backup under the same name plus ".moved", and its text is the folder
  // the backup belongs in.
  Put(backup + ".moved", Path);
  Put(Path + "/partial.txt", "p");
  // A note naming a folder no package lives in is dropped, nothing moved.
  const std::string foreign = Root + "foreign";
  Put(foreign + "/keep.txt", "k");
  Put(TavikEnv::TempPath + "other/x.txt", "x");
  Put(TavikEnv::TempPath + "other.moved", foreign);

  TTavikPackageInstaller::RestoreMovedPackages();
  // The old folder replaces the half-written one as a whole, so partial.txt is gone and not mixed
  // with the restored files.
  EXPECT_EQ(TTavikDir::DirListFiles(Path, true), TStringArray{Path + "/readme.txt"});
  EXPECT_FALSE(TTavikDir::DirExists(backup));
  EXPECT_EQ(TTavikDir::DirListFiles(foreign, true), TStringArray{foreign + "/keep.txt"});
  // Dropping the foreign note leaves its backup folder in Temp untouched.
  EXPECT_TRUE(TTavikFile::FileExists(TavikEnv::TempPath + "other/x.txt"));
  EXPECT_TRUE(TTavikDir::DirSearch(TavikEnv::TempPath, "*.moved", false).empty());
}
