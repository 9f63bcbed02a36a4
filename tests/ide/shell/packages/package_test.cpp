#include "ide/shell/packages/package.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/datetime.h"
#include "core/ini.h"
#include "core/vartype_string.h"
#include "ide/shell/packages/package_endpointcustom.h"
#include "ide/shell/packages/package_endpointgithub.h"
#include "package_fixture.h"

namespace {

TTavikPackageEndpoint_Github& Github(TTavikPackage& p) {
  return dynamic_cast<TTavikPackageEndpoint_Github&>(*p.Endpoint);
}

std::string Feed(const std::string& Updated, bool WithEntry) {
  return "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><id>x</id><updated>" + Updated +
         "</updated>" + (WithEntry ? "<entry><updated>other</updated></entry>" : "") + "</feed>";
}

// Makes the folder and records the package as installed there.
void Install(const TTavikPackage& p, const std::string& Folder, const std::string& Version, TDateTime Time) {
  TTavikDir::DirCreate(Folder);
  p.SetInstalledPath(Folder);
  p.SetInstalledVersion(Version);
  p.SetInstalledVersionTime(Time);
}

}  // namespace

TEST_F(PackageTest, NamesComeFromTheLastTwoPathSegments) {
  struct {
    std::string URL, FullName, Name;
  } cases[] = {
      {"https://github.com/owner/repo", "owner/repo", "repo"},
      {"https://github.com/owner/repo/", "owner/repo", "repo"},
      {"https://github.com/owner/repo///", "owner/repo", "repo"},
      {"owner/repo", "owner/repo", "repo"},
      {"plainname", "plainname", ""},
  };
  for (const auto& c : cases) {
    TTavikPackage p(c.URL);
    EXPECT_EQ(p.FullName, c.FullName) << c.URL;
    EXPECT_EQ(p.Name, c.Name) << c.URL;
  }
  // The source follows the code host's domain setting.
  EXPECT_NE(dynamic_cast<TTavikPackageEndpoint_Github*>(TTavikPackage(RepoURL("o/n")).Endpoint.get()), nullptr);
  EXPECT_NE(dynamic_cast<TTavikPackageEndpoint_Custom*>(TTavikPackage(URL("/custom/n")).Endpoint.get()), nullptr);
}

TEST_F(PackageTest, ParseTimeReadsUnixSecondsOrISOAndNamesTheAge) {
  const TDateTime now = LocalToUniversal(Now());
  const int64_t unixNow = DateTimeToUnix(now);
  struct {
    std::string Text;
    bool Zero;
    std::string Age;
  } cases[] = {
      {"", true, ""},
      {"not a time", true, "(unknown)"},
      {std::to_string(unixNow), false, "(today)"},
      {std::to_string(unixNow - 86400 - 60), false, "(yesterday)"},
      {std::to_string(unixNow - 5 * 86400 - 60), false, "(5 days ago)"},
      {DateTimeToISO(now - 3.5, true), false, "(3 days ago)"},
  };
  for (const auto& c : cases) {
    TDateTime time = -1;
    std::string age = "?";
    TTavikPackageEndpoint::ParseTime(c.Text, time, age);
    EXPECT_EQ(time == 0, c.Zero) << c.Text;
    EXPECT_EQ(age, c.Age) << c.Text;
  }
  TDateTime time;
  std::string age;
  TTavikPackageEndpoint::ParseTime("86400", time, age);  // Unix seconds, not a year
  EXPECT_EQ(DateTimeToISO(time, true).substr(0, 10), "1970-01-02");
  TTavikPackageEndpoint::ParseTime("2024-03-01T12:00:00+02:00", time, age);
  EXPECT_EQ(DateTimeToISO(time, true).substr(0, 19), "2024-03-01T10:00:00");
}

