// A fresh folder under /tmp for one test, removed with everything in it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

struct TTempDir {
  std::filesystem::path Path;
  // Prefix names the folder after its test: /tmp/PREFIX_XXXXXX.
  explicit TTempDir(const std::string& Prefix) {
    std::string name = "/tmp/" + Prefix + "_XXXXXX";
    Path = ::mkdtemp(name.data());
  }
  ~TTempDir() { std::filesystem::remove_all(Path); }
};
