/*
 * Writes archives into a fresh folder for each test and reads them back through each way of
 * unpacking: ZipExtract with or without a list of names, ZipExtractEntry, the extractor class and
 * the background unzip. Odd archives come from MakeZip or are patched by hand, because ZipFiles
 * and ZipDirectory name entries from real files. Most checks compare the full list of files on
 * disk, so a file written in the wrong place fails a test as surely as a missing one. Background
 * tests wait on a future before their locals go out of scope.
 */
#include "core/zip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <future>

#include "core/digest.h"
#include "core/env.h"
#include "core/fs.h"
#include "core/fs_async.h"
#include "bounded_wait.h"
#include "tests/temp_dir.h"
#include "zip_writer.h"
#include "tests/raised_by.h"

namespace {

// Folder listings come in no fixed order, so lists are sorted before they are compared.
TStringArray Sorted(TStringArray a) {
  std::sort(a.begin(), a.end());
  return a;
}

// Every file under a folder, relative to it, sorted.
TStringArray FilesUnder(const std::string& dir) {
  TStringArray out;
  // Cuts the folder off by length, so dir has to end with "/"; otherwise each name would keep a
  // leading slash.
  for (const std::string& f : TTavikDir::DirListFiles(dir, true)) out.push_back(f.substr(dir.size()));
  return Sorted(out);
}

}  // namespace

using ZipTest = TempFolderTest;

TEST_F(ZipTest, WriteListAndRead) {
  TTavikFile::FileWrite(Root + "a.txt", "alpha");
  TTavikDir::DirCreate(Root + "tree/sub");
  TTavikFile::FileWrite(Root + "tree/a.txt", "one");
  TTavikFile::FileWrite(Root + "tree/sub/b.txt", "two");

  // With nothing to add the call fails and leaves no archive behind.
  EXPECT_FALSE(ZipFiles(Root + "none.zip", {}));
  EXPECT_FALSE(TTavikFile::FileExists(Root + "none.zip"));
  EXPECT_FALSE(ZipFiles(Root + "bad.zip", {Root + "missing.txt"}));
  // The list of names may be shorter than the list of files: the first file is stored as "first",
  // the second under its own file name without the folder.
  EXPECT_TRUE(ZipFiles(Root + "files.zip", {Root + "a.txt", Root + "tree/a.txt"}, {"first"}));
  EXPECT_EQ(ZipReadEntries(Root + "files.zip"), (TStringArray{"first", "a.txt"}));
  EXPECT_TRUE(ZipDirectory(Root + "dir.zip", Root + "tree"));
  EXPECT_EQ(Sorted(ZipReadEntries(Root + "dir.zip")), (TStringArray{"a.txt", "sub/b.txt"}));
  EXPECT_FALSE(ZipDirectory(Root + "x.zip", Root + "nowhere"));
  EXPECT_TRUE(ZipReadEntries(Root + "missing.zip").empty());

  const TByteArray entry = ZipExtractEntry(Root + "dir.zip", "sub/b.txt");
  EXPECT_EQ(std::string(entry.begin(), entry.end()), "two");
  // A missing archive raises here, while ZipReadEntries answers it with an empty list.
  EXPECT_EQ(RaisedBy([&] { ZipExtractEntry(Root + "missing.zip", "a"); }), "Zip \"" + Root + "missing.zip\" not found");
  EXPECT_EQ(RaisedBy([&] { ZipExtractEntry(Root + "dir.zip", "zzz"); }), "Entry \"zzz\" not found");
  EXPECT_TRUE(ZipHasEntryCRC(Root + "dir.zip", CRC32("two", 3)));
  // "six" has the same length as "two", so only the checksum can tell them apart.
  EXPECT_FALSE(ZipHasEntryCRC(Root + "dir.zip", CRC32("six", 3)));
  EXPECT_FALSE(ZipHasEntryCRC(Root + "missing.zip", 0));

  EXPECT_FALSE(ZipExtract(Root + "missing.zip", Root + "out"));
  // With a list of names the result is the number of entries written, not a success flag, so a
  // missing archive gives 0.
  EXPECT_EQ(ZipExtract(Root + "missing.zip", Root + "out", {"a.txt"}), 0);
  // The unknown name is passed over without an error and does not count.
  EXPECT_EQ(ZipExtract(Root + "dir.zip", Root + "some", {"sub/b.txt", "nope"}), 1);
  EXPECT_EQ(FilesUnder(Root + "some/"), (TStringArray{"sub/b.txt"}));
  EXPECT_TRUE(ZipExtract(Root + "dir.zip", Root + "all"));
  EXPECT_EQ(FilesUnder(Root + "all/"), (TStringArray{"a.txt", "sub/b.txt"}));
  TTavikFile::FileWrite(Root + "junk.zip", "not a zip at all");
  EXPECT_FALSE(ZipExtract(Root + "junk.zip", Root + "out"));
}

