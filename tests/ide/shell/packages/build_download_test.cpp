/*
 * Feeds the build list parser README text put together in memory, and the downloader archives
 * served on the fixture's routes. Parsing is judged by the returned list alone. A download is one
 * Run() call, after which Result() holds the outcome or an error text and the program and temp
 * folders show what was written.
 */
#include "ide/shell/packages/build_download.h"

#include <gtest/gtest.h>

#include "core/vartype_string.h"
#include "package_fixture.h"

namespace {

// The archive's README: a comment naming the current branch, five lines of
// preamble and the table.
std::string Readme(const std::string& FirstLine, const TStringArray& Rows) {
  // The first row lands on the seventh line, where the parser starts to look for builds:
  // FirstLine, the heading, a blank, two table lines and another blank come before it. One newline
  // less would hide that row.
  std::string text = FirstLine + "\n# Builds\n\n| Title | Branch | Commit | Files |\n|---|---|---|---|\n\n";
  for (const std::string& row : Rows) text += row + "\n";
  return text;
}

}  // namespace

TEST(BuildList, TableRowsBecomeBuilds) {
  const TDownloadBuildList list = ParseBuildList(Readme(
      "<!--main--> builds",
      {"Release 1 | main | [73527ec1](https://x/c) | [linux](tavik%20linux.zip) [win](win/tavik.zip)",
       "Seven | main | [73527ec](https://x/c) | [a](a.zip)",           // a 7-digit commit
       "Not hex | main | [zzzzzzzz](https://x/c) | [a](a.zip)",
       "No links | main | [73527ec1] | none",
       " | main | [73527ec1] | (a.zip)",                                 // no title
       "Too | many | parts | [73527ec1] | (a.zip)",
       "Dev | dev | [abcdef0123456789] | (dev.zip)"}));
  EXPECT_EQ(list.CurrentBranch, "main");
  // The first and last rows pass. The others each break one rule: four parts, a title, a commit of
  // at least eight hex digits, a link in parentheses.
  ASSERT_EQ(list.Builds.size(), 2u);
  EXPECT_EQ(list.Builds[0].Title, "Release 1");
  EXPECT_EQ(list.Builds[0].Branch, "main");
  EXPECT_EQ(list.Builds[0].Commit, "73527ec1");
  EXPECT_EQ(list.Builds[0].Links, (TStringArray{"tavik%20linux.zip", "win/tavik.zip"}));
  EXPECT_EQ(list.Builds[1].Commit, "abcdef0123456789");
  // The caption drops the folder and the extension and decodes %20, while Links above keeps the
  // escapes as written.
  EXPECT_EQ(BuildLinkCaption("win/tavik%20linux.zip"), "tavik linux");

  EXPECT_EQ(ParseBuildList(Readme("no comment", {"A | b | [12345678] | (a.zip)"})).CurrentBranch, "");
  EXPECT_TRUE(ParseBuildList("").Builds.empty());
  // Rows before the seventh line are preamble.
  EXPECT_TRUE(ParseBuildList("<!--x-->\nA | b | [12345678] | (a.zip)\n").Builds.empty());
}

TEST(BuildList, CommitsAreEightToFortyHexDigits) {
  for (const char* good : {"73527ec1", "ABCDEF01", "0123456789abcdef0123456789abcdef01234567"})
    EXPECT_TRUE(IsBuildCommit(good)) << good;
  // "../../x1" has a valid length of eight, so it is the digit check that keeps it out of a file
  // name. The last one has 41 digits.
  for (const char* bad : {"73527ec", "", "73527ec/", "../../x1", "0123456789abcdef0123456789abcdef012345678"})
    EXPECT_FALSE(IsBuildCommit(bad)) << bad;
}

using BuildDownloadTest = PackageTest;

TEST_F(BuildDownloadTest, FilesLandInTheProgramFolderUnderTheCommit) {
  ServeZip("/build.zip", {{"tavik", "new binary"}, {"libtavik_gui.so", "gui"}}, Root);
  TTavikFile::FileWrite(Program + "tavik_73527ec1", "old");
  TBuildDownloader downloader(URL("/build.zip"), "73527ec1");
  downloader.Run();
  // The commit goes before the extension, or at the end when there is none, as in tavik_73527ec1.
  EXPECT_EQ(downloader.Result(), "Downloaded: libtavik_gui_73527ec1.so");
  EXPECT_EQ(TTavikFile::FileRead(Program + "tavik_73527ec1"), "new binary");
  EXPECT_EQ(TTavikFile::FileRead(Program + "libtavik_gui_73527ec1.so"), "gui");
  EXPECT_TRUE(StringStartsWith(downloader.Status(), "Downloading: 0.00 / 0.00 MB")) << downloader.Status();
  EXPECT_EQ(TTavikDir::DirListFiles(TavikEnv::TempPath, false), TStringArray{});
}

TEST_F(BuildDownloadTest, BadArchivesAndCommitsWriteNothing) {
  // ok.txt comes before the bad entry, so it would be left behind if files were written before all
  // names were checked.
  ServeZip("/nested.zip", {{"ok.txt", "x"}, {"sub/", ""}, {"sub/inner.txt", "x"}}, Root);
  ServeZip("/escape.zip", {{"ok.txt", "x"}, {"../escaped.txt", "x"}}, Root);
  Serve("/empty", 200, "");
  Serve("/notzip", 200, "plain text");
  // The last case names an archive that is bad as well, so its error shows that the commit is
  // checked first.
  struct {
    std::string Route, Commit, Error;
  } cases[] = {
      {"/nested.zip", "73527ec1", "Error: Unsafe entry name \"sub/\""},
      {"/escape.zip", "73527ec1", "Error: Unsafe entry name \"../escaped.txt\""},
      {"/empty", "73527ec1", "Error: No data received"},
      {"/notzip", "73527ec1", "Error: Not a zip archive"},
      {"/nested.zip", "../../x1", "Error: Invalid commit \"../../x1\""},
  };
  for (const auto& c : cases) {
    TBuildDownloader downloader(URL(c.Route), c.Commit);
    downloader.Run();
    EXPECT_EQ(downloader.Result(), c.Error) << c.Route;
  }
  EXPECT_EQ(TTavikDir::DirListFiles(Program, false), TStringArray{});
  EXPECT_FALSE(TTavikFile::FileExists(Root + "escaped.txt"));
}
