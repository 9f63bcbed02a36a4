#include "core/zip.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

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
  // Reads the entry to its end through write(chunk, n); libzip checks its CRC.
  template <class F>
  void Read(int64_t i, F&& write) {
    const TZipLibrary& zip = ZipLibrary();
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip.zip_fopen_index(Z, i, 0), zip.zip_fclose);
    if (!file) Raise();
    char buffer[64 * 1024];
    for (;;) {
      const zip_int64_t n = ZipLibrary().zip_fread(file.get(), buffer, sizeof buffer);
      if (n < 0) RaiseTavikException(ZipLibrary().zip_file_strerror(file.get()));
      if (n == 0) break;
      write(buffer, n);
    }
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

using TPathOf = std::function<std::string(const std::string& name)>;
using TEntryProgress = std::function<void(const std::string& name, int64_t position, int64_t total)>;

// Extracts the given entries to the paths pathOf gives them (empty: nothing
// written) and returns how many were extracted.
int32_t ExtractEntries(TArchive& archive, const std::vector<int64_t>& indexes, const TPathOf& pathOf,
                       const TEntryProgress& progress) {
  int64_t total = 0, position = 0;
  for (int64_t i : indexes) total += archive.Stat(i).size;
  int32_t count = 0;
  for (int64_t i : indexes) {
    const std::string name = archive.Name(i);
    const int64_t size = archive.Stat(i).size;
    if (UnsafeName(name) || archive.IsSymlink(i)) {
      OutputLine("Zip entry \"%s\" skipped: an absolute name, a \"..\" step or a symbolic link", name);
      continue;
    }
    ++count;
    const std::string path = pathOf(name);
    if (!path.empty()) {
      if (IsFolderEntry(name)) {
        TTavikDir::DirCreate(path);
      } else {
        TTavikDir::DirCreate(TTavikPath::PathExtractDir(path));
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
        if (!file) RaiseTavikException("Unable to create file \"%s\"", path);
        archive.Read(i, [&](const char* chunk, int64_t n) {
          if (std::fwrite(chunk, 1, n, file.get()) != static_cast<size_t>(n))
            RaiseTavikException("Unable to write file \"%s\"", path);
        });
        if (std::fclose(file.release()) != 0) RaiseTavikException("Unable to write file \"%s\"", path);
      }
    }
    position += size;
    if (progress) progress(name, position, total);
  }
  return count;
}

std::vector<int64_t> AllEntries(const TArchive& archive) {
  std::vector<int64_t> all(archive.Count());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int64_t>(i);
  return all;
}

TPathOf UnderFolder(const std::string& dest) {
  const std::string root = TTavikPath::PathIncludeTrailingSep(dest);
  return [root](const std::string& name) { return root + name; };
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
  const std::string root = TTavikPath::PathIncludeTrailingSep(Dir);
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
  if (!Exists(ZipFile)) return false;
  return Succeeds([&] { ZipExtractAll(ZipFile, DestDir, nullptr); });
}

void ZipExtractAll(const std::string& ZipFile, const std::string& DestDir,
                   const std::function<void(int64_t Position, int64_t Total)>& OnProgress) {
  TArchive archive(ZipFile, ZIP_RDONLY);
  ExtractEntries(archive, AllEntries(archive), UnderFolder(DestDir), [&](const std::string&, int64_t p, int64_t t) {
    if (OnProgress) OnProgress(p, t);
  });
}

int32_t ZipExtract(const std::string& ZipFile, const std::string& DestDir, const TStringArray& Entries) {
  if (!Exists(ZipFile)) return 0;
  TArchive archive(ZipFile, ZIP_RDONLY);
  std::vector<int64_t> wanted;
  for (int64_t i = 0; i < archive.Count(); ++i)
    for (const std::string& e : Entries)
      if (archive.Name(i) == e) {
        wanted.push_back(i);
        break;
      }
  return ExtractEntries(archive, wanted, UnderFolder(DestDir), nullptr);
}

std::vector<TZipEntry> ZipReadAll(const std::string& ZipFile) {
  if (!Exists(ZipFile)) RaiseTavikException("Zip \"%s\" not found", ZipFile);
  TArchive archive(ZipFile, ZIP_RDONLY);
  std::vector<TZipEntry> entries;
  for (int64_t i = 0; i < archive.Count(); ++i) {
    TZipEntry entry{archive.Name(i), "", int64_t(archive.Stat(i).mtime)};
    archive.Read(i, [&](const char* chunk, int64_t n) { entry.Data.append(chunk, size_t(n)); });
    entries.push_back(std::move(entry));
  }
  return entries;
}

TByteArray ZipExtractEntry(const std::string& ZipFile, const std::string& EntryName) {
  if (!Exists(ZipFile)) RaiseTavikException("Zip \"%s\" not found", ZipFile);
  TArchive archive(ZipFile, ZIP_RDONLY);
  const int64_t i = ZipLibrary().zip_name_locate(archive.Z, EntryName.c_str(), ZIP_FL_ENC_RAW);
  if (i < 0) RaiseTavikException("Entry \"%s\" not found", EntryName);
  TByteArray data;
  archive.Read(i, [&](const char* chunk, int64_t n) { data.insert(data.end(), chunk, chunk + n); });
  return data;
}

bool ZipAppend(const std::string& ZipFile, const std::string& EntryName, std::string_view Data) {
  TArchive archive(ZipFile, ZIP_CREATE);
  const std::string name = EntryName.empty() ? std::to_string(archive.Count()) : EntryName;
  archive.Add(name, ZipLibrary().zip_source_buffer(archive.Z, Data.data(), Data.size(), 0));
  archive.Close();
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
  const std::string root = TTavikPath::PathIncludeTrailingSep(Expand(OutputPath));
  TArchive archive(InputStream);
  const std::string top = archive.Count() > 1 ? archive.Name(0) : "";
  FlattenTopFolder = IsFolderEntry(top) && archive.Name(1).starts_with(top);
  const TPathOf pathOf = [&](const std::string& name) -> std::string {
    if (Ignored(name)) return "";
    const std::string target = FlattenTopFolder && name.starts_with(top) ? name.substr(top.size()) : name;
    if (Flat && IsFolderEntry(name)) return "";
    return TTavikPath::PathNormalize(root + (Flat ? TTavikPath::PathExtractName(target) : target));
  };
  ExtractEntries(archive, AllEntries(archive), pathOf, [&](const std::string& name, int64_t p, int64_t t) {
    if (OnProgress) OnProgress(this, name, p, t);
  });
  if (OnFinish) OnFinish(this);
}
