// Zip archives over libzip: writing from files or a folder tree, listing,
// extracting to folders or memory, appending and CRC lookup, and the
// extractor behind download-and-extract.
//
// Every extraction to disk skips, with an output line, an entry whose name is
// absolute, holds a ".." step or that is a symbolic link: an archive never
// writes outside the folder it is extracted into.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base.h"

// Swallowing errors: False (or the entries read so far) on any failure.
bool ZipFiles(const std::string& ZipFile, const TStringArray& Files);
// Entry i is named Names[i]; files beyond Names keep their bare names.
bool ZipFiles(const std::string& ZipFile, const TStringArray& Files, const TStringArray& Names);
bool ZipDirectory(const std::string& ZipFile, const std::string& Dir);
TStringArray ZipReadEntries(const std::string& ZipFile);
bool ZipExtract(const std::string& ZipFile, const std::string& DestDir);
bool ZipHasEntryCRC(const std::string& ZipFile, uint32_t CRC);

// Raising: the count of the named entries found and extracted (0 for a
// missing zip).
int32_t ZipExtract(const std::string& ZipFile, const std::string& DestDir, const TStringArray& Entries);
// Raises "Zip "%s" not found" and "Entry "%s" not found".
TByteArray ZipExtractEntry(const std::string& ZipFile, const std::string& EntryName);
struct TZipEntry {
  std::string Name, Data;
  int64_t ModTime;  // Unix seconds
};
// Every entry in archive order; raises as ZipExtractEntry.
std::vector<TZipEntry> ZipReadAll(const std::string& ZipFile);
// Adds or replaces EntryName (empty: the count of entries) in ZipFile,
// creating it when missing; the archive is written aside and renamed over.
bool ZipAppend(const std::string& ZipFile, const std::string& EntryName, std::string_view Data);

// Extracts a zip held in memory. A zip whose first entry is a folder that
// holds the second entry loses that top folder; Flat writes every file
// straight into OutputPath; IgnoreList names entries or folders to skip.
class TTavikZipExtractor {
public:
  using TProgressEvent =
      std::function<void(TTavikZipExtractor* Sender, const std::string& FileName, int64_t Position, int64_t Size)>;
  using TFinishEvent = std::function<void(TTavikZipExtractor* Sender)>;

  // Errors of the archive and of file creation reach the caller; files
  // already written stay.
  void Extract();

  std::string_view InputStream;  // not owned
  std::string OutputPath;
  bool Flat = false;
  TProgressEvent OnProgress;
  TFinishEvent OnFinish;
  TStringArray IgnoreList;
  bool FlattenTopFolder = false;

private:
  bool Ignored(const std::string& entry) const;
};

// Extracts every entry of ZipFile under DestDir, reporting the bytes done
// and the total after each entry; raises on any failure.
void ZipExtractAll(const std::string& ZipFile, const std::string& DestDir,
                   const std::function<void(int64_t Position, int64_t Total)>& OnProgress);
