// The program's file-system operations: whole files, path text and folders.
// None of them raises for a file-system failure: reads give empty results,
// writes and tests give false, times give 0 and sizes -1. Paths accept "/"
// and "\" as separators and are written with "/".
//
// A path that is empty or holds a NUL names no file: the routines that
// write, rename, copy or remove raise "Invalid path" for one (an empty
// folder name would otherwise be the working folder), the others fail as
// for a missing file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "core/base.h"
#include "core/datetime.h"

enum class EHashAlgo : uint8_t;

// An open file held with an exclusive lock; see TTavikFile::FileLock.
struct TTavikFileLock;

class TTavikFile {
public:
  TTavikFile() = delete;

  // The whole file; empty text when it cannot be read.
  static std::string FileRead(const std::string& fileName);
  // Bytes start..stop inclusive, zero-based; empty when stop < start.
  static std::string FileReadEx(const std::string& fileName, int64_t start, int64_t stop);
  static TStringArray FileReadLines(const std::string& fileName);
  // Replaces the content; empty text leaves an empty file.
  static bool FileWrite(const std::string& fileName, std::string_view text);
  static bool FileAppend(const std::string& fileName, std::string_view text);
  static TByteArray FileReadBytes(const std::string& fileName);
  static TByteArray FileReadBytesEx(const std::string& fileName, int64_t start, int64_t stop);
  static bool FileWriteBytes(const std::string& fileName, const TByteArray& bytes);
  static bool FileAppendBytes(const std::string& fileName, const TByteArray& bytes);
  // Writes to a temporary file beside the target, flushes it to the disk
  // and renames it over the target, so a crash, a kill or a full disk
  // leaves either the old or the new content, never a mix. Empty content is
  // written too. The file keeps its permissions and owner; a symbolic link
  // is written at its final target and stays a link. Only a regular file
  // (or a new one) that the user may write is replaced: a read-only one
  // fails with "Permission denied". Stale temporaries of the file are
  // removed first. Error gets the system's reason on failure.
  //
  // Where a new file could not be the same file (other hard links to it, an
  // owner or group the user cannot give, a folder the user cannot write)
  // the write is not atomic: the new bytes go to a temporary file in
  // TavikEnv::TempPath, the old ones are copied there too and flushed, then
  // the new ones are written over the file itself and flushed. Only the
  // file first found under the name is written: when the name leads to
  // another by then (a link or another file put in its place), the write
  // is refused. A failure puts the old bytes back; a kill mid-way can leave
  // a mix in the file and the copy in the temporary folder, which
  // KeptOldContents reports. These copies are readable by the user alone
  // (files 0600 in a folder made 0700, and made again when it was removed;
  // a folder of another user is not used); a failure in that folder names
  // it.
  static bool FileWriteAtomic(const std::string& fileName, std::string_view text);
  static bool FileWriteAtomic(const std::string& fileName, std::string_view text, std::string& Error);
  // The steps of an atomic write after the temporary file is made, in
  // order: WRITE then, when replaced by a rename, SYNC to SYNC_FOLDER, or,
  // when written in place, KEEP_OLD (the copy of the old bytes) and
  // OVERWRITE (the new bytes over the file). A TTavikAtomicReplace's writer
  // fills the file itself, so its commit starts after WRITE. For tests
  // only: when set, the hook runs before each step, and a non-zero result
  // fails that step with the result as its error number.
  enum class EAtomicWriteStep : uint8_t { WRITE, SYNC, CLOSE, RENAME, SYNC_FOLDER, KEEP_OLD, OVERWRITE };
  static inline int (*AtomicWriteHook)(EAtomicWriteStep) = nullptr;
  // What in-place writes that were killed left in TavikEnv::TempPath, for
  // the IDE to tell at its start. A copy whose file holds its old bytes
  // (or that was never whole, so the file was not touched yet) or the new
  // ones whole is removed, with the new text its writer had there; each
  // other one, whose writer is gone, gets its lines: its file, where the
  // copy is, and where the new text is. Other temporaries of writers that
  // are gone are removed. A copy and its new text also go after the next
  // good write of its file.
  static TStringArray KeptOldContents();

