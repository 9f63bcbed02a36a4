/*
 * Checks the digests first against fixed known values, then uses the in-memory digest as the
 * reference for files. HashString, HashData and HashFile must agree on the same bytes, and they
 * report unusable input with an empty text instead of an error. The file tests write to a
 * temporary directory named after the process id, so that runs side by side do not disturb each
 * other.
 */
#include "core/digest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

TEST(Digest, KnownValues) {
  struct Case { EHashAlgo algo; const char* text; const char* want; };
  // The CRCs come out in upper-case hex and the other digests in lower case, and the comparison is
  // exact. The 80-character MD4 text is longer than one 64-byte block.
  const Case cases[] = {
      {EHashAlgo::CRC32, "abc", "352441C2"},
      {EHashAlgo::CRC32, "123456789", "CBF43926"},
      {EHashAlgo::CRC64, "123456789", "CAA717168609F281"},
      {EHashAlgo::MD4, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {EHashAlgo::MD4, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "e33b4ddc9c38f2199c3e7b164fcc0536"},
      {EHashAlgo::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {EHashAlgo::SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {EHashAlgo::SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {EHashAlgo::SHA512, "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
  };
  for (const Case& c : cases) EXPECT_EQ(HashString(c.algo, c.text), c.want) << c.text;
  // MD4 padding edge: 55 and 56 bytes straddle the length field.
  EXPECT_EQ(HashString(EHashAlgo::MD4, std::string(56, 'a')).size(), 32u);
  // 55 bytes, one padding byte and the 8-byte length fill 64 bytes exactly; with 56 the padding
  // needs a second block.
  EXPECT_NE(HashString(EHashAlgo::MD4, std::string(55, 'a')), HashString(EHashAlgo::MD4, std::string(56, 'a')));
}

TEST(Digest, EmptyInputsGiveEmptyText) {
  // No input gives no digest, not the digest of an empty message.
  EXPECT_EQ(HashString(EHashAlgo::MD5, ""), "");
  EXPECT_EQ(HashData(EHashAlgo::SHA1, "abc", 0), "");
  EXPECT_EQ(HashString(static_cast<EHashAlgo>(42), "abc"), "");
  const std::string dir = std::filesystem::temp_directory_path() / ("tavik_digest_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/empty").close();
  // The temporary stream closes at the end of the statement, so the bytes are on file before they
  // are hashed.
  std::ofstream(dir + "/abc") << "abc";
  EXPECT_EQ(HashFile(EHashAlgo::MD5, dir + "/empty"), "");
  // A missing file gives the same result as an empty one, so callers cannot tell them apart from
  // the return value.
  EXPECT_EQ(HashFile(EHashAlgo::MD5, dir + "/missing"), "");
  EXPECT_EQ(HashFile(EHashAlgo::CRC32, dir + "/abc"), "352441C2");
  std::filesystem::remove_all(dir);
}

TEST(Digest, FilesHashInBlocksAsTheirBytesDo) {
  // Sizes around the block the file is read in: every block boundary gives
  // the digest of the whole bytes.
  const std::string dir = std::filesystem::temp_directory_path() / ("tavik_digest_blocks_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const size_t block = size_t(1) << 20;
  std::string bytes(2 * block + 3, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919) >> 5);
  // One byte short of a block, exactly one, one byte over, and two blocks with a rest of three
  // bytes.
  for (const size_t size : {block - 1, block, block + 1, 2 * block + 3}) {
    const std::string file = dir + "/" + std::to_string(size);
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(size));
    for (const EHashAlgo algo : {EHashAlgo::CRC32, EHashAlgo::CRC64, EHashAlgo::MD4, EHashAlgo::MD5, EHashAlgo::SHA1,
                                 EHashAlgo::SHA256, EHashAlgo::SHA512})
      EXPECT_EQ(HashFile(algo, file), HashData(algo, bytes.data(), int64_t(size))) << size << " " << int(algo);
  }
  std::filesystem::remove_all(dir);
}
