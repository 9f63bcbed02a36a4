// Zip archives over libzip: writing from files or a folder tree, listing,
// extracting to folders or memory, appending and CRC lookup, and the
// extractor behind download-and-extract.
//
// Every extraction to disk skips, with an output line, an entry whose name is
// absolute, holds a ".." step or that is a symbolic link, and one whose way
// passes through a symbolic link already in the destination: an archive
// never writes outside the folder it is extracted into. An entry that fails
// (damaged data, data past its declared size, a file that cannot be
// written) leaves no partial file and is named with its reason on an output
// line; the other entries are still extracted. A destination that is empty
// or holds a NUL raises "Invalid path".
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
// Entries are named relative to Dir ("sub/b.txt"), whatever form Dir takes.
bool ZipDirectory(const std::string& ZipFile, const std::string& Dir);
TStringArray ZipReadEntries(const std::string& ZipFile);
// False also when an entry was skipped as unsafe: the rest is extracted.
bool ZipExtract(const std::string& ZipFile, const std::string& DestDir);
bool ZipHasEntryCRC(const std::string& ZipFile, uint32_t CRC);

// Raising: the count of the named entries found and extracted (0 for a
// missing zip); after the others, the first entry that failed raises.
int32_t ZipExtract(const std::string& ZipFile, const std::string& DestDir, const TStringArray& Entries);
// The most bytes of one entry read into memory unless the caller says
// otherwise: 1 GiB.
constexpr int64_t ZIP_ENTRY_MEMORY_LIMIT = int64_t{1} << 30;
// Raises "Zip "%s" not found" and "Entry "%s" not found", and for an entry
// declared larger than MaxSize "Entry "%s" too large to read into memory (%d
// bytes, at most %d)"; data past the declared size fails the read. Errors of
// the archive itself (cut, damaged) are libzip's.
TByteArray ZipExtractEntry(const std::string& ZipFile, const std::string& EntryName,
                           int64_t MaxSize = ZIP_ENTRY_MEMORY_LIMIT);
struct TZipEntryInfo {
  std::string Name;
  int64_t Size;     // declared, unpacked
  int64_t ModTime;  // Unix seconds
};
// Every entry in archive order as the archive's directory describes it:
// nothing is unpacked. Raises as ZipExtractEntry.
std::vector<TZipEntryInfo> ZipListEntries(const std::string& ZipFile);
// Adds or replaces EntryName (empty: the count of entries) in ZipFile,
// creating it when missing; the archive is written aside and replaces the
// old one as FileWriteAtomic does, so a failure or a kill leaves the old
// archive whole. Raises with the reason when it cannot be written.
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
  std::string InputFile;         // read instead of InputStream when set
  std::string OutputPath;
  bool Flat = false;
  TProgressEvent OnProgress;
  TFinishEvent OnFinish;
  TStringArray IgnoreList;
  bool FlattenTopFolder = false;
  // Each entry skipped as unsafe (after its output line).
  std::function<void(TTavikZipExtractor* Sender, const std::string& Name)> OnSkipped;
  // 0: none. Checked before anything is written: an archive whose entries
  // declare more than MaxTotalSize bytes in all, or (above RatioFloor bytes)
  // more than MaxRatio times the bytes they take packed, raises "Archive
  // refused: ..." naming the limit.
  int64_t MaxTotalSize = 0;
  int64_t MaxRatio = 0;
  static constexpr int64_t RatioFloor = int64_t{1} << 20;

private:
  bool Ignored(const std::string& entry) const;
};

// Extracts every entry of ZipFile under DestDir, reporting the bytes done
// and the total after each entry; raises on any failure (for an entry, once
// the others are done).
void ZipExtractAll(const std::string& ZipFile, const std::string& DestDir,
                   const std::function<void(int64_t Position, int64_t Total)>& OnProgress);
