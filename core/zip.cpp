#include "core/zip.h"

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "core/fs.h"
#include "core/vartype_string.h"
#include "core/ziplibrary.h"

namespace {

[[noreturn]] void RaiseZipError(zip_error_t* error) {
  const std::string message = ZipLibrary().zip_error_strerror(error);
  ZipLibrary().zip_error_fini(error);
  RaiseTavikException(message);
}

// One open archive; discarded unless Close writes it.
class TArchive {
public:
  TArchive(const std::string& file, int flags) {
    int code = 0;
    Z = ZipLibrary().zip_open(file.c_str(), flags, &code);
    if (!Z) {
      zip_error_t error;
      ZipLibrary().zip_error_init_with_code(&error, code);
      RaiseZipError(&error);
    }
  }
  explicit TArchive(std::string_view memory) {
    zip_error_t error;
    ZipLibrary().zip_error_init(&error);
    zip_source_t* source = ZipLibrary().zip_source_buffer_create(memory.data(), memory.size(), 0, &error);
    if (!source) RaiseZipError(&error);
    Z = ZipLibrary().zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!Z) {
      ZipLibrary().zip_source_free(source);
      RaiseZipError(&error);
    }
  }
  ~TArchive() {
    if (Z) ZipLibrary().zip_discard(Z);
  }
  TArchive(const TArchive&) = delete;
  TArchive& operator=(const TArchive&) = delete;

  void Close() {
    if (ZipLibrary().zip_close(Z) != 0) Raise();
    Z = nullptr;
  }
  [[noreturn]] void Raise() { RaiseTavikException(ZipLibrary().zip_strerror(Z)); }

  int64_t Count() const { return ZipLibrary().zip_get_num_entries(Z, 0); }
  std::string Name(int64_t i) const {
    const char* name = ZipLibrary().zip_get_name(Z, i, ZIP_FL_ENC_RAW);
    return name ? name : "";
  }
  zip_stat_t Stat(int64_t i) {
    zip_stat_t st;
    if (ZipLibrary().zip_stat_index(Z, i, 0, &st) != 0) Raise();
    return st;
  }
  bool IsSymlink(int64_t i) const {
    uint8_t system = 0;
    uint32_t attributes = 0;
    if (ZipLibrary().zip_file_get_external_attributes(Z, i, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
  }
  // Reads the entry to its end through write(chunk, n); libzip checks its
  // CRC. Data that inflates past the size the archive declares for the
  // entry stops there and fails, so an entry never yields more than it
  // says it holds.
  template <class F>
  void Read(int64_t i, F&& write) {
    const TZipLibrary& zip = ZipLibrary();
    const int64_t declared = DeclaredSize(i);
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip.zip_fopen_index(Z, i, 0), zip.zip_fclose);
    if (!file) Raise();
    char buffer[64 * 1024];
    for (int64_t done = 0;;) {
      // One byte more than may come, to see data past the declared end.
      const int64_t want = std::min<int64_t>(sizeof buffer, declared - done + 1);
      const zip_int64_t n = zip.zip_fread(file.get(), buffer, static_cast<zip_uint64_t>(want));
      if (n < 0) RaiseTavikException(zip.zip_file_strerror(file.get()));
      if (n == 0) break;
      if (done + n > declared) RaiseTavikException("Data runs past the declared size of %d bytes", declared);
      write(buffer, n);
      done += n;
    }
  }
  int64_t DeclaredSize(int64_t i) {
    const zip_stat_t st = Stat(i);
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > static_cast<zip_uint64_t>(INT64_MAX - 1))
      RaiseTavikException("No declared size");
    return static_cast<int64_t>(st.size);
  }
  void Add(const std::string& name, zip_source_t* source) {
    if (!source) Raise();
    if (ZipLibrary().zip_file_add(Z, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      ZipLibrary().zip_source_free(source);
      Raise();
    }
  }

  zip_t* Z = nullptr;
};

bool Exists(const std::string& file) { return TTavikFile::FileExists(file); }

bool IsFolderEntry(const std::string& name) { return !name.empty() && name.back() == '/'; }

bool UnsafeName(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return true;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i)
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (name.compare(start, i - start, "..") == 0) return true;
      start = i + 1;
    }
  return false;
}

