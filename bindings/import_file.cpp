// File, path, folder, INI and zip routines of scripts over the program's
// file-system helpers, and the user's and temporary folders.
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <random>
#include <set>

#include "bindings/binding.h"
#include "bindings/imports.h"
#include "core/fs.h"
#include "core/ini.h"
#include "core/vartype_string.h"
#include "core/zip.h"

namespace {

using S = const std::string&;

// A whole file, or the empty text for a file that is not there. A file that
// exists but cannot be read in full raises: a script never gets part of it.
std::string ReadWhole(S fileName) {
  std::string text = TTavikFile::FileRead(fileName);
  if (text.empty() && TTavikFile::FileExists(fileName) && TTavikFile::FileSize(fileName) != 0)
    RaiseTavikException("FileRead: cannot read \"%s\"", fileName);
  return text;
}

// The locks FileLock handed out and FileUnlock has not taken back: a script
// can only release a lock it holds, and only once.
struct TLiveLocks {
  std::mutex Guard;
  std::set<TTavikFileLock*> Locks;
};
TLiveLocks& LiveLocks() {
  static TLiveLocks locks;
  return locks;
}

void* LockFile(S fileName) {
  TTavikFileLock* lock = TTavikFile::FileLock(fileName);
  if (lock == nullptr) return nullptr;
  std::lock_guard guard(LiveLocks().Guard);
  LiveLocks().Locks.insert(lock);
  return lock;
}

bool UnlockFile(void* pointer) {
  auto* lock = static_cast<TTavikFileLock*>(pointer);
  {
    std::lock_guard guard(LiveLocks().Guard);
    if (LiveLocks().Locks.erase(lock) == 0) return false;
  }
  TTavikFile::FileUnlock(lock);
  return true;
}

std::string WithTrailingSep(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string UserDir() {
  const char* home = std::getenv("HOME");
  return WithTrailingSep(home != nullptr && *home != '\0' ? home : "/");
}

std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  return WithTrailingSep(dir != nullptr && *dir != '\0' ? dir : "/tmp");
}

// A name in the temporary folder that no file has yet; nothing is created.
std::string TempFileName() {
  static std::mutex guard;
  static std::mt19937_64 random{std::random_device{}()};
  std::lock_guard lock(guard);
  while (true) {
    char name[32];
    std::snprintf(name, sizeof name, "TMP%05d%08llx.tmp", static_cast<int>(getpid() % 100000),
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
    std::string path = TempDir() + name;
    if (!TTavikPath::PathExists(path)) return path;
  }
}

}  // namespace

void ImportFile(TTavikScript& script) {
  static constexpr TDeclaration table[] = {
      Constant("PATH_SEP", "String", "'/'"),
      Constant("LINE_SEP", "String", "#10"),

      Func<"function FileRead(FileName: String): String", [](S f) { return ReadWhole(f); }>(),
      Func<"function FileReadEx(FileName: String; Start, Stop: Integer): String",
           [](S f, int32_t start, int32_t stop) { return TTavikFile::FileReadEx(f, start, stop); }>(),
      Func<"function FileWrite(FileName: String; Text: String): Boolean", [](S f, S text) { return TTavikFile::FileWrite(f, text); }>(),
      Func<"function FileAppend(FileName: String; Text: String): Boolean",
           [](S f, S text) { return TTavikFile::FileAppend(f, text); }>(),
      Func<"function FileReadLines(FileName: String): TStringArray",
           [](S f) { return StringSplitLines(ReadWhole(f)); }>(),
      Func<"function FileReadBytes(FileName: String): TByteArray", [](S f) { return StringToBytes(ReadWhole(f)); }>(),
      Func<"function FileReadBytesEx(FileName: String; Start, Stop: Integer): TByteArray",
           [](S f, int32_t start, int32_t stop) { return TTavikFile::FileReadBytesEx(f, start, stop); }>(),
      Func<"function FileWriteBytes(FileName: String; Bytes: TByteArray): Boolean",
           [](S f, const TByteArray& bytes) { return TTavikFile::FileWrite(f, BytesToString(bytes)); }>(),
      Func<"function FileAppendBytes(FileName: String; Bytes: TByteArray): Boolean",
           [](S f, const TByteArray& bytes) { return TTavikFile::FileAppendBytes(f, bytes); }>(),
      Func<"function FileCopy(SourceFileName, DestFileName: String; OverwriteIfExists: Boolean = True): Boolean",
           [](S from, S to, bool overwrite) { return TTavikFile::FileCopy(from, to, overwrite); }>(),
      Func<"function FileRename(SourceFileName, DestFileName: String): Boolean",
           [](S from, S to) { return TTavikFile::FileRename(from, to); }>(),
      Func<"function FileDelete(FileName: String): Boolean", [](S f) { return TTavikFile::FileDelete(f); }>(),
      Func<"function FileCreate(FileName: String): Boolean", [](S f) { return TTavikFile::FileCreate(f); }>(),
      Func<"function FileExists(FileName: String): Boolean", [](S f) { return TTavikFile::FileExists(f); }>(),
      Func<"function FileCreationTime(FileName: String): TDateTime",
           [](S f) { return TTavikFile::FileCreationTime(f); }>(),
      Func<"function FileLastWriteTime(FileName: String): TDateTime",
           [](S f) { return TTavikFile::FileLastWriteTime(f); }>(),
      Func<"function FileSize(FileName: String): Int64", [](S f) { return TTavikFile::FileSize(f); }>(),
      Func<"function FileSizeInMegaBytes(FileName: String): Single",
           [](S f) { return TTavikFile::FileSizeInMegaBytes(f); }>(),
      Func<"function FileLock(FileName: String): Pointer", [](S f) { return LockFile(f); }>(),
      Func<"function FileUnlock(Lock: Pointer): Boolean;", [](void* lock) { return UnlockFile(lock); }>(),

      Func<"function PathExists(Path: String): Boolean", [](S p) { return TTavikPath::PathExists(p); }>(),
      Func<"function PathNormalize(Path: String): String", [](S p) { return TTavikPath::PathNormalize(p); }>(),
      Func<"function PathIsFile(Path: String): Boolean", [](S p) { return TTavikPath::PathIsFile(p); }>(),
      Func<"function PathIsDirectory(Path: String): Boolean", [](S p) { return TTavikPath::PathIsDirectory(p); }>(),
      Func<"function PathExtractName(Path: String): String", [](S p) { return TTavikPath::PathExtractName(p); }>(),
      Func<"function PathExtractNameWithoutExt(Path: String): String",
           [](S p) { return TTavikPath::PathExtractNameWithoutExt(p); }>(),
      Func<"function PathExtractExt(Path: String): String", [](S p) { return TTavikPath::PathExtractExt(p); }>(),
      Func<"function PathExtractDir(Path: String): String", [](S p) { return TTavikPath::PathExtractDir(p); }>(),
      Func<"function PathJoin(Paths: TStringArray): String", [](const TStringArray& p) { return TTavikPath::PathJoin(p); }>(),
      Func<"function PathSetSeperators(Path: String): String", [](S p) { return TTavikPath::PathSetSeperators(p); }>(),
      Func<"function PathExcludeTrailingSep(Path: String): String",
           [](S p) { return TTavikPath::PathExcludeTrailingSep(p); }>(),
      Func<"function PathIncludeTrailingSep(Path: String): String",
           [](S p) { return TTavikPath::PathIncludeTrailingSep(p); }>(),
      Func<"function PathExcludeLeadingSep(Path: String): String",
           [](S p) { return TTavikPath::PathExcludeLeadingSep(p); }>(),
      Func<"function PathIncludeLeadingSep(Path: String): String",
           [](S p) { return TTavikPath::PathIncludeLeadingSep(p); }>(),
      Func<"function PathExtractRelative(BasePath, DestPath: String): String",
           [](S base, S dest) { return TTavikPath::PathExtractRelative(base, dest); }>(),
      Func<"function PathChangeExt(Path, NewExt: String): String",
           [](S p, S ext) { return TTavikPath::PathChangeExt(p, ext); }>(),
      Func<"function PathIsInDir(Path, Directory: String): Boolean;",
           [](S p, S dir) { return TTavikPath::PathIsInDir(p, dir); }>(),

      Func<"function DirList(Path: String; Recursive: Boolean = False): TStringArray",
           [](S p, bool recursive) { return TTavikDir::DirList(p, recursive); }>(),
      Func<"function DirSearch(Path: String; Mask: String; Recursive: Boolean = False): TStringArray",
           [](S p, S mask, bool recursive) { return TTavikDir::DirSearch(p, mask, recursive); }>(),
      Func<"function DirDelete(Path: String; OnlyChildren: Boolean): Boolean",
           [](S p, bool onlyChildren) { return TTavikDir::DirDelete(p, onlyChildren); }>(),
      Func<"function DirCreate(Path: String): Boolean", [](S p) { return TTavikDir::DirCreate(p); }>(),
      Func<"function DirExists(Path: String): Boolean", [](S p) { return TTavikDir::DirExists(p); }>(),
      Func<"function DirParent(Path: String): String", [](S p) { return TTavikDir::DirParent(p); }>(),
      Func<"function DirIsEmpty(Path: String): Boolean", [](S p) { return TTavikDir::DirIsEmpty(p); }>(),
      Func<"function DirSize(Path: String): Int64", [](S p) { return TTavikDir::DirSize(p); }>(),
      Func<"function DirSizeInMegaBytes(Path: String): Single", [](S p) { return TTavikDir::DirSizeInMegaBytes(p); }>(),

      Func<"function INIFileWrite(FileName: String; Section, Key, Value: String): Boolean",
           [](S f, S section, S key, S value) { return INIFileWrite(f, section, key, value); }>(),
      Func<"function INIFileRead(FileName: String; Section, Key, Value: String): String",
           [](S f, S section, S key, S def) { return INIFileRead(f, section, key, def); }>(),
      Func<"function INIFileDelete(FileName: String; Section, Key: String): Boolean",
           [](S f, S section, S key) { return INIFileDelete(f, section, key); }>(),
      Func<"function INIFileKeys(FileName: String; Section: String): TStringArray",
           [](S f, S section) { return INIFileKeys(f, section); }>(),
      Func<"function INIFileSections(FileName: String): TStringArray", [](S f) { return INIFileSections(f); }>(),

      Func<"function ZipExtract(ZipFile, DestDir: String): Boolean; overload",
           [](S zip, S dir) { return ZipExtract(zip, dir); }>(),
      // True when every named entry was found and extracted.
      Func<"function ZipExtract(ZipFile, DestDir: String; Entries: TStringArray): Boolean; overload",
           [](S zip, S dir, const TStringArray& entries) {
             return !entries.empty() && ZipExtract(zip, dir, entries) == static_cast<int32_t>(entries.size());
           }>(),
      Func<"function ZipFiles(ZipFile: String; Files: TStringArray): Boolean; overload",
           [](S zip, const TStringArray& files) { return ZipFiles(zip, files); }>(),
      Func<"function ZipFiles(ZipFile: String; Files, Names: TStringArray): Boolean; overload",
           [](S zip, const TStringArray& files, const TStringArray& names) { return ZipFiles(zip, files, names); }>(),
      Func<"function ZipDirectory(ZipFile, Dir: String): Boolean", [](S zip, S dir) { return ZipDirectory(zip, dir); }>(),
      Func<"function ZipReadEntries(ZipFile: String): TStringArray", [](S zip) { return ZipReadEntries(zip); }>(),

      Func<"function GetUserDir: String", [] { return UserDir(); }>(),
      Func<"function GetTempDir: String", [] { return TempDir(); }>(),
      Func<"function GetTempFileName: String", [] { return TempFileName(); }>(),
  };
  Declare(script, table);
}
