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

// The path resolved, links followed; empty when it leads to no file.
std::string Resolved(const std::string& Path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(Path.c_str(), nullptr), &std::free);
  return resolved != nullptr ? std::string(resolved.get()) : std::string();
}

// A path as the name's own folder, resolved, and its last part: where the
// name itself lies, whether or not it is a link.
std::string OwnPath(const std::string& Name) {
  const std::string folder = Resolved(TTavikPath::PathExtractDir(TTavikPath::PathNormalize(Name)));
  return folder.empty() ? TTavikPath::PathNormalize(Name)
                        : TTavikPath::PathJoin({folder, TTavikPath::PathExtractName(Name)});
}

void StampTimes(TFileStamp& Stamp, const struct stat& St) {
  Stamp.Regular = S_ISREG(St.st_mode);
  Stamp.Device = St.st_dev;
  Stamp.Inode = St.st_ino;
  Stamp.Size = St.st_size;
  Stamp.ModifiedSec = St.st_mtim.tv_sec;
  Stamp.ModifiedNsec = St.st_mtim.tv_nsec;
  Stamp.ChangedSec = St.st_ctim.tv_sec;
  Stamp.ChangedNsec = St.st_ctim.tv_nsec;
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
  stamp.Leads = Resolved(name);
  if (stamp.Link && stamp.Leads.empty()) stamp.Leads = OwnPath(TTavikPath::PathFinalTarget(name));
  if (stamp.Link && stat(name.c_str(), &st) != 0) return stamp;
  StampTimes(stamp, st);
  return stamp;
}

TFileStamp TFileStamp::Written(const std::string& FileName, const std::string& Target, const struct stat& Status) {
  TFileStamp stamp;
  stamp.Present = true;
  // The write lands in the name itself unless the name is a link.
  stamp.Link = Target != TTavikPath::PathSetSeperators(FileName);
  stamp.Leads = OwnPath(Target);
  StampTimes(stamp, Status);
  return stamp;
}

bool TFileStamp::LeadsElsewhere(const std::string& FileName) const {
  return !Leads.empty() && Leads != TTavikPath::PathNormalize(FileName);
}

void TFileVersion::Remember(const TFileStamp& Stamp, std::string_view Bytes) {
  FStamp = Stamp;
  FRecent = StampedThisTick(Stamp);
  FSize = int64_t(Bytes.size());
  FDigest = Bytes.empty() ? std::string() : DigestOf(Bytes);
}

void TFileVersion::RememberWritten(const TFileStamp& Stamp, std::string_view Bytes) {
  Remember(Stamp, Bytes);
  FRecent = true;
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
