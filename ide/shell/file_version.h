// What a script tab knows of its file as it last loaded or saved it, to
// tell whether another program has changed the file since. A time stamp
// alone misses too much: cp -p, tar x and rsync -t write new bytes under
// the old time, other tools set an older one, and a name turned into a
// link leads to another file altogether. So the tab keeps where the name
// led, that file's device, inode, size and times to the nanosecond, and a
// digest of the bytes it had; a file that looks different in any way has
// its content compared.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct stat;

// A file name as the file system shows it at one moment.
struct TFileStamp {
  // The name exists (as a link too, even one that leads nowhere).
  bool Present = false;
  bool Link = false;
  // The path the name resolves to, links followed; for a link that leads
  // nowhere, where its links end (a save would make that file).
  std::string Leads;
  // Of the file the name leads to.
  bool Regular = false;
  uint64_t Device = 0, Inode = 0;
  int64_t Size = -1;
  int64_t ModifiedSec = 0, ModifiedNsec = 0, ChangedSec = 0, ChangedNsec = 0;

  static TFileStamp Of(const std::string& FileName);
  // The file a write of FileName made, as the writer saw it before the name
  // was the world's again (TTavikAtomicReplace::Target and Written): a
  // change right after the write differs from this stamp.
  static TFileStamp Written(const std::string& FileName, const std::string& Target, const struct stat& Status);
  // Whether the name leads to a path other than itself (through a link of
  // its own or of a folder on its way): a save writes into that file.
  bool LeadsElsewhere(const std::string& FileName) const;
  bool operator==(const TFileStamp&) const = default;
};

class TFileVersion {
public:
  enum class EChange {
    NONE,        // the same bytes (or no file any more: nothing to lose)
    CONTENT,     // other bytes
    OTHER_FILE,  // the name now is, or is not, a link, or leads elsewhere
  };

  // The file as Stamp showed it held Bytes. A stamp taken before the bytes
  // were read makes a change during the read show as a difference.
  void Remember(const TFileStamp& Stamp, std::string_view Bytes);
  // The file as this program wrote Bytes into it (TFileStamp::Written). Its
  // content is compared at the next look: a change in the same clock tick
  // as the write may leave every field of the stamp as it was.
  void RememberWritten(const TFileStamp& Stamp, std::string_view Bytes);
  // The file as it is on disk now, its bytes read from it.
  void RememberDisk(const std::string& FileName);
  void Forget() { *this = TFileVersion(); }

  // How the file differs from what was remembered. A file that only looks
  // different but holds the same bytes is remembered as it looks now, so
  // the next look costs no read.
  EChange Compare(const std::string& FileName);

private:
  TFileStamp FStamp;
  // Taken in the tick the file was last changed in: a change later in that
  // tick may not show in the stamp, so the content is compared.
  bool FRecent = false;
  int64_t FSize = -1;
  // Empty when no digest could be made: the content then counts as other.
  std::string FDigest;
};