TEST_F(PackageTest, StoredStateAndItsDerivedFlags) {
  TTavikPackage p(RepoURL("owner/repo"));
  EXPECT_FALSE(p.IsInstalled());
  EXPECT_EQ(p.GetInstalledPath(), "");

  const TDateTime released = EncodeDateTime({2024, 5, 6, 7, 8, 9, 0});
  Install(p, TavikEnv::IncludesPath + "repo", "v1", released);
  EXPECT_EQ(p.GetInstalledPath(), TavikEnv::IncludesPath + "repo/");
  EXPECT_EQ(p.GetInstalledVersion(), "v1");
  EXPECT_EQ(p.GetInstalledVersionTime(), released);
  EXPECT_TRUE(p.IsInstalled());

  p.WriteConfig("AutoUpdate", "true");  // only the exact "True" counts
  EXPECT_FALSE(p.GetAutoUpdate());
  p.SetAutoUpdate(true);
  EXPECT_EQ(p.ReadConfig("AutoUpdate"), "True");
  EXPECT_TRUE(p.GetAutoUpdate());

  // A newer release is an update; the same one, read back from the text,
  // or a branch never is.
  p.Versions = {{"v1", "", "", released, "", "", false}};
  EXPECT_FALSE(p.HasUpdate());
  p.Versions = {{"v2", "", "", released + 1.0 / 24, "", "", false}};
  EXPECT_TRUE(p.HasUpdate());
  p.Versions = {{"main", "", "(branch)", 0, "", "", true}};
  EXPECT_FALSE(p.HasUpdate());
  p.SetInstalledVersionTime(0);  // installed from a branch
  EXPECT_EQ(p.GetInstalledVersionTime(), 0);
  p.Versions = {{"v2", "", "", released + 1, "", "", false}};
  EXPECT_FALSE(p.HasUpdate());

  TTavikPackage other(URL("/custom/other"));
  other.SetInstalledVersion("");  // added, not installed
  EXPECT_EQ(GetConfigPackageURLs(false), (TStringArray{p.URL, other.URL}));
  EXPECT_EQ(GetConfigPackageURLs(true), (TStringArray{p.URL}));

  // The folder went away: not installed, no auto-update, still listed.
  TTavikDir::DirDelete(TavikEnv::IncludesPath + "repo", false);
  EXPECT_EQ(p.GetInstalledVersion(), "");
  EXPECT_FALSE(p.IsInstalled());
  EXPECT_FALSE(p.GetAutoUpdate());
  EXPECT_EQ(GetConfigPackageURLs(true), TStringArray{});
  EXPECT_EQ(GetConfigPackageURLs(false).size(), 2u);
}

TEST_F(PackageTest, AnUnreadableConfigurationIsReportedNotRaised) {
  TTavikDir::DirDelete(TavikEnv::PackagesPath, false);
  TTavikDir::DirCreate(TavikEnv::PackagesPath + "packages.ini");  // a folder where the file should be
  TTavikPackage p(RepoURL("owner/repo"));
  EXPECT_EQ(p.ReadConfig("InstalledPath"), "");
  p.WriteConfig("InstalledPath", "x");
  ASSERT_EQ(Output.size(), 2u);
  EXPECT_TRUE(StringStartsWith(Output[0], "[TTavikPackage.ReadConfig]: ETavikException: ")) << Output[0];
  EXPECT_TRUE(StringStartsWith(Output[1], "[TTavikPackage.WriteConfig]: ETavikException: ")) << Output[1];
}