// Where an entry goes: a "/"-separated path below the extraction folder, or
// empty for an entry that is not written.
using TPathOf = std::function<std::string(const std::string& name)>;
using TEntryProgress = std::function<void(const std::string& name, int64_t position, int64_t total)>;
using TEntrySkipped = std::function<void(const std::string& name)>;

// A link met on the way to an entry's place.
struct EPlantedLink {};

class TDirFd {
public:
  explicit TDirFd(int fd) : Fd(fd) {}
  ~TDirFd() {
    if (Fd >= 0) close(Fd);
  }
  TDirFd(const TDirFd&) = delete;
  TDirFd& operator=(const TDirFd&) = delete;
  void Reset(int fd) {
    if (Fd >= 0) close(Fd);
    Fd = fd;
  }
  int Get() const { return Fd; }
  int Release() { return std::exchange(Fd, -1); }

private:
  int Fd;
};

// Opens the folder step inside at, making it when missing; a symbolic link
// there (one already in the destination, say) is never followed.
int OpenStep(int at, const std::string& step, const std::string& path) {
  int fd = openat(at, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && mkdirat(at, step.c_str(), 0777) == 0)
    fd = openat(at, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  struct stat st {};
  if (errno == ELOOP || errno == ENOTDIR) {
    if (fstatat(at, step.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) throw EPlantedLink{};
  }
  RaiseTavikException("Unable to create folder \"%s\"", path);
}

// One entry's place below the extraction folder, reached one step at a time
// from the folder itself.
class TPlace {
public:
  TPlace(const std::string& root, const std::string& relative) : Root(root), Folder(-1) {
    TTavikDir::DirCreate(root);
    Folder.Reset(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Folder.Get() < 0) RaiseTavikException("Unable to create folder \"%s\"", root);
    for (const std::string& step : StringSplit(relative, "/", true))
      if (step != ".") Steps.push_back(step);
    if (Steps.empty()) return;
    Name = Steps.back();
    Steps.pop_back();
    std::string path = root;
    for (const std::string& step : Steps) {
      path = TTavikPath::PathJoin({path, step});
      Folder.Reset(OpenStep(Folder.Get(), step, path));
    }
  }
  void MakeFolder() {
    if (!Name.empty()) close(OpenStep(Folder.Get(), Name, Path()));
  }
  // The file, made empty; a link in its place is not followed.
  int CreateFile() {
    const int fd = openat(Folder.Get(), Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ELOOP) throw EPlantedLink{};
    if (fd < 0) RaiseTavikException("Unable to create file \"%s\"", Path());
    return fd;
  }
  void RemoveFile() { unlinkat(Folder.Get(), Name.c_str(), 0); }
  std::string Path() const {
    TStringArray parts{Root};
    parts.insert(parts.end(), Steps.begin(), Steps.end());
    parts.push_back(Name);
    return TTavikPath::PathJoin(parts);
  }

private:
  std::string Root;
  TDirFd Folder;
  TStringArray Steps;
  std::string Name;
};

void SkippedLine(const std::string& name) {
  OutputProgramLine(Format("Zip entry \"%s\" skipped: an absolute name, a \"..\" step or a symbolic link", name));
}

void WriteEntry(TArchive& archive, int64_t i, const std::string& name, const std::string& root,
                const std::string& relative) {
  TPlace place(root, relative);
  if (IsFolderEntry(name)) {
    place.MakeFolder();
    return;
  }
  TDirFd file(place.CreateFile());
  try {
    archive.Read(i, [&](const char* chunk, int64_t n) {
      for (int64_t done = 0; done < n;) {
        const ssize_t w = write(file.Get(), chunk + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) RaiseTavikException("Unable to write file \"%s\"", place.Path());
        done += w;
      }
    });
    if (close(file.Release()) != 0) RaiseTavikException("Unable to write file \"%s\"", place.Path());
  } catch (...) {
    // A part of an entry is no entry.
    place.RemoveFile();
    throw;
  }
}

// Extracts the given entries below root, each to the place pathOf gives it
// (empty: nothing written), and returns how many were extracted. An entry
// that fails is named with its reason and the others still go; the first
// failure is raised at the end. A skipped entry counts as done for the
// progress, so the last report is the total.
int32_t ExtractEntries(TArchive& archive, const std::vector<int64_t>& indexes, const std::string& root,
                       const TPathOf& pathOf, const TEntryProgress& progress, const TEntrySkipped& skipped = nullptr) {
  int64_t total = 0, position = 0;
  for (int64_t i : indexes) total += archive.Stat(i).size;
  int32_t count = 0;
  std::string firstFailure;
  for (int64_t i : indexes) {
    const std::string name = archive.Name(i);
    const int64_t size = archive.Stat(i).size;
    const auto skip = [&] {
      SkippedLine(name);
      if (skipped) skipped(name);
    };
    try {
      if (UnsafeName(name) || archive.IsSymlink(i)) {
        skip();
      } else {
        const std::string relative = pathOf(name);
        if (!relative.empty()) WriteEntry(archive, i, name, root, relative);
        ++count;
      }
    } catch (const EPlantedLink&) {
      skip();
    } catch (const std::exception& e) {
      const std::string failure = Format("Zip entry \"%s\" not extracted: %s", name, e.what());
      OutputProgramLine(failure);
      if (firstFailure.empty()) firstFailure = failure;
    }
    position += size;
    if (progress) progress(name, position, total);
  }
  if (!firstFailure.empty()) RaiseTavikException(firstFailure);
  return count;
}

// The sizes the entries declare bound what they can yield (data past them
// fails the read), so an archive can be judged before a byte is written.
void CheckDeclaredSizes(TArchive& archive, int64_t maxTotal, int64_t maxRatio, int64_t ratioFloor) {
  int64_t total = 0, packed = 0;
  for (int64_t i = 0; i < archive.Count(); ++i) {
    const zip_stat_t st = archive.Stat(i);
    const int64_t size = archive.DeclaredSize(i);
    total = size > INT64_MAX - total ? INT64_MAX : total + size;
    if (st.valid & ZIP_STAT_COMP_SIZE) packed += static_cast<int64_t>(std::min<zip_uint64_t>(st.comp_size, INT32_MAX));
  }
  if (maxTotal > 0 && total > maxTotal)
    RaiseTavikException("Archive refused: its entries declare %d bytes, more than the limit of %d bytes", total,
                        maxTotal);
  if (maxRatio > 0 && total > ratioFloor && total / std::max<int64_t>(packed, 1) > maxRatio)
    RaiseTavikException("Archive refused: its entries declare %d bytes from %d packed bytes, more than %d times as many",
                        total, packed, maxRatio);
}

std::vector<int64_t> AllEntries(const TArchive& archive) {
  std::vector<int64_t> all(archive.Count());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int64_t>(i);
  return all;
}

// The entry's own name below the folder.
std::string AsNamed(const std::string& name) { return name; }

std::string DestinationRoot(const std::string& dest) {
  return TTavikPath::PathIncludeTrailingSep(TTavikPath::PathNormalize(CheckedPath(dest)));
}

// Runs work, false when it raised: a broken archive is a failed call, but a
// missing library is an error the caller sees.
template <class TWork>
bool Succeeds(TWork&& work) {
  ZipLibrary();
  try {
    work();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool WriteZip(const std::string& zipFile, const TStringArray& files, const TStringArray& names) {
  CheckedPath(zipFile);
  return Succeeds([&] {
    TArchive archive(zipFile, ZIP_CREATE | ZIP_TRUNCATE);
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string& name = i < names.size() ? names[i] : TTavikPath::PathExtractName(files[i]);
      archive.Add(name, ZipLibrary().zip_source_file(archive.Z, files[i].c_str(), 0, -1));
    }
    archive.Close();
  });
}

std::string Expand(std::string path) {
  path = StringTrim(path);
  if (!path.empty() && path[0] == '~') {
    const char* home = std::getenv("HOME");
    path = std::string(home ? home : "") + path.substr(1);
  }
  return TTavikPath::PathNormalize(path);
}

}  // namespace

bool ZipFiles(const std::string& ZipFile, const TStringArray& Files) { return ZipFiles(ZipFile, Files, {}); }

bool ZipFiles(const std::string& ZipFile, const TStringArray& Files, const TStringArray& Names) {
  if (Files.empty()) return false;
  return WriteZip(ZipFile, Files, Names);
}

bool ZipDirectory(const std::string& ZipFile, const std::string& Dir) {
  // The listing gives full paths below the folder in the form PathNormalize
  // gives it (absolute, "." and ".." resolved, a link left as it is named),
  // so the names are cut from that same form, whatever form Dir was given in.
  const std::string root = TTavikPath::PathIncludeTrailingSep(TTavikPath::PathNormalize(Dir));
  if (!TTavikDir::DirExists(root)) return false;
  const TStringArray files = TTavikDir::DirListFiles(root, true);
  TStringArray names;
  for (const std::string& f : files) names.push_back(f.substr(root.size()));
  return WriteZip(ZipFile, files, names);
}

TStringArray ZipReadEntries(const std::string& ZipFile) {
  TStringArray names;
  if (!Exists(ZipFile)) return names;
  Succeeds([&] {
    TArchive archive(ZipFile, ZIP_RDONLY);
    for (int64_t i = 0; i < archive.Count(); ++i) names.push_back(archive.Name(i));
  });
  return names;
}

bool ZipExtract(const std::string& ZipFile, const std::string& DestDir) {
  CheckedPath(DestDir);
  if (!Exists(ZipFile)) return false;
  // A skipped entry is not restored: the caller must not take the archive
  // for extracted.
  bool skippedAny = false;
  const bool extracted = Succeeds([&] {
    TArchive archive(ZipFile, ZIP_RDONLY);
    ExtractEntries(archive, AllEntries(archive), DestinationRoot(DestDir), AsNamed, nullptr,
                   [&](const std::string&) { skippedAny = true; });
  });
  return extracted && !skippedAny;
}

void ZipExtractAll(const std::string& ZipFile, const std::string& DestDir,
                   const std::function<void(int64_t Position, int64_t Total)>& OnProgress) {
  const std::string root = DestinationRoot(DestDir);
  TArchive archive(ZipFile, ZIP_RDONLY);
  ExtractEntries(archive, AllEntries(archive), root, AsNamed, [&](const std::string&, int64_t p, int64_t t) {
    if (OnProgress) OnProgress(p, t);
  });
}

int32_t ZipExtract(const std::string& ZipFile, const std::string& DestDir, const TStringArray& Entries) {
  const std::string root = DestinationRoot(DestDir);
  if (!Exists(ZipFile)) return 0;
  TArchive archive(ZipFile, ZIP_RDONLY);
  std::vector<int64_t> wanted;
  for (int64_t i = 0; i < archive.Count(); ++i)
    for (const std::string& e : Entries)
      if (archive.Name(i) == e) {
        wanted.push_back(i);
        break;
      }
  return ExtractEntries(archive, wanted, root, AsNamed, nullptr);
}

std::vector<TZipEntryInfo> ZipListEntries(const std::string& ZipFile) {
  if (!Exists(ZipFile)) RaiseTavikException("Zip \"%s\" not found", ZipFile);
  TArchive archive(ZipFile, ZIP_RDONLY);
  std::vector<TZipEntryInfo> entries;
  for (int64_t i = 0; i < archive.Count(); ++i)
    entries.push_back({archive.Name(i), archive.DeclaredSize(i), int64_t(archive.Stat(i).mtime)});
  return entries;
}

TByteArray ZipExtractEntry(const std::string& ZipFile, const std::string& EntryName, int64_t MaxSize) {
  if (!Exists(ZipFile)) RaiseTavikException("Zip \"%s\" not found", ZipFile);
  // It is there, so a failure to open is the archive's own fault: say why.
  std::optional<TArchive> opened;
  try {
    opened.emplace(ZipFile, ZIP_RDONLY);
  } catch (const std::exception& e) {
    RaiseTavikException("Zip \"%s\" cannot be read: %s", ZipFile, e.what());
  }
  TArchive& archive = *opened;
  const int64_t i = ZipLibrary().zip_name_locate(archive.Z, EntryName.c_str(), ZIP_FL_ENC_RAW);
  if (i < 0) RaiseTavikException("Entry \"%s\" not found", EntryName);
  const int64_t declared = archive.DeclaredSize(i);
  if (declared > MaxSize)
    RaiseTavikException("Entry \"%s\" too large to read into memory (%d bytes, at most %d)", EntryName, declared,
                        MaxSize);
  // Grown as the data comes rather than to the size the archive claims.
  TByteArray data;
  archive.Read(i, [&](const char* chunk, int64_t n) { data.insert(data.end(), chunk, chunk + n); });
  return data;
}

bool ZipAppend(const std::string& ZipFile, const std::string& EntryName, std::string_view Data) {
  // libzip renames its result over the file it opened but never flushes it
  // and replaces a link with a plain file: it works on a copy beside the
  // archive, which then replaces the archive as any other atomic write.
  TTavikAtomicReplace replace;
  std::string error;
  if (!replace.Begin(ZipFile, error)) RaiseTavikException(error);
  replace.CloseFd();
  if (replace.Replacing()) {
    std::error_code ec;
    std::filesystem::copy_file(replace.Target(), replace.TempName(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) RaiseTavikException(ec.message());
  }
  // A new archive starts from the empty temporary file, which libzip reads
  // as an archive only when told to ignore its content.
  TArchive archive(replace.TempName(), replace.Replacing() ? ZIP_CREATE : ZIP_CREATE | ZIP_TRUNCATE);
  const std::string name = EntryName.empty() ? std::to_string(archive.Count()) : EntryName;
  archive.Add(name, ZipLibrary().zip_source_buffer(archive.Z, Data.data(), Data.size(), 0));
  archive.Close();
  if (!replace.Commit(error)) RaiseTavikException(error);
  return true;
}

bool ZipHasEntryCRC(const std::string& ZipFile, uint32_t CRC) {
  if (!Exists(ZipFile)) return false;
  bool found = false;
  Succeeds([&] {
    TArchive archive(ZipFile, ZIP_RDONLY);
    for (int64_t i = 0; i < archive.Count() && !found; ++i) found = archive.Stat(i).crc == CRC;
  });
  return found;
}

bool TTavikZipExtractor::Ignored(const std::string& entry) const {
  std::string bare = entry;
  while (!bare.empty() && bare.back() == '/') bare.pop_back();
  const std::string name = TTavikPath::PathNormalize(entry);
  for (const std::string& item : IgnoreList) {
    if (item == bare || item == entry) return true;
    const std::string folder = TTavikPath::PathIncludeTrailingSep(TTavikPath::PathNormalize(item));
    if (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0) return true;
  }
  return false;
}

void TTavikZipExtractor::Extract() {
  CheckedPath(StringTrim(OutputPath));  // no folder named is not the working folder
  const std::string root = TTavikPath::PathIncludeTrailingSep(Expand(OutputPath));
  std::unique_ptr<TArchive> opened =
      InputFile.empty() ? std::make_unique<TArchive>(InputStream) : std::make_unique<TArchive>(InputFile, ZIP_RDONLY);
  TArchive& archive = *opened;
  const std::string top = archive.Count() > 1 ? archive.Name(0) : "";
  FlattenTopFolder = IsFolderEntry(top) && archive.Name(1).starts_with(top);
  CheckDeclaredSizes(archive, MaxTotalSize, MaxRatio, RatioFloor);
  const TPathOf pathOf = [&](const std::string& name) -> std::string {
    if (Ignored(name)) return "";
    const std::string target = FlattenTopFolder && name.starts_with(top) ? name.substr(top.size()) : name;
    if (Flat && IsFolderEntry(name)) return "";
    const std::string path = TTavikPath::PathNormalize(root + (Flat ? TTavikPath::PathExtractName(target) : target));
    return path.size() > root.size() ? path.substr(root.size()) : std::string();
  };
  ExtractEntries(
      archive, AllEntries(archive), root, pathOf,
      [&](const std::string& name, int64_t p, int64_t t) {
        if (OnProgress) OnProgress(this, name, p, t);
      },
      [&](const std::string& name) {
        if (OnSkipped) OnSkipped(this, name);
      });
  if (OnFinish) OnFinish(this);
}
