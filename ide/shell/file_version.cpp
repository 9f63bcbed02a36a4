#include "ide/shell/file_version.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>

#include "core/digest.h"
#include "core/fs.h"

namespace {

// A digest the content can be compared by without keeping it; empty when
// the digest cannot be made (no crypto library), which makes any content
// count as other, and so asks rather than overwrites.
std::string DigestOf(std::string_view Bytes) {
  try {
    return HashString(EHashAlgo::SHA256, Bytes);
  } catch (const std::exception&) {
    return {};
  }
}

std::string DigestOfFile(const std::string& FileName) {
  try {
    return HashFile(EHashAlgo::SHA256, FileName);
  } catch (const std::exception&) {
    return {};
  }
}

// File systems stamp their times from a coarse clock: a change in the same
// tick as the stamp (a tool writing right after the tab's save) can leave
// every field as it was. Such a stamp proves nothing until its tick has
// passed.
bool StampedThisTick(const TFileStamp& Stamp) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return Stamp.ChangedSec > now.tv_sec || (Stamp.ChangedSec == now.tv_sec && Stamp.ChangedNsec >= now.tv_nsec);
}

}  // namespace

TFileStamp TFileStamp::Of(const std::string& FileName) {
  TFileStamp stamp;
  // Separators as the program's file routines take them.
  const std::string name = TTavikPath::PathSetSeperators(FileName);
  struct stat st {};
  if (lstat(name.c_str(), &st) != 0) return stamp;
  stamp.Present = true;
  stamp.Link = S_ISLNK(st.st_mode);
  const std::unique_ptr<char, decltype(&std::free)> leads(realpath(name.c_str(), nullptr), &std::free);
  if (leads != nullptr) stamp.Leads = leads.get();
  if (stamp.Link && stat(name.c_str(), &st) != 0) return stamp;
  stamp.Regular = S_ISREG(st.st_mode);
  stamp.Device = st.st_dev;
  stamp.Inode = st.st_ino;
  stamp.Size = st.st_size;
  stamp.ModifiedSec = st.st_mtim.tv_sec;
  stamp.ModifiedNsec = st.st_mtim.tv_nsec;
  stamp.ChangedSec = st.st_ctim.tv_sec;
  stamp.ChangedNsec = st.st_ctim.tv_nsec;
  return stamp;
}

void TFileVersion::Remember(const TFileStamp& Stamp, std::string_view Bytes) {
  FStamp = Stamp;
  FRecent = StampedThisTick(Stamp);
  FSize = int64_t(Bytes.size());
  FDigest = Bytes.empty() ? std::string() : DigestOf(Bytes);
}

void TFileVersion::RememberDisk(const std::string& FileName) {
  FStamp = TFileStamp::Of(FileName);
  FRecent = StampedThisTick(FStamp);
  FSize = FStamp.Regular ? FStamp.Size : -1;
  FDigest = FSize > 0 ? DigestOfFile(FileName) : std::string();
}

TFileVersion::EChange TFileVersion::Compare(const std::string& FileName) {
  const TFileStamp now = TFileStamp::Of(FileName);
  // A file that went has nothing to lose; a save makes it again.
  if (!now.Present || (now == FStamp && !FRecent)) return EChange::NONE;
  // A save would write into whatever file the name leads to now.
  if (now.Link != FStamp.Link || now.Leads != FStamp.Leads) return EChange::OTHER_FILE;
  // A pipe or a device is never read (it could block); loading and saving
  // refuse it with their own message.
  if (!now.Regular) return EChange::NONE;
  if (now.Size != FSize) return EChange::CONTENT;
  if (FSize > 0) {
    const std::string digest = DigestOfFile(FileName);
    if (digest.empty() || digest != FDigest) return EChange::CONTENT;
  }
  FStamp = now;
  FRecent = StampedThisTick(now);
  return EChange::NONE;
}