TEST_F(PackageTest, FindScriptsLooksForTheTagRightAfterTheLeadingSlashes) {
  TTavikPackage p(RepoURL("owner/repo"));
  const std::string dir = TavikEnv::IncludesPath + "repo/";
  Install(p, dir, "v1", 1);
  TTavikDir::DirCreate(dir + "sub");
  TTavikFile::FileWrite(dir + "a.tavik", "// !PACKAGE SCRIPT\nbegin end.");
  TTavikFile::FileWrite(dir + "sub/b.tavik", "//\n" + std::string(100, 'x') + " !PACKAGE SCRIPT");  // within 130 bytes
  TTavikFile::FileWrite(dir + "late.tavik", "//" + std::string(127, ' ') + "!PACKAGE SCRIPT");      // past them
  TTavikFile::FileWrite(dir + "nocomment.tavik", "{ !PACKAGE SCRIPT }");
  TTavikFile::FileWrite(dir + "short.tavik", "//");
  TTavikFile::FileWrite(dir + "example.tavik", "// !PACKAGE EXAMPLE");
  TTavikFile::FileWrite(dir + "other.pas", "// !PACKAGE SCRIPT");

  TStringArray scripts = p.GetScripts();
  std::sort(scripts.begin(), scripts.end());
  EXPECT_EQ(scripts, (TStringArray{dir + "a.tavik", dir + "sub/b.tavik"}));
  EXPECT_EQ(p.GetExamples(), TStringArray{dir + "example.tavik"});

  TTavikPackage fresh(p.URL);
  TTavikDir::DirDelete(dir, false);
  EXPECT_EQ(fresh.GetScripts(), TStringArray{});  // not installed any more
}

TEST_F(PackageTest, UninstallDeletesOnlyAPackageFolderInsideTheProgram) {
  TTavikPackage inside(RepoURL("owner/inside"));
  Install(inside, TavikEnv::IncludesPath + "inside", "v1", 1);
  TTavikPackage includes(RepoURL("owner/includes"));
  Install(includes, TavikEnv::IncludesPath, "v1", 1);
  TTavikPackage elsewhere(RepoURL("owner/elsewhere"));
  Install(elsewhere, Root + "elsewhere", "v1", 1);
  TTavikPackage data(RepoURL("owner/data"));
  Install(data, TavikEnv::DataPath + "x", "v1", 1);

  EXPECT_TRUE(inside.Uninstall(true, true));
  EXPECT_FALSE(TTavikDir::DirExists(TavikEnv::IncludesPath + "inside"));
  EXPECT_TRUE(includes.Uninstall(true, false));
  EXPECT_TRUE(TTavikDir::DirExists(TavikEnv::IncludesPath));
  EXPECT_TRUE(data.Uninstall(true, false));
  EXPECT_TRUE(TTavikDir::DirExists(TavikEnv::DataPath + "x"));
  EXPECT_TRUE(elsewhere.Uninstall(true, false));
  EXPECT_TRUE(TTavikDir::DirExists(Root + "elsewhere"));
  EXPECT_FALSE(elsewhere.Uninstall(true, false));  // no longer installed

  // Removed from the list, or kept as an empty section.
  EXPECT_EQ(GetConfigPackageURLs(false), (TStringArray{includes.URL, elsewhere.URL, data.URL}));
  EXPECT_EQ(INIFileKeys(PackagesConfigFile(), elsewhere.URL), TStringArray{});
}

TEST_F(PackageTest, TheDefaultListKeepsHttpsEntriesOfAnOkReply) {
  Serve("/list", 200, "https://a.example/o/a\n\nhttp://b.example/o/b\r\nhttps://c.example/o/c\r\n");
  EXPECT_EQ(GetRemotePackageURLs(), (TStringArray{"https://a.example/o/a", "https://c.example/o/c"}));
  Serve("/list", 500, "https://a.example/o/a\n");
  EXPECT_EQ(GetRemotePackageURLs(), TStringArray{});
}

