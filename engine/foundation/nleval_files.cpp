// Files, folders and paths. Paths are 8-bit text; "/" and "\" both separate
// folders when a path is taken apart, and "/" is written. Failures of the
// file system are results (False, -1, empty), except that a file that
// cannot be opened or created raises "Unable to open file "<name>": <why>".
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "engine/foundation/nleval_library.h"
#include "engine/foundation/nlmessages.h"

using namespace nolt_library;

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
size_t LastSeparator(std::string_view s) { return s.find_last_of("/\\"); }

// ---- Taking paths apart

std::string ExtractFilePath(std::string_view s) {
  const size_t at = LastSeparator(s);
  return at == std::string_view::npos ? std::string() : std::string(s.substr(0, at + 1));
}
std::string ExtractFileDir(std::string_view s) {
  const size_t at = LastSeparator(s);
  if (at == std::string_view::npos) return std::string();
  if (at == 0 || IsSeparator(s[at - 1])) return std::string(s.substr(0, at + 1));
  return std::string(s.substr(0, at));
}
std::string ExtractFileName(std::string_view s) {
  const size_t at = LastSeparator(s);
  return std::string(at == std::string_view::npos ? s : s.substr(at + 1));
}
// The part from the last "." of the name, unless that dot starts the name.
size_t ExtensionStart(std::string_view s) {
  const size_t nameStart = LastSeparator(s) == std::string_view::npos ? 0 : LastSeparator(s) + 1;
  const size_t dot = s.find_last_of('.');
  return dot == std::string_view::npos || dot <= nameStart ? s.size() : dot;
}
std::string ExtractFileExt(std::string_view s) { return std::string(s.substr(ExtensionStart(s))); }
// "//server/share" of a name that begins with two separators.
std::string ExtractFileDrive(std::string_view s) {
  if (s.size() < 2 || !IsSeparator(s[0]) || !IsSeparator(s[1])) return std::string();
  size_t end = 2;
  for (int part = 0; part < 2 && end <= s.size(); ++part) {
    while (end < s.size() && !IsSeparator(s[end])) ++end;
    if (part == 0) ++end;
  }
  return std::string(s.substr(0, std::min(end, s.size())));
}

std::string SetPathSeperators(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}
std::string IncludeTrailing(std::string_view s) {
  return !s.empty() && IsSeparator(s.back()) ? std::string(s) : std::string(s) + '/';
}
std::string ExcludeTrailing(std::string_view s) {
  return std::string(!s.empty() && IsSeparator(s.back()) ? s.substr(0, s.size() - 1) : s);
}
std::string IncludeLeading(std::string_view s) {
  return !s.empty() && IsSeparator(s.front()) ? std::string(s) : '/' + std::string(s);
}
std::string ExcludeLeading(std::string_view s) {
  return std::string(!s.empty() && IsSeparator(s.front()) ? s.substr(1) : s);
}

// Absolute, "/"-separated, "~" as the home folder, "." and ".." resolved; a
// trailing separator stays.
std::string ExpandFileName(std::string_view name) {
  std::string path = SetPathSeperators(name);
  if (path.starts_with('~') && (path.size() == 1 || path[1] == '/')) {
    const char* home = std::getenv("HOME");
    path = std::string(home != nullptr ? home : "") + path.substr(1);
  }
  if (!path.starts_with('/')) {
    char cwd[4096];
    path = std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : "") + '/' + path;
  }
  const bool trailing = path.size() > 1 && path.back() == '/';
  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += '/' + part;
  if (out.empty() || trailing) out += '/';
  return out;
}

std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}
// From the folder of base to dest: ".." for each folder of base below the
// common start, then the rest of dest.
std::string ExtractRelativePath(std::string_view base, std::string_view dest) {
  const std::string baseFolder = ExtractFilePath(base);
  const std::vector<std::string> from = Components(ExpandFileName(baseFolder.empty() ? "./" : baseFolder));
  const std::vector<std::string> to = Components(ExpandFileName(dest));
  size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  std::string out;
  for (size_t i = common; i < from.size(); ++i) out += "../";
  for (size_t i = common; i < to.size(); ++i) out += to[i] + (i + 1 < to.size() ? "/" : "");
  return out;
}

std::string ChangeFileExtension(std::string_view name, std::string_view extension) {
  return std::string(name.substr(0, ExtensionStart(name))) + std::string(extension);
}

// ---- The file system