// The folder's entries are named relative to it whatever form the folder is
// given in, so that a backup made from the working folder restores: each
// archive extracts into a fresh folder as the same files.
TEST_F(ZipTest, DirectoryEntriesAreRelativeToTheFolderInEveryForm) {
  TTavikDir::DirCreate(Root + "src/sub");
  TTavikFile::FileWrite(Root + "src/a.txt", "one");
  TTavikFile::FileWrite(Root + "src/sub/b.txt", "two");
  ASSERT_EQ(symlink((Root + "src").c_str(), (Root + "lnk").c_str()), 0);
  // The working folder belongs to the whole process, so the destructor puts it back however the
  // test ends. Home is initialized before the constructor body changes the folder.
  struct TWorkingFolder {
    const std::string Home = std::filesystem::current_path();
    explicit TWorkingFolder(const std::string& to) { std::filesystem::current_path(to); }
    ~TWorkingFolder() { std::filesystem::current_path(Home); }
  } inRoot(Root);
  // Relative, with "./", with a trailing "/", with a ".." step, through a
  // link, and absolute.
  const TStringArray forms = {"src", "./src/", "src/", "src/../src", "lnk", "lnk/", Root + "src"};
  int n = 0;
  for (const std::string& dir : forms) {
    const std::string zip = Root + "backup" + std::to_string(n) + ".zip";
    // Both names use the same number, which rises afterwards. Each form gets its own archive and
    // folder, so files left by one cannot make the next one pass.
    const std::string restored = Root + "restored" + std::to_string(n++) + "/";
    EXPECT_TRUE(ZipDirectory(zip, dir)) << dir;
    EXPECT_EQ(Sorted(ZipReadEntries(zip)), (TStringArray{"a.txt", "sub/b.txt"})) << dir;
    EXPECT_TRUE(ZipExtract(zip, restored)) << dir;
    EXPECT_EQ(FilesUnder(restored), (TStringArray{"a.txt", "sub/b.txt"})) << dir;
    EXPECT_EQ(TTavikFile::FileRead(restored + "sub/b.txt"), "two") << dir;
  }
}

TEST_F(ZipTest, Append) {
  const std::string z = Root + "backup.zip";
  // The archive does not exist yet and is created by the first append.
  EXPECT_TRUE(ZipAppend(z, "first", "1"));
  EXPECT_EQ(ZipReadEntries(z), (TStringArray{"first"}));
  EXPECT_TRUE(ZipAppend(z, "second", "2"));
  EXPECT_TRUE(ZipAppend(z, "third", "3"));
  // An empty name is replaced by the number of entries so far: three are present, so this one is
  // called "3".
  EXPECT_TRUE(ZipAppend(z, "", "4"));
  EXPECT_TRUE(ZipAppend(z, "first", "one again"));  // replaced in place
  EXPECT_EQ(ZipReadEntries(z), (TStringArray{"first", "second", "third", "3"}));
  const TByteArray first = ZipExtractEntry(z, "first");
  EXPECT_EQ(std::string(first.begin(), first.end()), "one again");
}

