#include "core/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>
#include <utility>

#include "core/digest.h"
#include "core/env.h"
#include "core/processes.h"
#include "core/vartype_string.h"

struct TTavikFileLock {
  int Fd;
};

namespace {

namespace fs = std::filesystem;

constexpr double BYTES_PER_MEGABYTE = 1048576.0;

// A name the system can take as it is: a NUL would end it early, so a path
// holding one names no file (the system is given the empty name, which
// every call refuses).
bool HoldsNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

std::string Native(const std::string& path) {
  return HoldsNul(path) ? std::string() : TTavikPath::PathSetSeperators(path);
}

// Closes a descriptor on every path out of a routine.
class TFd {
public:
  explicit TFd(int fd) : Fd(fd) {}
  ~TFd() {
    if (Fd >= 0) close(Fd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return Fd; }
  int Release() { return std::exchange(Fd, -1); }

private:
  int Fd;
};

// Reads count bytes from the offset (the rest of the file for count -1).
// True only when at least one byte was read.
bool ReadFileBytes(const std::string& fileName, int64_t count, int64_t offset, std::string& out) {
  out.clear();
  if (offset < 0 || count == 0 || count < -1) return false;
  TFd fd(open(Native(fileName).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return false;
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // The size is only a hint: files of /proc report 0 and files may grow
  // while being read, so whole-file reads go on to the end.
  if (count == -1) {
    out.reserve(st.st_size > offset ? static_cast<size_t>(st.st_size - offset) : 0);
  } else if (st.st_size > offset) {
    out.reserve(static_cast<size_t>(std::min<int64_t>(count, st.st_size - offset)));
  }
  char buffer[65536];
  int64_t at = offset;
  while (count == -1 || static_cast<int64_t>(out.size()) < count) {
    size_t want = sizeof(buffer);
    if (count != -1) want = std::min<size_t>(want, static_cast<size_t>(count - out.size()));
    ssize_t n = pread(fd.Get(), buffer, want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return !out.empty();
}

enum class EWriteOrigin { START, END };

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Writing nothing from the start still leaves an empty file (made when
// missing); appending nothing changes nothing and reports that. An append
// goes to the end the system finds at the moment of the write, in one write
// call: two writers appending to one file (threads or processes) then never
// write over each other's text, and each call's text stays in one piece.
bool WriteFileBytes(const std::string& fileName, std::string_view data, EWriteOrigin origin) {
  CheckedPath(fileName);
  if (data.empty() && origin == EWriteOrigin::END) return false;
  const int flags = origin == EWriteOrigin::END ? O_WRONLY | O_APPEND : O_RDWR;
  TFd fd(open(Native(fileName).c_str(), flags | O_CREAT | O_CLOEXEC, 0666));
  if (fd.Get() < 0) return false;
  if (origin == EWriteOrigin::START && ftruncate(fd.Get(), 0) != 0) return false;
  return WriteAll(fd.Get(), data);
}

// The file a write must land in: a symbolic link is followed, hop by hop,
// to its final target (which may not exist yet), so the link stays a link.
std::string FinalLinkTarget(std::string path) {
  constexpr int MAX_HOPS = 40;  // as the system's own limit for a path
  for (int hops = 0; hops < MAX_HOPS; ++hops) {
    struct stat lst {};
    if (lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return path;
    std::error_code ec;
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) return path;
    path = next.is_absolute() ? next.string() : (fs::path(path).parent_path() / next).string();
  }
  return path;
}

// This program's temporary files are hidden and carry a marker and the
// writer's process id: ".<name>.tavik-tmp-<pid>-<n>". Only such a name,
// whose writer is gone, is ever removed as stale; a file of another
// program that merely ends in ".tmp" is never touched.
constexpr std::string_view TEMP_MARKER = ".tavik-tmp-";

std::string TempPrefix(const std::string& name) { return "." + name + std::string(TEMP_MARKER); }

std::string FolderOf(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

enum class EFileMode { NEW_FILE, PRIVATE };

// A new file in the folder, named prefix, the writer's pid, "-" and a
// number; -1 with errno set on failure. A private one (a copy of a file's
// bytes that others may not be allowed to read) is 0600 whatever the
// umask; a new file gets the mode any new file gets.
int CreateTempIn(const std::string& folder, const std::string& namePrefix, EFileMode mode, std::string& temp) {
  std::random_device rd;
  const std::string prefix = folder + "/" + namePrefix + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = prefix + std::to_string(rd() % 1000000);
    const int fd =
        open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode == EFileMode::PRIVATE ? 0600 : 0666);
    if (fd >= 0 && mode == EFileMode::PRIVATE) fchmod(fd, 0600);
    if (fd >= 0 || errno != EEXIST) {
      if (fd < 0) temp.clear();
      return fd;
    }
  }
  temp.clear();
  return -1;
}

// The writer's process id of one of this program's temporaries of a file
// named name (libzip's own temporary beside ours has a suffix after it);
// 0 for any other name.
pid_t TempWriter(std::string_view entry, const std::string& name) {
  const std::string prefix = TempPrefix(name);
  if (!entry.starts_with(prefix)) return 0;
  entry.remove_prefix(prefix.size());
  pid_t pid = 0;
  size_t digits = 0;
  for (; digits < entry.size() && digits < 9 && entry[digits] >= '0' && entry[digits] <= '9'; ++digits)
    pid = pid * 10 + (entry[digits] - '0');
  return digits > 0 && digits < entry.size() && entry[digits] == '-' ? pid : 0;
}

// A process that still runs (or that we may not signal) may still be writing.
bool WriterGone(pid_t pid) { return pid != getpid() && ProcessGone(pid); }

// The file's name and the writer of one of this program's temporaries in a
// folder that holds those of many files (the temporary folder); false for
// any other name.
bool ParseTempName(std::string_view entry, std::string& name, pid_t& writer) {
  const size_t at = entry.rfind(TEMP_MARKER);
  if (at == std::string_view::npos || at < 2 || entry[0] != '.') return false;
  name = std::string(entry.substr(1, at - 1));
  writer = TempWriter(entry, name);
  return writer > 0;
}

// Removes the regular file of that name in the open folder; never a link or
// a folder put in its place.
void UnlinkRegularAt(DIR* dir, const char* entry) {
  struct stat st {};
  if (fstatat(dirfd(dir), entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) unlinkat(dirfd(dir), entry, 0);
}

// Whether a writer of that name still has a copy of old bytes in the
// folder: its temporary there holds the new bytes of the same save, which
// the notice of the copy names (see KeptOldContents).
bool HasKeptCopy(const std::string& folder, const std::string& name, pid_t writer);

void RemoveStaleTempsIn(const std::string& folder, const std::string& name, bool keptWithCopies) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    const pid_t writer = TempWriter(e->d_name, name);
    if (writer > 0 && WriterGone(writer) && !(keptWithCopies && HasKeptCopy(folder, name, writer)))
      UnlinkRegularAt(dir, e->d_name);
  }
  closedir(dir);
}

// PrivateTempFolder's reason for a folder of another user: its owner could
// read the copies or put links in their place.
constexpr int FOREIGN_FOLDER = -1;

std::string TempFolderReason(int error) {
  return error == FOREIGN_FOLDER ? "it belongs to another user" : std::strerror(error);
}

// The program's temporary folder (the data folder's Temp) as it is now, when
// it is a folder of this user's own (not a link): empty otherwise. Nothing
// of another user's folder is read or removed.
std::string OwnTempFolder() {
  const std::string folder = TTavikPath::PathExcludeTrailingSep(TavikEnv::TempPath);
  struct stat st {};
  if (folder.empty() || lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
  return folder;
}

// The program's temporary folder, where the in-place road keeps copies of
// a file's bytes: made again when it was removed, and private to the user.
// A folder of another user is not used. 0, or the reason it cannot be had
// (an error number or FOREIGN_FOLDER).
int PrivateTempFolder(std::string& folder) {
  folder = TTavikPath::PathExcludeTrailingSep(TavikEnv::TempPath);
  if (folder.empty()) return ENOENT;
  std::error_code ec;
  fs::create_directories(fs::path(folder).parent_path(), ec);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (st.st_uid != geteuid()) return FOREIGN_FOLDER;
  if ((st.st_mode & 07777) != 0700 && chmod(folder.c_str(), 0700) != 0) return errno;
  return 0;
}

std::string InTempFolder(const std::string& folder, int error) {
  return Format("cannot write in the temporary folder \"%s\": %s", folder, TempFolderReason(error));
}

// The old bytes of a file written in place stay in the temporary folder
// until the new ones are on the disk, with a side file that names the file
// and the number of bytes, so that a later start can tell, when the writer
// was killed, whose bytes they are and whether the copy is whole:
//   .<name>.tavik-old-<pid>-<n>        the bytes
//   .<name>.tavik-old-<pid>-<n>.file   "<byte count>\n<the file's path>"
constexpr std::string_view OLD_MARKER = ".tavik-old-";
constexpr std::string_view SIDE_SUFFIX = ".file";

// A name of a kept copy or its side file: the file's name and the writer.
struct TKeptName {
  std::string FileName;
  pid_t Writer = 0;
  bool Side = false;
};

bool ParseKeptName(std::string_view entry, TKeptName& out) {
  const size_t at = entry.rfind(OLD_MARKER);
  if (at == std::string_view::npos || at < 2 || entry[0] != '.') return false;
  out.FileName = std::string(entry.substr(1, at - 1));
  std::string_view rest = entry.substr(at + OLD_MARKER.size());
  const auto number = [&rest](pid_t& value) {
    size_t digits = 0;
    for (value = 0; digits < rest.size() && digits < 9 && rest[digits] >= '0' && rest[digits] <= '9'; ++digits)
      value = value * 10 + (rest[digits] - '0');
    rest.remove_prefix(digits);
    return digits > 0;
  };
  pid_t serial = 0;
  if (!number(out.Writer) || !rest.starts_with('-')) return false;
  rest.remove_prefix(1);
  if (!number(serial)) return false;
  out.Side = rest == SIDE_SUFFIX;
  return rest.empty() || out.Side;
}

// What a side file says: the byte count (-1 when unreadable) and the file;
// and the file's name from the copy's own name.
struct TKeptSource {
  int64_t Size = -1;
  std::string File, Name;
};

TKeptSource ReadSide(const std::string& side) {
  std::string text;
  ReadFileBytes(side, -1, 0, text);
  TKeptSource source;
  const size_t line = text.find('\n');
  if (line == std::string::npos || line == 0 || line + 1 >= text.size()) return source;
  errno = 0;
  char* end = nullptr;
  const long long size = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + line || size < 0) return source;
  source.Size = size;
  source.File = text.substr(line + 1);
  return source;
}

// Whether two files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b) {
  TFd fa(open(a.c_str(), O_RDONLY | O_CLOEXEC)), fb(open(b.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat sa {}, sb {};
  if (fa.Get() < 0 || fb.Get() < 0 || fstat(fa.Get(), &sa) != 0 || fstat(fb.Get(), &sb) != 0 ||
      !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
    return false;
  std::vector<char> ba(65536), bb(65536);
  for (off_t at = 0;;) {
    const ssize_t na = pread(fa.Get(), ba.data(), ba.size(), at), nb = pread(fb.Get(), bb.data(), bb.size(), at);
    if (na < 0 || nb != na) return false;
    if (na == 0) return true;
    if (std::memcmp(ba.data(), bb.data(), size_t(na)) != 0) return false;
    at += na;
  }
}

// The copies this process is making or may still put back: a copy of its
// own that is not among them was left by a failed restore.
std::mutex CopiesInUseLock;
std::set<std::string> CopiesInUse;

void UseCopy(const std::string& copy, bool inUse) {
  const std::lock_guard lock(CopiesInUseLock);
  if (inUse) CopiesInUse.insert(copy);
  else CopiesInUse.erase(copy);
}

// Whether a copy or side file of that writer may be dealt with: its writer
// is gone, or it is this process's own and no write uses it any more.
bool LeftOver(const std::string& copy, pid_t writer) {
  if (writer != getpid()) return WriterGone(writer);
  const std::lock_guard lock(CopiesInUseLock);
  return CopiesInUse.count(copy) == 0;
}

// A copy left over in the temporary folder: what its side file says, and
// the temporaries in which its writer (another process, gone) held the new
// bytes of that save.
struct TKeptCopy {
  std::string Copy;
  TKeptSource Source;
  std::vector<std::string> Saving;
};

bool HasKeptCopy(const std::string& folder, const std::string& name, pid_t writer) {
  bool found = false;
  if (DIR* dir = opendir(folder.c_str())) {
    TKeptName kept;
    while (dirent* e = readdir(dir))
      if (ParseKeptName(e->d_name, kept) && !kept.Side && kept.FileName == name && kept.Writer == writer) found = true;
    closedir(dir);
  }
  return found;
}

// Calls visit(kept) for each copy in the temporary folder that is left
// over, after removing the side files that lost their copy.
template <class F>
void ForEachKeptCopy(F&& visit) {
  const std::string folder = OwnTempFolder();
  if (folder.empty()) return;
  std::map<std::string, TKeptName> copies;  // by path
  std::vector<std::string> sides;
  std::map<std::pair<std::string, pid_t>, std::vector<std::string>> temps;  // by file name and writer
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      TKeptName name;
      std::string tempOf;
      pid_t tempWriter = 0;
      std::string path = folder + "/" + e->d_name;
      if (ParseKeptName(e->d_name, name)) {
        if (!LeftOver(name.Side ? path.substr(0, path.size() - SIDE_SUFFIX.size()) : path, name.Writer)) continue;
        if (name.Side) sides.push_back(std::move(path));
        else copies[std::move(path)] = std::move(name);
      } else if (ParseTempName(e->d_name, tempOf, tempWriter) && tempWriter != getpid()) {
        temps[{tempOf, tempWriter}].push_back(std::move(path));
      }
    }
    closedir(dir);
  }
  for (const std::string& side : sides)
    if (copies.count(side.substr(0, side.size() - SIDE_SUFFIX.size())) == 0) unlink(side.c_str());
  for (const auto& [copy, name] : copies) {
    TKeptCopy kept{copy, ReadSide(copy + std::string(SIDE_SUFFIX)), {}};
    kept.Source.Name = name.FileName;
    if (const auto saving = temps.find({name.FileName, name.Writer}); saving != temps.end()) kept.Saving = saving->second;
    std::sort(kept.Saving.begin(), kept.Saving.end());
    visit(kept);
  }
}

// The copy of old bytes and its side file.
void RemoveKeptCopy(const std::string& copy) {
  unlink(copy.c_str());
  unlink((copy + std::string(SIDE_SUFFIX)).c_str());
}

// A left-over copy with the new bytes of its save.
void RemoveKept(const TKeptCopy& kept) {
  RemoveKeptCopy(kept.Copy);
  for (const std::string& temp : kept.Saving) unlink(temp.c_str());
}

// After a good write of the file its old bytes that killed writes kept are
// of no more use, nor the new bytes those writes had.
void RemoveKeptCopiesOf(const std::string& target) {
  const std::string file = TTavikPath::PathNormalize(target);
  ForEachKeptCopy([&](const TKeptCopy& kept) {
    if (kept.Source.File == file) RemoveKept(kept);
  });
}

// Removes the temporaries in the temporary folder whose writer is gone,
// except those named.
void RemoveStaleTempsExcept(const std::set<std::string>& named) {
  const std::string folder = OwnTempFolder();
  if (folder.empty()) return;
  if (DIR* dir = opendir(folder.c_str())) {
    std::string name;
    pid_t writer = 0;
    while (dirent* e = readdir(dir))
      if (ParseTempName(e->d_name, name, writer) && WriterGone(writer) && named.count(folder + "/" + e->d_name) == 0)
        UnlinkRegularAt(dir, e->d_name);
    closedir(dir);
  }
}

// Whether this process (its effective user and groups) may write the path.
bool Permits(const std::string& path, int mode) { return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

// Whether the user may change the file. Root passes every access check, but
// a file without any write bit was made read-only on purpose.
bool MayWrite(const std::string& path, const struct stat& st) {
  return Permits(path, W_OK) && (geteuid() != 0 || (st.st_mode & 0222) != 0);
}

bool InOwnGroups(gid_t gid) {
  if (gid == getegid()) return true;
  const int count = getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? size_t(count) : 0);
  return count > 0 && getgroups(count, groups.data()) == count &&
         std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// A new file renamed over the old one is the same file to its users only
// when no other name links the old one, the new one can be given the old
// owner and group, and the folder takes a new entry.
bool ReplacingKeepsFile(const std::string& target, const struct stat& st) {
  if (st.st_nlink > 1) return false;
  if (geteuid() != 0 && (st.st_uid != geteuid() || !InOwnGroups(st.st_gid))) return false;
  return Permits(FolderOf(target), W_OK | X_OK);
}

// Copies the whole of from over to from offset 0 and cuts to at its end.
bool CopyOver(int from, int to) {
  char buffer[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(from, buffer, sizeof(buffer), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = pwrite(to, buffer + done, size_t(n - done), at + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
    at += n;
  }
  return ftruncate(to, at) == 0 && fsync(to) == 0;
}

// Makes a rename in the folder durable: without it a power loss may bring
// back the old name's entry.
void SyncFolderOf(const std::string& path) {
  TFd dir(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) fsync(dir.Get());
}

// A step of an atomic write: its error number, or the one the test hook
// injects before it.
template <class TRun>
int AtomicStep(TTavikFile::EAtomicWriteStep step, const TRun& run) {
  if (TTavikFile::AtomicWriteHook != nullptr)
    if (int injected = TTavikFile::AtomicWriteHook(step)) return injected;
  errno = 0;
  return run() ? 0 : (errno != 0 ? errno : EIO);
}

std::string ByteString(const TByteArray& bytes) { return std::string(bytes.begin(), bytes.end()); }
TByteArray Bytes(const std::string& s) { return TByteArray(s.begin(), s.end()); }

bool StatPath(const std::string& path, struct stat& st) { return stat(Native(path).c_str(), &st) == 0; }

TDateTime LocalDateTimeOf(const struct timespec& ts) {
  struct tm local {};
  localtime_r(&ts.tv_sec, &local);
  return UnixToDateTime(static_cast<int64_t>(ts.tv_sec) + local.tm_gmtoff) + ts.tv_nsec / 1e9 / SecsPerDay;
}

bool IsHiddenName(const char* name) { return name[0] == '.' && name[1] != '.' && name[1] != '\0'; }

enum class EEntryKind { FILE, FOLDER };

// Calls visit(fullPath, kind, isRealFolder) for each listed entry of a folder
// in file-system order. Hidden entries, ".", ".." and special files are left
// out; isRealFolder is false for a link to a folder, which listings show but
// never descend into, so a link cycle cannot recurse forever.
template <class F>
void ForEachEntry(const std::string& folder, F&& visit) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    if (std::string_view(e->d_name) == "." || std::string_view(e->d_name) == ".." || IsHiddenName(e->d_name))
      continue;
    const std::string full = folder + e->d_name;
    struct stat st {};
    if (stat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      struct stat lst {};
      const bool real = lstat(full.c_str(), &lst) == 0 && S_ISDIR(lst.st_mode);
      visit(full, EEntryKind::FOLDER, real);
    } else if (S_ISREG(st.st_mode)) {
      visit(full, EEntryKind::FILE, false);
    }
  }
  closedir(dir);
}

std::string ListingRoot(const std::string& path) {
  if (HoldsNul(path)) return {};
  return TTavikPath::PathIncludeTrailingSep(TTavikPath::PathNormalize(path));
}

enum class EListFilter { ALL, FILES, FOLDERS };

void ListInto(const std::string& folder, bool recursive, EListFilter filter, TStringArray& out) {
  ForEachEntry(folder, [&](const std::string& full, EEntryKind kind, bool realFolder) {
    if (kind == EEntryKind::FOLDER) {
      if (recursive && realFolder) ListInto(full + "/", true, filter, out);
      if (filter != EListFilter::FILES) out.push_back(full);
    } else if (filter != EListFilter::FOLDERS) {
      out.push_back(full);
    }
  });
}

TStringArray List(const std::string& path, bool recursive, EListFilter filter) {
  TStringArray out;
  ListInto(ListingRoot(path), recursive, filter, out);
  return out;
}

bool MatchesAnyMask(const std::string& name, const TStringArray& masks) {
  for (const std::string& m : masks)
    if (m == "*" || m == "*.*" || fnmatch(m.c_str(), name.c_str(), FNM_PERIOD) == 0) return true;
  return false;
}

void SearchInto(const std::string& folder, const TStringArray& masks, bool recursive, TStringArray& out) {
  ForEachEntry(folder, [&](const std::string& full, EEntryKind kind, bool realFolder) {
    if (kind == EEntryKind::FOLDER) {
      if (recursive && realFolder) SearchInto(full + "/", masks, true, out);
    } else if (MatchesAnyMask(TTavikPath::PathExtractName(full), masks)) {
      out.push_back(full);
    }
  });
}

}  // namespace

const std::string& CheckedPath(const std::string& path) {
  if (path.empty() || HoldsNul(path)) RaiseTavikException("Invalid path");
  return path;
}

// ---- TTavikFile ----

std::string TTavikFile::FileRead(const std::string& fileName) {
  std::string out;
  ReadFileBytes(fileName, -1, 0, out);
  return out;
}

std::string TTavikFile::FileReadEx(const std::string& fileName, int64_t start, int64_t stop) {
  std::string out;
  // A reversed range is empty; it must not turn into the whole-file count -1.
  if (stop < start) return out;
  ReadFileBytes(fileName, stop - start + 1, start, out);
  return out;
}

TStringArray TTavikFile::FileReadLines(const std::string& fileName) { return StringSplitLines(FileRead(fileName)); }

bool TTavikFile::FileWrite(const std::string& fileName, std::string_view text) {
  return WriteFileBytes(fileName, text, EWriteOrigin::START);
}

bool TTavikFile::FileAppend(const std::string& fileName, std::string_view text) {
  return WriteFileBytes(fileName, text, EWriteOrigin::END);
}

TByteArray TTavikFile::FileReadBytes(const std::string& fileName) { return Bytes(FileRead(fileName)); }

TByteArray TTavikFile::FileReadBytesEx(const std::string& fileName, int64_t start, int64_t stop) {
  return Bytes(FileReadEx(fileName, start, stop));
}

bool TTavikFile::FileWriteBytes(const std::string& fileName, const TByteArray& bytes) {
  return FileWrite(fileName, ByteString(bytes));
}

bool TTavikFile::FileAppendBytes(const std::string& fileName, const TByteArray& bytes) {
  return FileAppend(fileName, ByteString(bytes));
}

bool TTavikFile::FileWriteAtomic(const std::string& fileName, std::string_view text) {
  std::string error;
  return FileWriteAtomic(fileName, text, error);
}

bool TTavikFile::FileWriteAtomic(const std::string& fileName, std::string_view text, std::string& Error) {
  TTavikAtomicReplace replace;
  return replace.Begin(fileName, Error) && replace.Write(text, Error) && replace.Commit(Error);
}

bool TTavikFile::FileIsWritable(const std::string& fileName) {
  struct stat st {};
  return StatPath(fileName, st) && S_ISREG(st.st_mode) && MayWrite(Native(fileName), st);
}

void TTavikFile::RemoveStaleTemporaries(const std::string& fileName) {
  const std::string target = FinalLinkTarget(Native(CheckedPath(fileName)));
  const std::string name = fs::path(target).filename().string();
  RemoveStaleTempsIn(FolderOf(target), name, false);
  if (const std::string temp = OwnTempFolder(); !temp.empty()) RemoveStaleTempsIn(temp, name, true);
}

void TTavikFile::RemoveStaleTemporariesIn(const std::string& folder) {
  DIR* dir = opendir(Native(CheckedPath(folder)).c_str());
  if (dir == nullptr) return;
  std::string name;
  pid_t writer = 0;
  while (dirent* e = readdir(dir))
    if (ParseTempName(e->d_name, name, writer) && WriterGone(writer)) UnlinkRegularAt(dir, e->d_name);
  closedir(dir);
}

TStringArray TTavikFile::KeptOldContents() {
  TStringArray notices;
  std::set<std::string> named;
  ForEachKeptCopy([&](const TKeptCopy& kept) {
    const TKeptSource& source = kept.Source;
    struct stat st {};
    const bool whole = stat(kept.Copy.c_str(), &st) == 0 && st.st_size >= source.Size;
    // Nothing was lost when the file holds its old bytes (the save was
    // stopped before it touched them) or the new ones whole (stopped while
    // it flushed them or cleaned up after).
    const auto holds = [&](const std::string& bytes) { return SameBytes(bytes, source.File); };
    if (source.Size >= 0 &&
        (!whole || holds(kept.Copy) || std::any_of(kept.Saving.begin(), kept.Saving.end(), holds)))
      return RemoveKept(kept);
    // Without its side file and empty: a writer killed as it began (the
    // side file is made under the copy's name first), or an empty file's
    // copy; nothing in it to keep either way.
    if (source.Size < 0 && st.st_size == 0) return RemoveKept(kept);
    // A line for each path, so that each shows whole in a narrow output box.
    if (!source.File.empty())
      notices.push_back(Format("Tavik was stopped while it saved \"%s\": the file may be incomplete.", source.File));
    else
      notices.push_back(
          Format("A save of a file named \"%s\" was stopped: the file may be incomplete.", source.Name));
    notices.push_back(Format("Its content from before that save is kept in \"%s\".", kept.Copy));
    for (const std::string& saving : kept.Saving)
      notices.push_back(Format("The text that save was writing is kept in \"%s\".", saving));
    named.insert(kept.Saving.begin(), kept.Saving.end());
  });
  // What saves stopped before they touched a file, or after they were
  // done with it, left: nothing the user needs.
  RemoveStaleTempsExcept(named);
  return notices;
}

// ---- TTavikAtomicReplace ----

TTavikAtomicReplace::~TTavikAtomicReplace() {
  CloseFd();
  if (!FTemp.empty()) unlink(FTemp.c_str());
}

bool TTavikAtomicReplace::Begin(const std::string& fileName, std::string& Error) {
  FTarget = FinalLinkTarget(Native(CheckedPath(fileName)));
  TTavikFile::RemoveStaleTemporaries(FTarget);
  // The final target itself, not where a link put in its place since would
  // lead: the commit writes this very file or none.
  struct stat st {};
  FReplacing = lstat(FTarget.c_str(), &st) == 0;
  if (FReplacing && !S_ISREG(st.st_mode)) {
    Error = "Not a regular file";
    return false;
  }
  // A rename needs only the folder: it would replace a file made read-only.
  if (FReplacing && !MayWrite(FTarget, st)) return Fail(EACCES, Error);
  FMode = st.st_mode & 07777;
  FUid = st.st_uid;
  FGid = st.st_gid;
  FFile = {st.st_dev, st.st_ino};
  FInPlace = FReplacing && !ReplacingKeepsFile(FTarget, st);
  const std::string name = fs::path(FTarget).filename().string();
  if (!FInPlace) {
    // Until the commit gives it the old file's mode, the new content of a
    // replaced file is for the user's eyes only.
    FFd = CreateTempIn(FolderOf(FTarget), TempPrefix(name), FReplacing ? EFileMode::PRIVATE : EFileMode::NEW_FILE,
                       FTemp);
    return FFd >= 0 || Fail(errno, Error);
  }
  std::string folder;
  int e = PrivateTempFolder(folder);
  if (e == 0 && (FFd = CreateTempIn(folder, TempPrefix(name), EFileMode::PRIVATE, FTemp)) < 0) e = errno;
  if (e == 0) return true;
  Fail(e, Error);
  Error = InTempFolder(folder, e);
  return false;
}

bool TTavikAtomicReplace::Write(std::string_view text, std::string& Error) {
  if (int e = AtomicStep(TTavikFile::EAtomicWriteStep::WRITE, [&] { return WriteAll(FFd, text); })) {
    Fail(e, Error);
    if (FInPlace) Error = InTempFolder(TTavikPath::PathExcludeTrailingSep(TavikEnv::TempPath), e);
    return false;
  }
  return true;
}

void TTavikAtomicReplace::CloseFd() {
  if (FFd >= 0) close(std::exchange(FFd, -1));
}

bool TTavikAtomicReplace::Fail(int error, std::string& Error) {
  Error = std::strerror(error);
  CloseFd();
  if (!FTemp.empty()) unlink(FTemp.c_str());
  FTemp.clear();
  return false;
}

bool TTavikAtomicReplace::Commit(std::string& Error) {
  if (FInPlace) return CommitInPlace(Error);
  using EStep = TTavikFile::EAtomicWriteStep;
  if (FFd < 0 && (FFd = open(FTemp.c_str(), O_RDONLY | O_CLOEXEC)) < 0) return Fail(errno, Error);
  // Keep the permissions and, where allowed, the owner of the file being
  // replaced: the new inode must look like the old file.
  if (FReplacing) {
    fchmod(FFd, FMode);
    // Only root may give the file back to another owner; the content matters more.
    [[maybe_unused]] const int owned = fchown(FFd, FUid, FGid);
  }
  if (int e = AtomicStep(EStep::SYNC, [&] { return fsync(FFd) == 0; })) return Fail(e, Error);
  // Before the rename: from then on the name is anyone's to change.
  if (fstat(FFd, &FWritten) != 0) return Fail(errno, Error);
  if (int e = AtomicStep(EStep::CLOSE, [&] { return close(std::exchange(FFd, -1)) == 0; })) return Fail(e, Error);
  if (int e = AtomicStep(EStep::RENAME, [&] { return rename(FTemp.c_str(), FTarget.c_str()) == 0; }))
    return Fail(e, Error);
  FTemp.clear();
  // The new content is in place; a failing folder sync cannot undo that.
  AtomicStep(EStep::SYNC_FOLDER, [&] { return SyncFolderOf(FTarget), true; });
  RemoveKeptCopiesOf(FTarget);
  return true;
}

// The file keeps its inode, links, owner and group: its old bytes go aside
// into the temporary folder first (on the disk before the file is
// touched), then the new ones are written over it. This is no atomic
// replace: a failed write puts the old bytes back, and only when that fails
// too, or the writer is killed mid-way, the copy stays (KeptOldContents
// tells of it later).
bool TTavikAtomicReplace::CommitInPlace(std::string& Error) {
  using EStep = TTavikFile::EAtomicWriteStep;
  CloseFd();
  TFd content(open(FTemp.c_str(), O_RDONLY | O_CLOEXEC));
  if (content.Get() < 0) return Fail(errno, Error);
  // This road is taken where another user owns the folder, who may have put
  // a link or another file under the name since Begin looked at it: only
  // that very file is written.
  TFd target(open(FTarget.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (target.Get() < 0 && errno != ELOOP) return Fail(errno, Error);
  if (target.Get() < 0 || fstat(target.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      std::pair{st.st_dev, st.st_ino} != FFile) {
    Fail(EIO, Error);
    Error = "the file was replaced by another while it was saved";
    return false;
  }
  std::string folder, copy;
  int e = PrivateTempFolder(folder);
  if (e == 0) e = KeepOldBytes(target.Get(), folder, copy);
  // Once this write ends, a copy it could not remove is left over, as a
  // killed writer's is: the next good write of the file removes it.
  const struct TDone {
    const std::string& Copy;
    ~TDone() { UseCopy(Copy, false); }
  } done{copy};
  if (e != 0) {
    if (!copy.empty()) RemoveKeptCopy(copy);
    Fail(e, Error);
    Error = Format("cannot keep the old content in \"%s\": %s", folder, TempFolderReason(e));
    return false;
  }
  e = AtomicStep(EStep::OVERWRITE, [&] { return CopyOver(content.Get(), target.Get()); });
  if (e == 0 && fstat(target.Get(), &FWritten) != 0) e = errno;
  if (e != 0) {
    TFd old(open(copy.c_str(), O_RDONLY | O_CLOEXEC));
    const bool restored = old.Get() >= 0 && CopyOver(old.Get(), target.Get());
    Fail(e, Error);
    if (restored) RemoveKeptCopy(copy);
    else Error += Format("; the old content is kept in \"%s\"", copy);
    return false;
  }
  RemoveKeptCopy(copy);
  unlink(FTemp.c_str());
  FTemp.clear();
  RemoveKeptCopiesOf(FTarget);
  return true;
}

// Writes the side file, then the copy of the file's bytes, and makes both
// durable with their folder entries. copy is set as soon as it names
// something to remove.
int TTavikAtomicReplace::KeepOldBytes(int target, const std::string& folder, std::string& copy) {
  struct stat st {};
  if (fstat(target, &st) != 0) return errno;
  const std::string prefix = "." + fs::path(FTarget).filename().string() + std::string(OLD_MARKER);
  TFd side(CreateTempIn(folder, prefix, EFileMode::PRIVATE, copy));
  if (side.Get() < 0) return errno;
  UseCopy(copy, true);
  // The side file's name is the copy's with a suffix: the name just made
  // becomes the side file, and the copy takes the name without it.
  const std::string sideName = copy + std::string(SIDE_SUFFIX);
  if (rename(copy.c_str(), sideName.c_str()) != 0) {
    const int e = errno;
    unlink(copy.c_str());
    UseCopy(copy, false);
    copy.clear();
    return e;
  }
  errno = 0;
  // The file by its absolute name: a later start may run in another folder.
  const std::string file = TTavikPath::PathNormalize(FTarget);
  if (!WriteAll(side.Get(), std::to_string(st.st_size) + "\n" + file) || fsync(side.Get()) != 0)
    return errno != 0 ? errno : EIO;
  TFd old(open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (old.Get() < 0) return errno;
  fchmod(old.Get(), 0600);
  if (int e = AtomicStep(TTavikFile::EAtomicWriteStep::KEEP_OLD, [&] { return CopyOver(target, old.Get()); }))
    return e;
  SyncFolderOf(copy);
  return 0;
}

namespace {

// The folder locks this process holds, by folder (device and inode, so two
// names of one folder are one lock). A folder's flock belongs to the open
// file that took it, and a second open of the folder in this process would
// wait for the first: so each folder is opened and locked once, by the
// thread that holds it, and further holders on that thread only count.
struct THeldFolder {
  std::thread::id Owner;
  int Depth = 0;
  int Fd = -1;
};
// Never destroyed: a thread that waits for another process may get the lock
// while the process ends, and still gives it back.
struct THeldFolders {
  std::mutex Lock;
  std::condition_variable Freed;
  std::map<std::pair<dev_t, ino_t>, THeldFolder> Folders;
};
THeldFolders& Held() {
  static THeldFolders* held = new THeldFolders;
  return *held;
}

}  // namespace

TTavikFileUpdateLock::TTavikFileUpdateLock(const std::string& fileName, const std::function<void()>& OnWait) {
  Take(fileName, true, OnWait);
}

TTavikFileUpdateLock::TTavikFileUpdateLock(const std::string& fileName, ETry) { Take(fileName, false, nullptr); }

void TTavikFileUpdateLock::Take(const std::string& fileName, bool Wait, const std::function<void()>& OnWait) {
  const std::string folder = TTavikPath::PathExtractDir(TTavikPath::PathNormalize(fileName));
  TFd fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  // Without the folder there is nothing to write into; the update fails on its own.
  if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0) return;
  FFolder = {st.st_dev, st.st_ino};
  THeldFolders& held = Held();
  std::unique_lock lock(held.Lock);
  const std::thread::id self = std::this_thread::get_id();
  if (auto taken = held.Folders.find(FFolder); taken != held.Folders.end()) {
    if (taken->second.Owner == self) {
      taken->second.Depth++;
      FHolds = true;
      return;
    }
    if (!Wait) {
      FBusy = true;
      return;
    }
  }
  held.Freed.wait(lock, [&] { return held.Folders.count(FFolder) == 0; });
  held.Folders[FFolder] = {self, 1, fd.Get()};
  FHolds = true;
  lock.unlock();
  // Other processes: only the first holder here waits for them.
  if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    if (!Wait) {
      // Given back as it was never taken; the descriptor closes with fd.
      lock.lock();
      held.Folders.erase(FFolder);
      held.Freed.notify_all();
      FHolds = false;
      FBusy = true;
      return;
    }
    if (OnWait) OnWait();
    while (flock(fd.Get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  fd.Release();
}

TTavikFileUpdateLock::~TTavikFileUpdateLock() {
  if (!FHolds) return;
  THeldFolders& held = Held();
  const std::lock_guard lock(held.Lock);
  auto taken = held.Folders.find(FFolder);
  if (--taken->second.Depth > 0) return;
  close(taken->second.Fd);
  held.Folders.erase(taken);
  held.Freed.notify_all();
}

void TTavikFileUpdateLock::LendTo(std::thread::id Thread) {
  if (!FHolds) return;
  THeldFolders& held = Held();
  const std::lock_guard lock(held.Lock);
  held.Folders[FFolder].Owner = Thread;
}

pid_t TTavikFileUpdateLock::Holder(const std::string& fileName) {
  struct stat st {};
  if (stat(TTavikPath::PathExtractDir(TTavikPath::PathNormalize(fileName)).c_str(), &st) != 0) return 0;
  // The system's table of locks: "1: FLOCK  ADVISORY  WRITE <pid> <maj>:<min>:<inode> 0 EOF"
  // for a holder; a waiter's line has "->" before FLOCK.
  char file[64];
  std::snprintf(file, sizeof(file), " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::string line;
  FILE* locks = fopen("/proc/locks", "re");
  if (locks == nullptr) return 0;
  pid_t holder = 0;
  char buffer[256];
  while (holder == 0 && fgets(buffer, sizeof(buffer), locks) != nullptr) {
    line = buffer;
    std::replace(line.begin(), line.end(), '\n', ' ');
    const size_t at = line.find(file);
    if (at == std::string::npos || line.find("->") != std::string::npos || line.find(" FLOCK ") == std::string::npos)
      continue;
    const size_t pidStart = line.find_last_of(' ', at - 1);
    if (pidStart != std::string::npos) holder = std::atoi(line.c_str() + pidStart + 1);
  }
  fclose(locks);
  return holder;
}

bool TTavikFile::FileCopy(const std::string& source, const std::string& dest, bool overwriteIfExists) {
  const std::string from = TTavikPath::PathNormalize(CheckedPath(source));
  const std::string to = TTavikPath::PathNormalize(CheckedPath(dest));
  if (!TTavikPath::PathIsFile(from)) return false;
  if (!overwriteIfExists && TTavikPath::PathExists(to)) return false;
  if (!TTavikDir::DirCreate(TTavikPath::PathExtractDir(to))) return false;
  std::error_code ec;
  fs::copy_file(from, to, overwriteIfExists ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
  return !ec;
}

bool TTavikFile::FileRename(const std::string& source, const std::string& dest) {
  return rename(Native(CheckedPath(source)).c_str(), Native(CheckedPath(dest)).c_str()) == 0;
}

bool TTavikFile::FileDelete(const std::string& fileName) { return unlink(Native(CheckedPath(fileName)).c_str()) == 0; }

bool TTavikFile::FileCreate(const std::string& fileName) {
  CheckedPath(fileName);
  if (FileExists(fileName)) return true;
  int fd = open(Native(fileName).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) close(fd);
  return FileExists(fileName);
}

bool TTavikFile::FileExists(const std::string& fileName) {
  struct stat st {};
  return StatPath(fileName, st) && !S_ISDIR(st.st_mode);
}

bool TTavikFile::FileIsRegular(const std::string& fileName) {
  struct stat st {};
  return StatPath(fileName, st) && S_ISREG(st.st_mode);
}

TDateTime TTavikFile::FileCreationTime(const std::string& fileName) {
  struct stat st {};
  return StatPath(fileName, st) ? LocalDateTimeOf(st.st_ctim) : 0;
}

TDateTime TTavikFile::FileLastWriteTime(const std::string& fileName) {
  struct stat st {};
  return StatPath(fileName, st) ? LocalDateTimeOf(st.st_mtim) : 0;
}

int64_t TTavikFile::FileSize(const std::string& fileName) {
  struct stat st {};
  return StatPath(fileName, st) ? static_cast<int64_t>(st.st_size) : -1;
}

float TTavikFile::FileSizeInMegaBytes(const std::string& fileName) {
  return static_cast<float>(FileSize(fileName) / BYTES_PER_MEGABYTE);
}

std::string TTavikFile::FileHash(const std::string& fileName, EHashAlgo algo) { return HashFile(algo, fileName); }

bool TTavikFile::FileIsText(const std::string& fileName) {
  std::string sample;
  if (!ReadFileBytes(fileName, 2048, 0, sample)) return true;  // nothing that says binary
  std::string_view s = sample;
  bool utf16 = false;
  if (s.substr(0, 3) == "\xEF\xBB\xBF") {
    s.remove_prefix(3);
  } else if (s.substr(0, 2) == "\xFF\xFE" || s.substr(0, 2) == "\xFE\xFF") {
    s.remove_prefix(2);
    utf16 = true;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0) {
      if (!utf16 && i + 1 != s.size()) return false;
    } else if ((c >= 1 && c <= 8) || c == 11 || (c >= 14 && c <= 25) || (c >= 27 && c <= 31)) {
      return false;
    }
  }
  return true;
}

TTavikFileLock* TTavikFile::FileLock(const std::string& fileName) {
  TFd fd(open(Native(fileName).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0 || flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return nullptr;
  return new TTavikFileLock{fd.Release()};
}

void TTavikFile::FileUnlock(TTavikFileLock* lock) {
  if (lock == nullptr) return;
  close(lock->Fd);
  delete lock;
}

// ---- TTavikPath ----

bool TTavikPath::PathExists(const std::string& path) {
  struct stat st {};
  return StatPath(path, st);
}

std::string TTavikPath::PathFinalTarget(const std::string& path) { return FinalLinkTarget(Native(path)); }

std::string TTavikPath::PathNormalize(const std::string& path) {
  std::string p = PathSetSeperators(path);
  if (p.empty() || p[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) == nullptr) return p;
    p = std::string(cwd) + "/" + p;
  }
  const bool trailing = p.size() > 1 && p.back() == '/';
  TStringArray parts;
  for (const std::string& part : StringSplit(p, "/", true)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result = "/" + StringJoin("/", parts);
  if (trailing && result.size() > 1) result += '/';
  return result;
}

bool TTavikPath::PathIsFile(const std::string& path) { return TTavikFile::FileExists(path); }

bool TTavikPath::PathIsDirectory(const std::string& path) {
  struct stat st {};
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}

std::string TTavikPath::PathExtractName(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string TTavikPath::PathExtractNameWithoutExt(const std::string& path) {
  const std::string name = PathExtractName(path);
  const std::string ext = PathExtractExt(path);
  if (ext.empty()) return name;
  return name.substr(0, name.find(ext));
}

std::string TTavikPath::PathExtractExt(const std::string& path) {
  const std::string name = PathExtractName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string TTavikPath::PathExtractDir(const std::string& path) {
  std::string p = PathSetSeperators(path);
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t sep = p.rfind('/');
  if (sep == std::string::npos) return {};
  if (sep == 0) return "/";
  return p.substr(0, sep);
}

std::string TTavikPath::PathJoin(const TStringArray& paths) {
  if (paths.empty()) return {};
  std::string result = PathSetSeperators(paths[0]);
  for (size_t i = 1; i < paths.size(); ++i) {
    if (paths[i].empty()) continue;
    std::string part = PathSetSeperators(paths[i]);
    if (result.empty()) {
      result = part;
      continue;
    }
    while (!result.empty() && result.back() == '/') result.pop_back();
    size_t lead = part.find_first_not_of('/');
    result += '/';
    if (lead != std::string::npos) result += part.substr(lead);
  }
  return result;
}

std::string TTavikPath::PathSetSeperators(const std::string& path) {
  std::string r = path;
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

std::string TTavikPath::PathExcludeTrailingSep(const std::string& path) {
  std::string r = PathSetSeperators(path);
  if (!r.empty() && r.back() == '/') r.pop_back();
  return r;
}

std::string TTavikPath::PathIncludeTrailingSep(const std::string& path) {
  std::string r = PathSetSeperators(path);
  if (r.empty() || r.back() != '/') r += '/';
  return r;
}

std::string TTavikPath::PathExcludeLeadingSep(const std::string& path) {
  std::string r = PathSetSeperators(path);
  if (!r.empty() && r.front() == '/') r.erase(0, 1);
  return r;
}

std::string TTavikPath::PathIncludeLeadingSep(const std::string& path) {
  std::string r = PathSetSeperators(path);
  if (r.empty() || r.front() != '/') r.insert(0, 1, '/');
  return r;
}

std::string TTavikPath::PathExtractRelative(const std::string& basePath, const std::string& destPath) {
  const TStringArray base = StringSplit(PathNormalize(basePath), "/", true);
  const std::string dest = PathNormalize(destPath);
  const TStringArray target = StringSplit(dest, "/", true);
  size_t common = 0;
  while (common < base.size() && common < target.size() && base[common] == target[common]) ++common;
  TStringArray parts(base.size() - common, "..");
  parts.insert(parts.end(), target.begin() + common, target.end());
  std::string result = StringJoin("/", parts);
  if (!result.empty() && dest.size() > 1 && dest.back() == '/') result += '/';
  return result;
}

std::string TTavikPath::PathChangeExt(const std::string& path, const std::string& newExt) {
  const std::string p = PathSetSeperators(path);
  const std::string ext = PathExtractExt(p);
  return p.substr(0, p.size() - ext.size()) + newExt;
}

bool TTavikPath::PathIsInDir(const std::string& path, const std::string& directory) {
  const std::string p = PathIncludeTrailingSep(PathNormalize(path));
  const std::string d = PathIncludeTrailingSep(PathNormalize(directory));
  return p.compare(0, d.size(), d) == 0;
}

bool TTavikPath::PathHasExt(const std::string& path, const TStringArray& exts) {
  const std::string ext = PathExtractExt(path);
  return std::find(exts.begin(), exts.end(), ext) != exts.end();
}

// ---- TTavikDir ----

TStringArray TTavikDir::DirList(const std::string& path, bool recursive) {
  return List(path, recursive, EListFilter::ALL);
}

TStringArray TTavikDir::DirListFiles(const std::string& path, bool recursive) {
  return List(path, recursive, EListFilter::FILES);
}

TStringArray TTavikDir::DirListDirectories(const std::string& path, bool recursive) {
  return List(path, recursive, EListFilter::FOLDERS);
}

TStringArray TTavikDir::DirSearch(const std::string& path, const std::string& mask, bool recursive) {
  const TStringArray masks = StringSplit(mask, ";", true);
  TStringArray out;
  for (const std::string& folder : StringSplit(path, ";", true)) SearchInto(ListingRoot(folder), masks, recursive, out);
  return out;
}

bool TTavikDir::DirDelete(const std::string& path, bool onlyChildren) {
  const std::string root = TTavikPath::PathNormalize(CheckedPath(path));
  if (!TTavikPath::PathIsDirectory(root)) return false;
  std::error_code ec;
  if (!onlyChildren) {
    fs::remove_all(root, ec);
    return !ec;
  }
  bool ok = true;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code removeError;
    fs::remove_all(it->path(), removeError);
    ok = ok && !removeError;
  }
  return ok && !ec;
}

bool TTavikDir::DirCreate(const std::string& path) {
  const std::string p = Native(path);
  if (p.empty()) return false;
  std::error_code ec;
  fs::create_directories(p, ec);
  return DirExists(p);
}

bool TTavikDir::DirExists(const std::string& path) { return TTavikPath::PathIsDirectory(path); }

std::string TTavikDir::DirParent(const std::string& path) {
  return TTavikPath::PathNormalize(TTavikPath::PathExcludeTrailingSep(path) + "/..");
}

bool TTavikDir::DirIsEmpty(const std::string& path) {
  bool empty = true;
  ForEachEntry(ListingRoot(path), [&](const std::string&, EEntryKind, bool) { empty = false; });
  return empty;
}

int64_t TTavikDir::DirSize(const std::string& path) {
  int64_t total = 0;
  for (const std::string& entry : DirList(path, true)) total += std::max<int64_t>(TTavikFile::FileSize(entry), 0);
  return total;
}

float TTavikDir::DirSizeInMegaBytes(const std::string& path) {
  return static_cast<float>(DirSize(path) / BYTES_PER_MEGABYTE);
}