bool StatOf(const std::string& path, struct stat& st) { return !path.empty() && ::stat(path.c_str(), &st) == 0; }
bool FileExists(const std::string& path) {
  struct stat st;
  return StatOf(path, st) && !S_ISDIR(st.st_mode);
}
bool DirectoryExists(const std::string& path) {
  struct stat st;
  return StatOf(path, st) && S_ISDIR(st.st_mode);
}

// A descriptor closed on every way out.
class TFile {
public:
  // Raises the open error when the file cannot be opened or created.
  TFile(const std::string& name, int flags) : FD(::open(name.c_str(), flags | O_CLOEXEC, 0666)) {
    if (FD < 0) NoltException("Unable to open file \"" + name + "\": " + std::strerror(errno));
  }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  ~TFile() { ::close(FD); }
  int Get() const { return FD; }
  bool WriteAll(std::string_view bytes) const {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(FD, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // The bytes from the current position to the end.
  std::string ReadAll() const {
    std::string out;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(FD, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return out;
      out.append(buffer, static_cast<size_t>(n));
    }
  }

private:
  int FD;
};

// An existing file is opened for reading and writing, a missing one created.
TFile OpenForWriting(const std::string& name) {
  return FileExists(name) ? TFile(name, O_RDWR) : TFile(name, O_WRONLY | O_CREAT | O_TRUNC);
}

bool PutContents(const std::string& name, std::string_view text, bool append) {
  if (text.empty()) return false;
  const TFile file = OpenForWriting(name);
  if (append) ::lseek(file.Get(), 0, SEEK_END);
  else if (::ftruncate(file.Get(), 0) != 0) return false;
  return file.WriteAll(text);
}

std::string ReadContents(const std::string& name) {
  if (!FileExists(name)) return std::string();
  return TFile(name, O_RDWR).ReadAll();
}

bool CreateFile(const std::string& name) {
  if (FileExists(name)) return true;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool CopyFile(const std::string& source, const std::string& dest, bool overwrite) {
  if (!FileExists(source)) return false;
  if (!overwrite && FileExists(dest)) return false;
  const TFile in(source, O_RDWR);
  const TFile out = OpenForWriting(dest);
  const std::string bytes = in.ReadAll();
  return out.WriteAll(bytes) && ::ftruncate(out.Get(), static_cast<off_t>(bytes.size())) == 0;
}

int64_t FileSize(const std::string& name) {
  if (!FileExists(name)) return -1;
  const TFile file(name, O_RDONLY);
  return static_cast<int64_t>(::lseek(file.Get(), 0, SEEK_END));
}

bool ForceDirectories(const std::string& name) {
  if (name.empty()) NoltException("Cannot create empty directory");
  const std::string path = ExpandFileName(name);
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir(path.substr(0, at).c_str(), 0777);
  ::mkdir(path.c_str(), 0777);
  return DirectoryExists(path);
}

// The names of a folder's entries in the order the system gives them,
// without "." and "..".
std::vector<std::string> EntryNames(DIR* dir) {
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// Removes everything below the open folder. A link is removed as a link and
// never descended, and every folder is opened through its parent without
// following links, so a folder swapped for a link meanwhile is not entered.
bool RemoveContents(int folder) {
  const int listing = ::dup(folder);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (dir == nullptr) {
    if (listing >= 0) ::close(listing);
    return false;
  }
  for (const std::string& name : EntryNames(dir)) {
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
      if (::unlinkat(folder, name.c_str(), 0) != 0) return false;
      continue;
    }
    const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) return false;
    const bool emptied = RemoveContents(sub);
    ::close(sub);
    if (!emptied || ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) return false;
  }
  return true;
}

bool DeleteDirectory(const std::string& name, bool onlyChildren) {
  const std::string path = IncludeTrailing(ExpandFileName(name));
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    const bool emptied = RemoveContents(folder);
    ::close(folder);
    if (!emptied) return false;
  }
  return onlyChildren || ::rmdir(path.c_str()) == 0;
}

// The listing walk: each subfolder's results reach the result before the
// folder's own entries. Links to folders are followed, but a folder already
// on the current path (a link cycle) is not entered again.
struct TWalk {
  bool Recursive;
  bool Folders;  // list folders instead of files
  const std::vector<std::string>* Extensions;
  std::vector<std::string> Result;
  std::set<std::pair<dev_t, ino_t>> OnPath;

  bool Wanted(const std::string& name) const {
    if (Extensions == nullptr) return true;
    const std::string ext = ExtractFileExt(name);
    for (const std::string& x : *Extensions)
      if (x == "*" || x == ext || "." + x == ext) return true;
    return false;
  }