// An archive with another hard link is appended to where it is: both names
// hold the new entry, and nothing is left in the temporary folder.
TEST_F(ZipTest, AppendKeepsHardLinks) {
  // TempPath is shared by the whole process; the destructor restores it even if an assertion ends
  // the test early.
  const struct TRestore {
    std::string Saved = TavikEnv::TempPath;
    ~TRestore() { TavikEnv::TempPath = Saved; }
  } restore;
  // A temporary folder of its own starts out empty, so anything left in it shows in the last
  // check.
  TavikEnv::TempPath = Root + "Temp/";
  TTavikDir::DirCreate(TavikEnv::TempPath);
  const std::string z = Root + "backup.zip", other = Root + "linked.zip";
  ASSERT_TRUE(ZipAppend(z, "", "1"));
  ASSERT_EQ(link(z.c_str(), other.c_str()), 0);
  // If the archive were replaced by a new file, the linked name would go on showing the old
  // content with just "0".
  EXPECT_TRUE(ZipAppend(z, "", "2"));
  EXPECT_EQ(ZipReadEntries(other), (TStringArray{"0", "1"}));
  EXPECT_TRUE(std::filesystem::is_empty(TavikEnv::TempPath));
}

TEST_F(ZipTest, ExtractorTopFolderFlatAndIgnore) {
  MakeZip(Root + "repo.zip", {{"repo-main/", ""}, {"repo-main/a.txt", "A"}, {"repo-main/d/b.txt", "B"}});
  MakeZip(Root + "single.zip", {{"top/", ""}});
  const std::string repo = TTavikFile::FileRead(Root + "repo.zip");
  struct Case { std::string zip; bool flat; TStringArray ignore; TStringArray files; };
  // Ignored names are matched as they stand in the archive, with the top folder still in front,
  // and naming a folder leaves out what lies below it. Flat puts files from subfolders directly
  // into the output folder.
  const Case cases[] = {
      {repo, false, {}, {"a.txt", "d/b.txt"}},
      {repo, true, {}, {"a.txt", "b.txt"}},
      {repo, false, {"repo-main/d"}, {"a.txt"}},
      {repo, false, {"repo-main/a.txt"}, {"d/b.txt"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string out = Root + "out" + std::to_string(n++) + "/";
    TTavikZipExtractor ex;
    ex.InputStream = c.zip;
    // The spaces around the path are trimmed; the files are expected in the plain folder.
    ex.OutputPath = " " + out + " ";
    ex.Flat = c.flat;
    ex.IgnoreList = c.ignore;
    int64_t last = -1, total = -1;
    bool finished = false;
    ex.OnProgress = [&](TTavikZipExtractor*, const std::string&, int64_t p, int64_t t) { last = p, total = t; };
    ex.OnFinish = [&](TTavikZipExtractor*) { finished = true; };
    ex.Extract();
    // Set by the extractor itself: true here, where files lie below one top folder, and false for
    // the archive further down that holds nothing but a folder entry.
    EXPECT_TRUE(ex.FlattenTopFolder);
    EXPECT_EQ(FilesUnder(out), c.files) << n;
    // Progress counts the two files but not the folder entry, and ignored files are included in
    // the count.
    EXPECT_EQ(last, 2);
    EXPECT_EQ(total, 2);
    EXPECT_TRUE(finished);
  }
  TTavikZipExtractor single;
  const std::string one = TTavikFile::FileRead(Root + "single.zip");
  single.InputStream = one;
  single.OutputPath = Root + "single";
  single.Extract();
  EXPECT_FALSE(single.FlattenTopFolder);
  // With nothing inside it, the top folder is not dropped but created.
  EXPECT_TRUE(TTavikDir::DirExists(Root + "single/top"));
}

// Names that climb out, absolute names and symbolic links are skipped by
// every road to the disk; the harmless entry beside them is written.
TEST_F(ZipTest, HostileEntriesStayInside) {
  const std::string z = Root + "evil.zip";
  // Seen from box/in/, "top/../../escaped.txt" would land in box/, as would the link's target. The
  // absolute name points into Root as well, so the listing at the end would show any of these
  // files.
  MakeZip(z, {{"top/", ""},
              {"top/../../escaped.txt", "x"},
              {Root + "absolute.txt", "x"},
              {"top/link", "../../linked.txt", true},
              {"top/ok.txt", "fine"}});
  const std::string dest = Root + "box/in/";
  // Skipped entries are not restored, so the whole extraction is no success.
  EXPECT_FALSE(ZipExtract(z, dest));
  // Three entries are named, but just "top/ok.txt" is written.
  EXPECT_EQ(ZipExtract(z, dest, {"top/../../escaped.txt", "top/link", "top/ok.txt"}), 1);
  TTavikZipExtractor ex;
  const std::string bytes = TTavikFile::FileRead(z);
  ex.InputStream = bytes;
  ex.OutputPath = dest;
  ex.Extract();
  std::promise<TASyncUnzipResult> done;
  ASyncFileUnZip(z, dest, [&](const TASyncUnzipResult& r) { done.set_value(r); });
  EXPECT_TRUE(WaitFor(done.get_future()).Success);
  // The extractor drops the top folder and writes box/in/ok.txt; the other ways keep it and write
  // box/in/top/ok.txt. The archive itself is the third file.
  EXPECT_EQ(FilesUnder(Root), (TStringArray{"box/in/ok.txt", "box/in/top/ok.txt", "evil.zip"}));
}

TEST_F(ZipTest, BackgroundUnzip) {
  MakeZip(Root + "a.zip", {{"x.txt", std::string(100000, 'x')}, {"y.txt", "y"}});
  struct Case { std::string zip; bool success; };
  for (const Case& c : {Case{Root + "a.zip", true}, Case{Root + "missing.zip", false}}) {
    std::promise<TASyncUnzipResult> done;
    // Filled by the progress callback through a reference, and read after the future is ready.
    int64_t position = 0;
    ASyncFileUnZip(c.zip, Root + "out", [&](const TASyncUnzipResult& r) { done.set_value(r); },
                   [&](int64_t p, int64_t) { position = p; });
    const TASyncUnzipResult r = WaitFor(done.get_future());
    EXPECT_EQ(r.Success, c.success);
    EXPECT_EQ(r.ZipFile, c.zip);
    // The exception text is empty exactly when the unzip succeeded.
    EXPECT_EQ(r.Exception.empty(), c.success) << r.Exception;
    EXPECT_GE(r.TimeUsed, 0);
    if (c.success) {
      // Progress is measured in unpacked bytes: 100000 for the first file and 1 for the second.
      EXPECT_EQ(position, 100001);
    }
  }
  EXPECT_EQ(TTavikFile::FileRead(Root + "out/y.txt"), "y");
}

namespace {

// The archive with its first entry claiming size bytes in both its local and
// its central header, whatever its data inflates to.
void ClaimFirstEntrySize(const std::string& zipFile, uint32_t size) {
  std::string bytes = TTavikFile::FileRead(zipFile);
  // These four bytes mark a header of the central directory, and the first one found belongs to
  // the first entry.
  const size_t central = bytes.find("PK\x01\x02");
  // The offsets below count from the start of the file, so the archive has to begin with a local
  // header.
  ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
  ASSERT_NE(central, std::string::npos);
  // The unpacked size lies 22 bytes into a local header and 24 into a central one. Both are
  // changed so that they agree. The copy uses the machine's byte order, and the format wants the
  // low byte first.
  for (size_t at : {size_t{22}, central + 24}) std::memcpy(&bytes[at], &size, 4);
  ASSERT_TRUE(TTavikFile::FileWrite(zipFile, bytes));
}

}  // namespace

// A link that already lies in the destination is never followed: entries
// whose way passes through it are skipped like link entries.
TEST_F(ZipTest, PlantedLinksAreNotFollowed) {
  const std::string z = Root + "planted.zip", dest = Root + "dest/", elsewhere = Root + "elsewhere/";
  MakeZip(z, {{"lnk/x", "through"}, {"file", "over"}, {"lnk/deeper/y", "y"}, {"ok/z", "z"}});
  ASSERT_TRUE(TTavikDir::DirCreate(elsewhere) && TTavikDir::DirCreate(dest));
  ASSERT_TRUE(TTavikFile::FileWrite(Root + "target", "mine"));
  // One link stands in for a folder and one for a file, each under a name that the archive also
  // uses.
  ASSERT_EQ(symlink(elsewhere.c_str(), (dest + "lnk").c_str()), 0);
  ASSERT_EQ(symlink((Root + "target").c_str(), (dest + "file").c_str()), 0);
  EXPECT_FALSE(ZipExtract(z, dest));
  // Of the two named entries just "ok/z" is written, since the way to "lnk/x" leads through the
  // link.
  EXPECT_EQ(ZipExtract(z, dest, {"lnk/x", "ok/z"}), 1);
  TTavikZipExtractor ex;
  const std::string bytes = TTavikFile::FileRead(z);
  ex.InputStream = bytes;
  ex.OutputPath = dest;
  ex.Extract();
  // Checked after all three extractions, so a single write through the folder link in any of them
  // would show.
  EXPECT_TRUE(TTavikDir::DirIsEmpty(elsewhere));
  EXPECT_EQ(TTavikFile::FileRead(Root + "target"), "mine");
  EXPECT_EQ(TTavikFile::FileRead(dest + "ok/z"), "z");
}

// An entry whose data inflates past its declared size stops there and
// fails, leaving no partial file; the other entries are still extracted.
TEST_F(ZipTest, EntriesPastTheirDeclaredSizeFail) {
  const std::string z = Root + "liar.zip", dest = Root + "out/";
  MakeZip(z, {{"liar.txt", std::string(200000, 'x')}, {"honest.txt", "h"}});
  // The data still unpacks to 200000 bytes, far beyond the 1000 now declared.
  ClaimFirstEntrySize(z, 1000);
  EXPECT_FALSE(ZipExtract(z, dest));
  EXPECT_FALSE(TTavikFile::FileExists(dest + "liar.txt"));
  EXPECT_EQ(TTavikFile::FileRead(dest + "honest.txt"), "h");
  // With a list of names the failure is raised, but after the remaining entries: "honest.txt"
  // follows in the list and is still written.
  EXPECT_EQ(RaisedBy([&] { ZipExtract(z, Root + "two/", {"liar.txt", "honest.txt"}); }),
            "Zip entry \"liar.txt\" not extracted: Data runs past the declared size of 1000 bytes");
  EXPECT_EQ(TTavikFile::FileRead(Root + "two/honest.txt"), "h");
  EXPECT_EQ(RaisedBy([&] { ZipExtractEntry(z, "liar.txt"); }), "Data runs past the declared size of 1000 bytes");
  // The last argument is the size limit in bytes, and the one byte of this entry already exceeds
  // 0.
  EXPECT_EQ(RaisedBy([&] { ZipExtractEntry(z, "honest.txt", 0); }),
            "Entry \"honest.txt\" too large to read into memory (1 bytes, at most 0)");
  EXPECT_EQ(RaisedBy([&] { ZipExtract(z, ""); }), "Invalid path");
  TTavikZipExtractor ex;
  const std::string bytes = TTavikFile::FileRead(z);
  ex.InputStream = bytes;
  // Trimming leaves an empty path, which is refused just as the empty destination of ZipExtract
  // is.
  ex.OutputPath = " ";
  EXPECT_EQ(RaisedBy([&] { ex.Extract(); }), "Invalid path");
}