  // An existing regular file the user may change; root too is refused a
  // file without any write permission bit.
  static bool FileIsWritable(const std::string& fileName);
  // Removes the temporaries that an atomic write of this file left beside
  // it or in TavikEnv::TempPath when its writer was killed: only names this
  // program makes, and only those whose writing process is gone.
  static void RemoveStaleTemporaries(const std::string& fileName);
  // The same for every file of a folder (the program's temporary folder,
  // where copies of old contents are kept, is KeptOldContents's): what
  // writers that were killed left beside their files, by this program's
  // names only.
  static void RemoveStaleTemporariesIn(const std::string& folder);

  // Creates the destination folder when missing.
  static bool FileCopy(const std::string& source, const std::string& dest, bool overwriteIfExists = true);
  static bool FileRename(const std::string& source, const std::string& dest);
  static bool FileDelete(const std::string& fileName);
  static bool FileCreate(const std::string& fileName);
  static bool FileExists(const std::string& fileName);
  // An existing regular file (symbolic links followed): not a folder, pipe,
  // device or socket, which cannot be read or written as a whole file.
  static bool FileIsRegular(const std::string& fileName);
  // Status-change and modification times as local date-times; 0 on failure.
  static TDateTime FileCreationTime(const std::string& fileName);
  static TDateTime FileLastWriteTime(const std::string& fileName);
  static int64_t FileSize(const std::string& fileName);
  static float FileSizeInMegaBytes(const std::string& fileName);
  static std::string FileHash(const std::string& fileName, EHashAlgo algo);
  // Looks at the first 2048 bytes for control characters that text lacks.
  static bool FileIsText(const std::string& fileName);
  // Opens the file for reading with an exclusive lock; nullptr when another
  // holder has it or it cannot be opened. Release with FileUnlock.
  static TTavikFileLock* FileLock(const std::string& fileName);
  static void FileUnlock(TTavikFileLock* lock);
};

// FileWriteAtomic for content that another writer puts into a file by its
// name (an archive library): Begin makes the empty temporary file beside
// the file (beside a link's final target), the writer fills TempName, and
// Commit flushes it to the disk and renames it over the file (or writes it
// over the file in place) with FileWriteAtomic's rules. A replacement never
// committed is removed.
class TTavikAtomicReplace {
public:
  TTavikAtomicReplace() = default;
  ~TTavikAtomicReplace();
  TTavikAtomicReplace(const TTavikAtomicReplace&) = delete;
  TTavikAtomicReplace& operator=(const TTavikAtomicReplace&) = delete;

  // False with the system's reason when no temporary file can be made.
  bool Begin(const std::string& fileName, std::string& Error);
  // The file the content lands in, and whether it holds an old content.
  const std::string& Target() const { return FTarget; }
  bool Replacing() const { return FReplacing; }
  const std::string& TempName() const { return FTemp; }
  // Open on the temporary file until the writer closes it with CloseFd
  // (a writer that renames its own file over TempName must); Commit
  // reopens it by name then.
  int Fd() const { return FFd; }
  void CloseFd();
  // Writes the whole text into the temporary file (FileWriteAtomic's way).
  bool Write(std::string_view text, std::string& Error);
  // False with the system's reason when a step fails; the file is then
  // unchanged. Written in place, only the file Begin found is written: a
  // name that leads elsewhere by then is refused.
  bool Commit(std::string& Error);
  // After a good Commit: the file as this write left it (device, inode,
  // size, times), taken from its own descriptor before the rename, so a
  // change that comes right after differs from it.
  const struct stat& Written() const { return FWritten; }

private:
  bool Fail(int error, std::string& Error);
  bool CommitInPlace(std::string& Error);
  int KeepOldBytes(int target, const std::string& folder, std::string& copy);

  std::string FTarget, FTemp;
  bool FReplacing = false;
  bool FInPlace = false;
  unsigned FMode = 0, FUid = 0, FGid = 0;
  std::pair<dev_t, ino_t> FFile{};
  struct stat FWritten {};
  int FFd = -1;
};