  void Walk(const std::string& folder) {
    struct stat self;
    if (!StatOf(folder, self) || !OnPath.insert({self.st_dev, self.st_ino}).second) return;
    DIR* dir = ::opendir(folder.c_str());
    std::vector<std::string> local;
    if (dir != nullptr) {
      for (const std::string& name : EntryNames(dir)) {
        const std::string path = folder + name;
        struct stat st;
        const bool isFolder = StatOf(path, st) && S_ISDIR(st.st_mode);
        if (isFolder) {
          if (Folders) local.push_back(path);
          if (Recursive) Walk(path + '/');
        } else if (!Folders && Wanted(name)) {
          local.push_back(path);
        }
      }
    }
    OnPath.erase({self.st_dev, self.st_ino});
    Result.insert(Result.end(), local.begin(), local.end());
  }
};

std::vector<std::string> List(std::string_view directory, bool recursive, bool folders,
                              const std::vector<std::string>* extensions) {
  TWalk walk{recursive, folders, extensions, {}, {}};
  walk.Walk(IncludeTrailing(ExpandFileName(directory)));
  return walk.Result;
}

// ---- Natives

std::string Name(void** p, int i) { return std::string(Text(p, i)); }

void FindFiles(void** p, void* r) { ResultTextArray(r, List(Text(p, 0), Arg<uint8_t>(p, 1) != 0, false, nullptr)); }
void FindFilesOf(void** p, void* r) {
  const std::vector<std::string> extensions = TextArrayArg(p, 1);
  ResultTextArray(r, List(Text(p, 0), Arg<uint8_t>(p, 2) != 0, false, &extensions));
}
void FindDirectories(void** p, void* r) { ResultTextArray(r, List(Text(p, 0), Arg<uint8_t>(p, 1) != 0, true, nullptr)); }
void AppendFileContents(void** p, void* r) { ResultBool(r, PutContents(Name(p, 0), Text(p, 1), true)); }
void WriteFileContents(void** p, void* r) { ResultBool(r, PutContents(Name(p, 0), Text(p, 1), false)); }
void ReadFileContents(void** p, void* r) { ResultText(r, ReadContents(Name(p, 0))); }
void CreateFileNative(void** p, void* r) { ResultBool(r, CreateFile(Name(p, 0))); }
void CreateDirectory(void** p, void* r) { ResultBool(r, !Text(p, 0).empty() && ::mkdir(Name(p, 0).c_str(), 0777) == 0); }
void ForceDirectoriesNative(void** p, void* r) { ResultBool(r, ForceDirectories(Name(p, 0))); }
void DeleteDirectoryNative(void** p, void* r) { ResultBool(r, DeleteDirectory(Name(p, 0), Arg<uint8_t>(p, 1) != 0)); }
void DeleteFile(void** p, void* r) { ResultBool(r, !DirectoryExists(Name(p, 0)) && ::unlink(Name(p, 0).c_str()) == 0); }
void RenameFile(void** p, void* r) { ResultBool(r, ::rename(Name(p, 0).c_str(), Name(p, 1).c_str()) == 0); }
void CopyFileNative(void** p, void* r) { ResultBool(r, CopyFile(Name(p, 0), Name(p, 1), Arg<uint8_t>(p, 2) != 0)); }
void FileExistsNative(void** p, void* r) { ResultBool(r, FileExists(Name(p, 0))); }
void DirectoryExistsNative(void** p, void* r) { ResultBool(r, DirectoryExists(Name(p, 0))); }
void FileSizeNative(void** p, void* r) { Result<int64_t>(r, FileSize(Name(p, 0))); }
void FileAge(void** p, void* r) {
  struct stat st;
  const bool found = StatOf(Name(p, 0), st) && !S_ISDIR(st.st_mode);
  Result<int32_t>(r, found ? static_cast<int32_t>(st.st_mtime) : -1);
}
void FileAgeDateTime(void** p, void* r) {
  struct stat st;
  const std::string name = Name(p, 0);
  const bool found = name.find_first_of("*?") == std::string::npos && StatOf(name, st) && !S_ISDIR(st.st_mode);
  if (found) Out<double>(p, 1, UnixToDateTime(st.st_mtime, false));
  ResultBool(r, found);
}
void ExtractRelativePathNative(void** p, void* r) { ResultText(r, ExtractRelativePath(Text(p, 0), Text(p, 1))); }
void ChangeFileExtensionNative(void** p, void* r) { ResultText(r, ChangeFileExtension(Text(p, 0), Text(p, 1))); }
void JoinPaths(void** p, void* r) {
  const std::vector<std::string> paths = TextArrayArg(p, 0);
  std::string out = paths.empty() ? std::string() : paths[0];
  for (size_t i = 1; i < paths.size(); ++i) out = IncludeTrailing(out) + ExcludeLeading(paths[i]);
  ResultText(r, out);
}

}  // namespace