// A source that trickles its answer (here 5 bytes a second, which would end
// in some seconds) fails on the downloads' slowest pace, shortened here to
// 1 KiB a second, instead of holding the package window for as long as it
// likes.
TEST_F(PackageTest, RequestsOfASourceThatTricklesEndOnTheDownloadPace) {
  PackageDownloadLimits.StallBytes = 1024;
  PackageDownloadLimits.StallTime = 1000;
  const std::string feed = "/www/owner/repo/releases.atom", api = "/api/repos/owner/repo/releases?per_page=100";
  const std::string releases = R"([{"tag_name":"v1","body":"one","published_at":"2024-01-01T00:00:00Z"}])";
  const auto slowError = [](const std::function<void()>& Request) {
    try {
      Request();
    } catch (const std::exception& e) {
      return StringContains(e.what(), "too slow");
    }
    return false;
  };

  ServeTrickled("/list", "https://a.example/o/a\n", 200);
  EXPECT_EQ(GetRemotePackageURLs(), TStringArray{});

  ServeTrickled("/custom/pkg_versions",
                R"([{"name":"v1","notes":"n","download_url":"https://h/v1.zip","options_url":"o","time":"1"}])", 200);
  TTavikPackage custom(URL("/custom/pkg"));
  EXPECT_TRUE(slowError([&] { custom.LoadVersions(); }));

  TTavikPackage github(RepoURL("owner/repo"));
  ServeTrickled(feed, Feed("2024-01-01T00:00:00Z", true), 200);
  Serve(api, 200, releases);
  EXPECT_TRUE(slowError([&] { github.LoadVersions(); }));
  Serve(feed, 200, Feed("2024-01-01T00:00:00Z", true));
  ServeTrickled(api, releases, 200);
  EXPECT_TRUE(slowError([&] { github.LoadVersions(); }));
  ServeTrickled("/api/repos/owner/repo/branches?per_page=100", R"([{"name":"main"}])", 200);
  Github(github).RefreshBranches();
  EXPECT_EQ(TTavikFile::FileRead(Github(github).BranchesCacheFile), "");
}

TEST_F(PackageTest, ReleasesAreCachedUntilTheFeedChanges) {
  const std::string api = "/api/repos/owner/repo/releases?per_page=100", feed = "/www/owner/repo/releases.atom";
  Serve(feed, 200, Feed("2024-01-01T00:00:00Z", true));
  Serve(api, 200, R"([{"tag_name":"v1","body":"one","published_at":"2024-01-01T00:00:00Z"}])");
  TTavikPackage p(RepoURL("owner/repo"));
  p.LoadVersions();
  ASSERT_EQ(p.Versions.size(), 1u);
  EXPECT_EQ(HitsOf(api), 1);
  const std::string cache = TTavikFile::FileRead(Github(p).ReleasesCacheFile);
  EXPECT_TRUE(StringStartsWith(cache, "//2024-01-01T00:00:00Z\n[\n  {")) << cache;

  TTavikPackage again(p.URL);
  again.LoadVersions();
  EXPECT_EQ(again.GetLatestVersion(), "v1");
  EXPECT_EQ(HitsOf(api), 1);  // from the cache

  Serve(feed, 200, Feed("2024-02-01T00:00:00Z", true));
  Serve(api, 200, R"([{"tag_name":"v2","body":"","published_at":"2024-02-01T00:00:00Z"},)"
                  R"({"tag_name":"v1","body":"one","published_at":"2024-01-01T00:00:00Z"}])");
  again.LoadVersions();
  EXPECT_EQ(HitsOf(api), 2);
  EXPECT_EQ(again.GetLatestVersion(), "v2");

  // A failing API keeps the cache it would have replaced.
  Serve(feed, 200, Feed("2024-03-01T00:00:00Z", true));
  Serve(api, 500, "oops");
  const std::string before = TTavikFile::FileRead(Github(p).ReleasesCacheFile);
  again.LoadVersions();
  EXPECT_EQ(HitsOf(api), 3);
  EXPECT_EQ(TTavikFile::FileRead(Github(p).ReleasesCacheFile), before);
  EXPECT_EQ(again.Versions.size(), 2u);

  // A damaged feed is the caller's error.
  Serve(feed, 200, "<feed><updated>");
  EXPECT_THROW(again.LoadVersions(), ETavikException);
}

TEST_F(PackageTest, ARepositoryWithoutReleasesCachesAnEmptyKey) {
  const std::string api = "/api/repos/owner/empty/releases?per_page=100";
  Serve("/www/owner/empty/releases.atom", 200, Feed("2024-01-01T00:00:00Z", false));
  Serve(api, 200, "[]");
  TTavikPackage p(RepoURL("owner/empty"));
  p.LoadVersions();
  p.LoadVersions();
  EXPECT_FALSE(p.HasVersions());
  EXPECT_EQ(HitsOf(api), 1);
  EXPECT_TRUE(StringStartsWith(TTavikFile::FileRead(Github(p).ReleasesCacheFile), "//\n"));
}

TEST_F(PackageTest, ReleaseAndBranchElementsBecomeVersions) {
  TTavikPackage p(RepoURL("owner/repo"));
  auto& github = Github(p);
  EXPECT_EQ(github.Owner, "owner");
  EXPECT_EQ(github.Name, "repo");
  const TTavikPackageVersions releases = github.ParseReleases(R"(// a key line
    [{"tag_name":"v3","body":"","published_at":"2024-01-03T00:00:00Z"},
     {"tag_name":"v2","body":null,"published_at":"2024-01-02T00:00:00Z"},
     {"tag_name":"v1.5","published_at":"2024-01-02T00:00:00Z"},
     {"tag_name":["x"],"body":"b","published_at":"2024-01-02T00:00:00Z"},
     "not an object",
     {"tag_name":"v1","body":"first","published_at":""}])");
  ASSERT_EQ(releases.size(), 2u);
  EXPECT_EQ(releases[0].Name, "v3");
  EXPECT_EQ(releases[0].Notes, "(no version notes)");
  EXPECT_EQ(releases[0].DownloadURL, URL("/web/owner/repo/archive/refs/tags/v3.zip"));
  EXPECT_EQ(releases[0].OptionsURL, URL("/raw/owner/repo/v3/.tavikpackage"));
  EXPECT_GT(releases[0].Time, 0);
  EXPECT_FALSE(releases[0].IsBranch);
  EXPECT_EQ(releases[1].Name, "v1");
  EXPECT_EQ(releases[1].Notes, "first");
  EXPECT_EQ(releases[1].Time, 0);
  EXPECT_TRUE(github.ParseReleases("{\"tag_name\":\"v1\"}").empty());
  EXPECT_TRUE(github.ParseReleases("not json").empty());

  const TTavikPackageVersions branches = github.ParseBranches(R"([{"name":"main"},{"nameless":1},{"name":"dev"}])");
  ASSERT_EQ(branches.size(), 2u);
  EXPECT_EQ(branches[0].Name, "main");
  EXPECT_EQ(branches[0].DownloadURL, URL("/web/owner/repo/archive/refs/heads/main.zip"));
  EXPECT_EQ(branches[0].AgeText, "(branch)");
  EXPECT_TRUE(branches[0].IsBranch);
  EXPECT_EQ(branches[0].OptionsURL, "");
}

TEST_F(PackageTest, BranchesAppearAfterARefreshBehindTheReleases) {
  Serve("/www/owner/repo/releases.atom", 200, Feed("k", true));
  Serve("/api/repos/owner/repo/releases?per_page=100", 200,
        R"([{"tag_name":"v1","body":"b","published_at":"2024-01-01T00:00:00Z"}])");
  Serve("/api/repos/owner/repo/branches?per_page=100", 200, R"([{"name":"main"}])");
  TTavikPackage p(RepoURL("owner/repo"));
  p.LoadVersions();
  EXPECT_EQ(p.Versions.size(), 1u);
  Github(p).RefreshBranches();
  p.LoadVersions();
  ASSERT_EQ(p.Versions.size(), 2u);
  EXPECT_EQ(p.Versions[1].Name, "main");

  Serve("/api/repos/owner/repo/branches?per_page=100", 404, R"([{"name":"gone"}])");
  Github(p).RefreshBranches();  // only an OK reply counts
  EXPECT_EQ(TTavikFile::FileRead(Github(p).BranchesCacheFile), "");
  p.Endpoint->ClearCache();
  EXPECT_FALSE(TTavikFile::FileExists(Github(p).ReleasesCacheFile));
  EXPECT_FALSE(TTavikFile::FileExists(Github(p).BranchesCacheFile));
}

TEST_F(PackageTest, ACustomSourceReadsTheURLWithVersionsAppended) {
  const std::string good =
      R"({"name":"%s","notes":"%s","download_url":"https://h/%s.zip","options_url":"https://h/o","time":"%s"})";
  Serve("/custom/pkg_versions", 200,
        "[" + Format(good, "v2", "", "v2", "1700000000") + "," + Format(good, "v1", "n", "v1", "2023-01-01T00:00:00Z") +
            R"(,{"name":"v0","notes":"n","download_url":"u","options_url":"o"},{"name":"v0","notes":null,)"
            R"("download_url":"u","options_url":"o","time":"1"},[1]])");
  TTavikPackage p(URL("/custom/pkg"));
  p.LoadVersions();
  ASSERT_EQ(p.Versions.size(), 2u);
  EXPECT_EQ(p.Versions[0].Name, "v2");
  EXPECT_EQ(p.Versions[0].Notes, "(no version notes)");
  EXPECT_EQ(p.Versions[0].DownloadURL, "https://h/v2.zip");
  EXPECT_EQ(DateTimeToUnix(p.Versions[0].Time), 1700000000);
  EXPECT_EQ(p.Versions[1].Notes, "n");

  // An object's member values count like an array's elements.
  Serve("/custom/pkg_versions", 200, "{\"a\":" + Format(good, "v9", "x", "v9", "1") + "}");
  p.LoadVersions();
  ASSERT_EQ(p.Versions.size(), 1u);
  EXPECT_EQ(p.Versions[0].Name, "v9");

  Serve("/custom/pkg_versions", 200, "<html>");
  p.LoadVersions();
  EXPECT_TRUE(p.Versions.empty());
  EXPECT_EQ(p.Endpoint->HTTPStatus, 200);
  Serve("/custom/pkg_versions", 404, "[]");
  p.LoadVersions();
  EXPECT_EQ(p.Endpoint->HTTPStatus, 404);
}

TEST_F(PackageTest, AVersionNameWithControlCharactersIsSkippedAndNeverReachesTheConfiguration) {
  const std::string injected = "v1\\n[https://host/c/injected]\\nInstalledPath=/some/folder\\nAutoUpdate=True";
  Serve("/custom/pkg_versions", 200,
        R"([{"name":")" + injected + R"(","notes":"n","download_url":"u","options_url":"o","time":"1"},)"
        R"({"name":"v0","notes":"n","download_url":"u","options_url":"o","time":"1"}])");
  Serve("/www/owner/repo/releases.atom", 200, "<feed><updated>k</updated><entry/></feed>");
  Serve("/api/repos/owner/repo/releases?per_page=100", 200,
        R"([{"tag_name":")" + injected + R"(","body":"b","published_at":"2024-01-01T00:00:00Z"},)"
        R"({"tag_name":"v0","body":"b","published_at":"2024-01-01T00:00:00Z"}])");
  const std::string shown =
      "Version \"v1\\x0A[https://host/c/injected]\\x0AInstalledPath=/some/folder\\x0AAutoUpdate=True\" skipped: its "
      "name holds control characters";
  for (const std::string& url : {URL("/custom/pkg"), RepoURL("owner/repo")}) {
    Output.clear();
    TTavikPackage p(url);
    p.LoadVersions();
    ASSERT_EQ(p.Versions.size(), 1u) << url;
    EXPECT_EQ(p.Versions[0].Name, "v0") << url;
    EXPECT_EQ(Output, TStringArray{shown}) << url;
  }

  // Whatever reaches the writer: refused with a line, nothing written.
  TTavikPackage p(URL("/custom/pkg"));
  p.SetInstalledVersion("v0");
  const std::string before = TTavikFile::FileRead(PackagesConfigFile());
  Output.clear();
  p.SetInstalledVersion("v1\n[https://host/c/injected]\nInstalledPath=/some/folder");
  EXPECT_EQ(TTavikFile::FileRead(PackagesConfigFile()), before);
  ASSERT_EQ(Output.size(), 1u);
  EXPECT_TRUE(StringStartsWith(Output[0], "[TTavikPackage.WriteConfig]: ETavikException: Invalid setting value"))
      << Output[0];
  EXPECT_EQ(GetConfigPackageURLs(false), TStringArray{URL("/custom/pkg")});
}
