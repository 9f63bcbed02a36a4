// The name index code insight searches: names upper-cased, each with its
// declarations, entries and declarations in the order they were added. A
// hash index finds a name without walking the table (the engine's dump alone
// holds thousands of names, looked up for every name of a script).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/editor/codeinsight/declarations.h"

namespace codeinsight {

// 32-bit FNV-1a over the bytes up to the end or the first zero byte.
uint32_t SymbolHash(const std::string& key);
// ASCII letters upper-cased, other bytes kept.
std::string SymbolKey(const std::string& name);

struct TSymbolTable {
  struct TItem {
    std::string Name;
    uint32_t Hash = 0;
    int32_t Count = 0;
    TDeclarationArray Decls;
  };

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  void Clear();
  int32_t IndexOf(const std::string& name) const;
  TDeclarationArray Get(const std::string& name) const;
  void Add(const std::string& name, TDeclaration* decl);
  void AddArray(const TDeclarationArray& decls);
  void AddParser(const TCodeParser& parser);
  void Extend(const TSymbolTable& other);
  TSymbolTable Copy() const { return *this; }

  std::vector<TItem> Items;
  int32_t TotalCount = 0;

private:
  int32_t Find(const std::string& key, uint32_t hash) const;
  void Index(int32_t item);
  void Rehash(size_t slots);
  // Open addressing over item indexes (-1 free); at most half full.
  std::vector<int32_t> FSlots;
};

}  // namespace codeinsight
