/*
 * Files declarations under uppercased names, so lookup ignores ASCII letter case. Items holds one
 * entry per distinct name with its declarations in the order added, and FSlots is an
 * open-addressing hash index into Items. Add and Extend keep the two in step, and lookups go
 * through Find.
 */
#include "ide/editor/codeinsight/symboltable.h"

#include "ide/editor/codeinsight/codeparser.h"

namespace codeinsight {

uint32_t SymbolHash(const std::string& key) {
  uint32_t h = 2166136261u;
  for (char c : key) {
    if (c == '\0') break;
    // The cast keeps bytes above 127 from being sign-extended into the upper bits.
    h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  }
  return h;
}

std::string SymbolKey(const std::string& name) {
  std::string key = name;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return key;
}

void TSymbolTable::Clear() {
  Items.clear();
  FSlots.clear();
  TotalCount = 0;
}

// Expects a key made by SymbolKey. The mask needs a power-of-two slot count, and the probe ends
// because Add and Extend keep at least half the slots free.
int32_t TSymbolTable::Find(const std::string& key, uint32_t hash) const {
  if (FSlots.empty()) return -1;
  const size_t mask = FSlots.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const int32_t item = FSlots[slot];
    if (item < 0) return -1;
    if (Items[item].Hash == hash && Items[item].Name == key) return item;
  }
}

void TSymbolTable::Rehash(size_t slots) {
  FSlots.assign(slots, -1);
  for (int32_t i = 0; i < Count(); ++i) Index(i);
}

void TSymbolTable::Index(int32_t item) {
  const size_t mask = FSlots.size() - 1;
  size_t slot = Items[item].Hash & mask;
  while (FSlots[slot] >= 0) slot = (slot + 1) & mask;
  FSlots[slot] = item;
}

int32_t TSymbolTable::IndexOf(const std::string& name) const {
  if (name.empty()) return -1;
  const std::string key = SymbolKey(name);
  return Find(key, SymbolHash(key));
}

TDeclarationArray TSymbolTable::Get(const std::string& name) const {
  const int32_t index = IndexOf(name);
  return index < 0 ? TDeclarationArray() : Items[index].Decls;
}

void TSymbolTable::Add(const std::string& name, TDeclaration* decl) {
  ++TotalCount;
  std::string key = SymbolKey(name);
  const uint32_t hash = SymbolHash(key);
  // An empty name is filed too, where no lookup finds it.
  if (const int32_t index = Find(key, hash); index >= 0) {
    Items[index].Decls.push_back(decl);
    ++Items[index].Count;
    return;
  }
  Items.push_back({std::move(key), hash, 1, {decl}});
  // Item 33 finds 64 < 66 and doubles the slots to 128. Rehash also indexes the new item, already
  // in Items, so Index runs only without growth.
  if (FSlots.size() < Items.size() * 2)
    Rehash(FSlots.empty() ? 64 : FSlots.size() * 2);
  else
    Index(Count() - 1);
}

void TSymbolTable::AddArray(const TDeclarationArray& decls) {
  for (TDeclaration* d : decls) {
    const std::string name = d->Name();
    if (!name.empty()) Add(name, d);
  }
}

void TSymbolTable::AddParser(const TCodeParser& parser) {
  for (TDeclaration* d : parser.Items().ToArray()) {
    if (const auto* method = dynamic_cast<const TDeclaration_MethodOfType*>(d)) {
      // Filed under its type's name, so looking up a type also finds its methods.
      Add(method->ObjectName, d);
      continue;
    }
    Add(d->Name(), d);
    // Elements are filed as names of their own, so they are found without their type.
    if (IsExactly<TDeclaration_TypeEnum>(d))
      AddArray(static_cast<TDeclaration_TypeEnum*>(d)->Elements());
    else if (IsExactly<TDeclaration_TypeSet>(d))
      AddArray(static_cast<TDeclaration_TypeSet*>(d)->EnumElements());
  }
}

void TSymbolTable::Extend(const TSymbolTable& other) {
  for (const TItem& item : other.Items) {
    TotalCount += item.Count;
    // Names in other are already keys, so their stored hashes are reused.
    if (const int32_t index = Find(item.Name, item.Hash); index >= 0) {
      Items[index].Decls.insert(Items[index].Decls.end(), item.Decls.begin(), item.Decls.end());
      Items[index].Count += item.Count;
      continue;
    }
    Items.push_back(item);
    if (FSlots.size() < Items.size() * 2)
      Rehash(FSlots.empty() ? 64 : FSlots.size() * 2);
    else
      Index(Count() - 1);
  }
}

}  // namespace codeinsight
