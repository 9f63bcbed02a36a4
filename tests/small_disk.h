// A small disk (a 64 KiB tmpfs) mounted over a folder for as long as it
// lives, for tests of a full disk. Mounting needs the right to mount: where
// the system refuses, TAVIK_REQUIRE_SMALL_DISK skips the test and says why.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

class TSmallDisk {
public:
  explicit TSmallDisk(std::string Folder) : FFolder(std::move(Folder)) {
    if (mount("tmpfs", FFolder.c_str(), "tmpfs", 0, "size=64k") == 0) FMounted = true;
    else FRefusal = std::strerror(errno);
  }
  ~TSmallDisk() {
    if (FMounted) umount2(FFolder.c_str(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  bool Mounted() const { return FMounted; }
  const std::string& Refusal() const { return FRefusal; }
  // Fills what is left with the file "filler" in the folder, which then
  // holds what fit.
  void Fill() const { std::ofstream(FFolder + "/filler", std::ios::binary) << std::string(128 * 1024, 'f'); }

private:
  std::string FFolder;
  bool FMounted = false;
  std::string FRefusal;
};

#define TAVIK_REQUIRE_SMALL_DISK(Disk) \
  if (!(Disk).Mounted()) GTEST_SKIP() << "no small disk to fill: " << (Disk).Refusal()