const TNoltRoutineTable& NoltFileRoutines() {
  static const TNoltRuntimeRoutine Routines[] = {
      Func<FindFiles>("function FindFiles(const Directory: String; Recursive: Boolean = False): array of String; overload;"),
      Func<FindFilesOf>("function FindFiles(const Directory: String; Extensions: array of String; Recursive: Boolean = "
                        "False): array of String; overload;"),
      Func<FindDirectories>("function FindDirectories(const Directory: String; Recursive: Boolean = False): array of String;"),
      Func<AppendFileContents>("function AppendFileContents(const FileName: String; const Text: String): Boolean;"),
      Func<WriteFileContents>("function WriteFileContents(const FileName: String; const Text: String): Boolean;"),
      Func<ReadFileContents>("function ReadFileContents(const FileName: String): String;"),
      Func<CreateFileNative>("function CreateFile(const FileName: String): Boolean;"),
      Func<CreateDirectory>("function CreateDirectory(const Directory: String): Boolean;"),
      Func<ForceDirectoriesNative>("function ForceDirectories(const Directory: String): Boolean;"),
      Func<DeleteDirectoryNative>("function DeleteDirectory(const Directory: String; OnlyChildren: Boolean): Boolean;"),
      Func<DeleteFile>("function DeleteFile(const FileName: String): Boolean;"),
      Func<RenameFile>("function RenameFile(const OldFileName, NewFileName: String): Boolean;"),
      Func<CopyFileNative>("function CopyFile(const SourceFileName, DestFileName: String; Overwrite: Boolean = False): Boolean;"),
      Func<FileExistsNative>("function FileExists(const FileName: String): Boolean;"),
      Func<DirectoryExistsNative>("function DirectoryExists(const Directory: String): Boolean;"),
      Func<FileSizeNative>("function FileSize(const FileName: String): Int64;"),
      Func<FileAge>("function FileAge(const FileName: String): Int32; overload;"),
      Func<FileAgeDateTime>("function FileAge(const FileName: String; out FileDateTime: TDateTime): Boolean; overload;"),
      Func<TextToText<ExtractFilePath>>("function ExtractFilePath(const FileName: String): String;"),
      Func<TextToText<ExtractFileDrive>>("function ExtractFileDrive(const FileName: String): String;"),
      Func<TextToText<ExtractFileName>>("function ExtractFileName(const FileName: String): String;"),
      Func<TextToText<ExtractFileExt>>("function ExtractFileExt(const FileName: String): String;"),
      Func<TextToText<ExtractFileDir>>("function ExtractFileDir(const FileName: String): String;"),
      Func<TextToText<ExpandFileName>>("function ExpandFileName(const FileName: String): String;"),
      Func<ExtractRelativePathNative>("function ExtractRelativePath(const BaseName, DestName: String): String;"),
      Func<TextToText<IncludeTrailing>>("function IncludeTrailingPathDelimiter(const Path: String): String;"),
      Func<TextToText<ExcludeTrailing>>("function ExcludeTrailingPathDelimiter(const Path: String): String;"),
      Func<TextToText<IncludeTrailing>>("function IncludeTrailingBackslash(const Path: String): String;"),
      Func<TextToText<ExcludeTrailing>>("function ExcludeTrailingBackslash(const Path: String): String;"),
      Func<TextToText<IncludeLeading>>("function IncludeLeadingPathDelimiter(const Path: String): String;"),
      Func<TextToText<ExcludeLeading>>("function ExcludeLeadingPathDelimiter(const Path: String): String;"),
      Func<ChangeFileExtensionNative>("function ChangeFileExtension(FileName, Extension: String): String;"),
      Func<TextToText<SetPathSeperators>>("function SetPathSeperators(Path: String): String;"),
      Func<JoinPaths>("function JoinPaths(const Paths: array of String): String;"),
  };
  static const TNoltRoutineTable Table{Routines, static_cast<int>(std::size(Routines))};
  return Table;
}