// Held around a read, change and replace of a file, so two processes (or
// threads) updating it do not lose each other's changes. It locks the
// file's folder, not the file: the file is replaced by a rename, and a lock
// on the old file would not cover the new one. Files of other folders are
// not held up. A thread may take it again, for any file of a folder it
// holds, while it holds it (the inner holders only count); holders on one
// thread end in the reverse order they began. OnWait, when given, runs
// before the lock waits for another process that holds it, so a caller can
// say why it waits.
class TTavikFileUpdateLock {
public:
  explicit TTavikFileUpdateLock(const std::string& fileName, const std::function<void()>& OnWait = nullptr);
  // Takes it only when that needs no wait: Busy() when another thread or
  // process holds it, and then nothing is held. A thread that must never
  // wait (the GUI's) tries, and leaves the waiting to another thread.
  enum class ETry : uint8_t { NOW };
  TTavikFileUpdateLock(const std::string& fileName, ETry);
  ~TTavikFileUpdateLock();
  TTavikFileUpdateLock(const TTavikFileUpdateLock&) = delete;
  TTavikFileUpdateLock& operator=(const TTavikFileUpdateLock&) = delete;

  bool Busy() const { return FBusy; }
  // Hands the hold to another thread: from now on that thread takes it again
  // as its own (and so never waits for it), the lending thread no more. The
  // lender still ends it, after the borrower's holders have ended. So the
  // thread that waited for other processes lets the one that must not wait
  // do the update.
  void LendTo(std::thread::id Thread);
  // The process that holds the lock of the file's folder as the system
  // lists it, 0 when none does or it cannot be told; for saying why an
  // update waits.
  static pid_t Holder(const std::string& fileName);

private:
  void Take(const std::string& fileName, bool Wait, const std::function<void()>& OnWait);

  std::pair<dev_t, ino_t> FFolder{};
  bool FHolds = false;
  bool FBusy = false;
};

// Raises "Invalid path" for a path that is empty or holds a NUL; returns it
// otherwise. For every routine that writes or removes what a path names.
const std::string& CheckedPath(const std::string& path);

class TTavikPath {
public:
  TTavikPath() = delete;

  static bool PathExists(const std::string& path);
  // Where a write of the name lands: a symbolic link followed, hop by hop,
  // to its final target (which may not exist yet); the path itself when it
  // is no link.
  static std::string PathFinalTarget(const std::string& path);
  // Absolute, with "." and ".." resolved and doubled separators removed.
  static std::string PathNormalize(const std::string& path);
  static bool PathIsFile(const std::string& path);
  static bool PathIsDirectory(const std::string& path);
  static std::string PathExtractName(const std::string& path);
  static std::string PathExtractNameWithoutExt(const std::string& path);
  static std::string PathExtractExt(const std::string& path);
  static std::string PathExtractDir(const std::string& path);
  static std::string PathJoin(const TStringArray& paths);
  static std::string PathSetSeperators(const std::string& path);
  static std::string PathExcludeTrailingSep(const std::string& path);
  static std::string PathIncludeTrailingSep(const std::string& path);
  static std::string PathExcludeLeadingSep(const std::string& path);
  static std::string PathIncludeLeadingSep(const std::string& path);
  static std::string PathExtractRelative(const std::string& basePath, const std::string& destPath);
  static std::string PathChangeExt(const std::string& path, const std::string& newExt);
  static bool PathIsInDir(const std::string& path, const std::string& directory);
  static bool PathHasExt(const std::string& path, const TStringArray& exts);
};

class TTavikDir {
public:
  TTavikDir() = delete;

  // Full paths in file-system order; hidden entries and special files are
  // left out. Recursive listings put a folder's contents before the folder.
  static TStringArray DirList(const std::string& path, bool recursive = false);
  static TStringArray DirListFiles(const std::string& path, bool recursive);
  static TStringArray DirListDirectories(const std::string& path, bool recursive);
  // Files matching any ";"-separated wildcard mask, in any of the
  // ";"-separated folders.
  static TStringArray DirSearch(const std::string& path, const std::string& mask, bool recursive = false);
  static bool DirDelete(const std::string& path, bool onlyChildren);
  static bool DirCreate(const std::string& path);
  static bool DirExists(const std::string& path);
  static std::string DirParent(const std::string& path);
  static bool DirIsEmpty(const std::string& path);
  static int64_t DirSize(const std::string& path);
  static float DirSizeInMegaBytes(const std::string& path);
};
