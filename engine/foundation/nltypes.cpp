#include "engine/foundation/nltypes.h"

#include "engine/foundation/nleval_library.h"

uint32_t MurmurHash2(const void* data, uint32_t len, uint32_t seed) {
  constexpr uint32_t m = 0x5BD1E995;
  constexpr int r = 24;
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t h = seed ^ len;
  for (; len >= 4; len -= 4, bytes += 4) {
    uint32_t k = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                 uint32_t{bytes[3]} << 24;
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
  }
  switch (len) {
    case 3: h ^= uint32_t{bytes[2]} << 16; [[fallthrough]];
    case 2: h ^= uint32_t{bytes[1]} << 8; [[fallthrough]];
    case 1:
      h ^= bytes[0];
      h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

std::string NoltLowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return result;
}

std::string NoltUpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  return result;
}

void NoltRaiseInvalidIndex(int32_t index) { NoltExceptionFmt("Invalid index \"%s\"", {index}); }
void NoltRaiseImpossible() { NoltException("It's impossible!"); }
void NoltRaiseOutOfStackRange() { NoltException("Out of stack range"); }

// --- TNoltStringList

TNoltStringList::TNoltStringList(std::string invalidValue, ENoltDuplicates duplicates,
                                 bool caseSensitive, bool sort)
    : Duplicates(duplicates),
      CaseSensitive(caseSensitive),
      FStrings(std::move(invalidValue), dpAccept, false),
      FHashes(0, dpAccept, sort) {}

void TNoltStringList::setSorted(bool value, bool doUpdate) {
  if (value == getSorted()) return;
  FHashes.setSorted(value, false);
  if (value && doUpdate && Count() > 0) {
    TStringArray items = ExportToArray();
    Clear();
    for (const std::string& s : items) Add(s);
  }
}

void TNoltStringList::setItem(int32_t index, const std::string& s) {
  if (index < 0 || index >= Count()) NoltRaiseInvalidIndex(index);
  Delete(index);
  Insert(s, index);
}

void TNoltStringList::Clear() {
  FStrings.Clear();
  FHashes.Clear();
}

int32_t TNoltStringList::Add(const std::string& s) {
  if (Duplicates != dpAccept && ExistsItem(s)) {
    if (Duplicates == dpError) NoltExceptionFmt("Duplicate declaration \"%s\"", {s});
    return -1;
  }
  std::string normal = Normal(s);
  int32_t at = FHashes.Add(MurmurHash2(normal));
  int32_t end = FStrings.Add(normal);
  FStrings.MoveItem(end, at);
  return at;
}

int32_t TNoltStringList::Insert(const std::string& s, int32_t index) {
  int32_t result = Add(s);
  if (result >= 0 && result != index && !getSorted() && index >= 0 && index < Count()) {
    MoveItem(result, index);
    return index;
  }
  return result;
}

std::string TNoltStringList::Delete(int32_t index) {
  std::string result = FStrings.Delete(index);
  FHashes.Delete(index);
  return result;
}

std::string TNoltStringList::DeleteItem(const std::string& s) {
  int32_t i = IndexOf(s);
  return i >= 0 ? Delete(i) : FStrings.InvalidValue();
}

void TNoltStringList::MoveItem(int32_t from, int32_t to) {
  FHashes.MoveItem(from, to);
  FStrings.MoveItem(from, to);
}

void TNoltStringList::SwapItem(int32_t from, int32_t to) {
  FHashes.SwapItem(from, to);
  FStrings.SwapItem(from, to);
}

int32_t TNoltStringList::IndexOf(const std::string& s, int32_t lo, int32_t hi) const {
  if (lo < 0 || hi < lo || hi >= Count()) return -1;
  std::string normal = Normal(s);
  uint32_t hash = MurmurHash2(normal);
  // Equal hashes of different texts are passed over.
  int32_t i = FHashes.IndexOf(hash, lo, hi);
  while (i >= 0 && FStrings.getItem(i) != normal) {
    if (i + 1 > hi) return -1;
    i = FHashes.IndexOf(hash, i + 1, hi);
  }
  return i;
}

TIntegerArray TNoltStringList::IndicesOf(const std::string& s) const {
  TIntegerArray result;
  for (int32_t i = IndexOf(s); i >= 0; i = IndexOf(s, i + 1, Count() - 1)) result.push_back(i);
  return result;
}

void TNoltStringList::ImportFromArray(const TStringArray& items) {
  Clear();
  for (const std::string& s : items) Add(s);
}

std::string TNoltStringList::Implode(const std::string& glue) const {
  std::string result;
  for (int32_t i = 0; i < Count(); ++i) {
    if (i > 0) result += glue;
    result += FStrings.getItem(i);
  }
  return result;
}

// --- TVarRecList

void TVarRecList::Clear() {
  for (TNoltVariant& v : FContainers) VariantClear(v);
  FContainers.clear();
  FTexts.clear();
  FVarRecs.clear();
}

void TVarRecList::Fill(const TNoltVariant* variants, size_t count) {
  Clear();
  FContainers.resize(count);
  FVarRecs.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    TNoltVariant& v = FContainers[i];
    VariantCopy(v, variants[i]);
    auto text = [&](std::string t) -> TNoltFormatArg { return std::string_view(FTexts.emplace_back(std::move(t))); };
    switch (v.VType & ~(VarArray | VarByRef)) {
      case VarSmallInt: case VarInteger: case VarDecimal: case VarShortInt: case VarByte:
      case VarWord: case VarLongWord:
        FVarRecs.push_back(static_cast<int32_t>(VariantToInt64(v)));
        break;
      case VarSingle: case VarDouble: FVarRecs.push_back(VariantToExtended(v)); break;
      case VarCurrency: FVarRecs.push_back(static_cast<long double>(v.VCurrency) / 10000.0L); break;
      case VarInt64: FVarRecs.push_back(VariantToInt64(v)); break;
      case VarUInt64: FVarRecs.push_back(VariantToUInt64(v)); break;
      case VarBoolean: FVarRecs.push_back(text(v.VBoolean ? "True" : "False")); break;
      // Strings of every kind travel whole (a cut to 255 characters would
      // lose text silently), and every other kind as the Variant's text.
      default: FVarRecs.push_back(text(VariantToUTF8(v))); break;
    }
  }
}

std::string TVarRecList::Format(std::string_view fmt) const { return NoltFormat(fmt, *this); }

// --- Perfect-hash seeds and array reversal

const uint32_t NoltPerfectHashSeeds[26] = {
    53,       97,       193,       389,       769,       1543,      3079,
    6151,     12289,    24593,     49157,     98317,     196613,    393241,
    786433,   1572869,  3145739,   6291469,   12582917,  25165843,  50331653,
    100663319, 201326611, 402653189, 805306457, 1610612741};

void ReverseArray(void* arr, int64_t elementSize, int64_t highIndex) {
  if (arr == nullptr || highIndex < 1 || elementSize < 1) return;
  auto* bytes = static_cast<uint8_t*>(arr);
  auto swapAll = [&](auto word) {
    using W = decltype(word);
    for (int64_t lo = 0, hi = highIndex; lo < hi; ++lo, --hi) {
      W a, b;
      std::memcpy(&a, bytes + lo * sizeof(W), sizeof(W));
      std::memcpy(&b, bytes + hi * sizeof(W), sizeof(W));
      std::memcpy(bytes + lo * sizeof(W), &b, sizeof(W));
      std::memcpy(bytes + hi * sizeof(W), &a, sizeof(W));
    }
  };
  if (elementSize == 4) return swapAll(uint32_t{});
  if (elementSize == 8) return swapAll(uint64_t{});
  std::vector<uint8_t> temp(static_cast<size_t>(elementSize));
  for (int64_t lo = 0, hi = highIndex; lo < hi; ++lo, --hi) {
    uint8_t* a = bytes + lo * elementSize;
    uint8_t* b = bytes + hi * elementSize;
    std::memcpy(temp.data(), a, temp.size());
    std::memcpy(a, b, temp.size());
    std::memcpy(b, temp.data(), temp.size());
  }
}

// --- TNoltDeclaration

TNoltDeclaration::TNoltDeclaration(const std::string& name, PDocPos docPos, TNoltDeclarationList* list)
    : FDocPos(docPos != nullptr ? *docPos : EmptyDocPos) {
  if (!name.empty()) setName(name);
  setList(list);
}

TNoltDeclaration::~TNoltDeclaration() { setList(nullptr); }

void TNoltDeclaration::setList(TNoltDeclarationList* list) {
  if (list == FList) return;
  if (FList != nullptr) FList->Delete(this, false);
  FList = list;
  if (list != nullptr) list->addDeclaration(this);
}

void TNoltDeclaration::setName(const std::string& name) {
  if (name == FName) return;
  uint32_t oldHash = FNameHash;
  FName = name;
  FNameLower = NoltLowerCase(name);
  FNameHash = MurmurHash2(FNameLower);
  if (FList != nullptr) FList->NameChanged(this, oldHash, FNameHash);
}

void TNoltDeclaration::addHint(ENoltDeclarationHint hint, const std::string& message) {
  Hints.Set |= 1u << hint;
  if (!message.empty()) Hints.Message = message;
}

void TNoltDeclaration::CheckHints(const THintProc& hintProc, const TDocPos& docPos) const {
  if (Hints.Has(dhDeprecated)) {
    if (Hints.Message.empty()) hintProc("\"%s\" is deprecated", {FName}, docPos);
    else hintProc("\"%s\" is deprecated: \"%s\"", {FName, Hints.Message}, docPos);
  }
  if (Hints.Has(dhExperimental)) hintProc("\"%s\" is experimental", {FName}, docPos);
  if (Hints.Has(dhUnimplemented)) hintProc("\"%s\" is unimplemented", {FName}, docPos);
}

// --- TNoltDeclCollection

void TNoltDeclCollection::NameChanged(TNoltDeclaration*, uint32_t, uint32_t) {}

TNoltDeclaration* TNoltDeclCollection::getItem(int32_t index) const {
  return index >= 0 && index < getCount() ? FItems[index] : nullptr;
}

bool TNoltDeclCollection::Delete(TNoltDeclaration* decl) {
  auto it = std::find(FItems.begin(), FItems.end(), decl);
  if (it == FItems.end()) return false;
  FItems.erase(it);
  return true;
}

// One pass: taking the declarations out one by one searched the whole list
// for each of them (a compiler with thousands of declarations spent most of
// its destruction there).
TNoltDeclArray TNoltDeclCollection::Extract(TNoltDeclClassTest isA) {
  TNoltDeclArray taken;
  std::erase_if(FItems, [&](TNoltDeclaration* decl) {
    if (!isA(decl)) return false;
    taken.push_back(decl);
    return true;
  });
  return taken;
}

TNoltDeclaration* TNoltDeclCollection::Find(const TNoltDeclArray& items, const std::string& lower,
                                            uint32_t hash, TNoltDeclClassTest isA) {
  for (TNoltDeclaration* decl : items)
    if (decl->NameHash() == hash && decl->NameLower() == lower && (isA == nullptr || isA(decl)))
      return decl;
  return nullptr;
}

TNoltDeclaration* TNoltDeclCollection::Get(const std::string& name, TNoltDeclClassTest isA) const {
  if (name.empty() || FItems.empty()) return nullptr;
  std::string lower = NoltLowerCase(name);
  return Find(FItems, lower, MurmurHash2(lower), isA);
}

TNoltDeclArray TNoltDeclCollection::GetByClass(TNoltDeclClassTest isA) const {
  TNoltDeclArray result;
  for (TNoltDeclaration* decl : FItems)
    if (isA(decl)) result.push_back(decl);
  return result;
}

int32_t TNoltDeclCollection::IndexOf(const TNoltDeclaration* decl) const {
  auto it = std::find(FItems.begin(), FItems.end(), decl);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

// --- TNoltDeclCollectionDict

TNoltDeclCollectionDict::TNoltDeclCollectionDict(int32_t bucketCount) : FBuckets(bucketCount) {}

void TNoltDeclCollectionDict::NameChanged(TNoltDeclaration* decl, uint32_t oldHash, uint32_t newHash) {
  TNoltDeclArray& from = BucketOf(oldHash);
  TNoltDeclArray& to = BucketOf(newHash);
  if (&from == &to) return;
  if (RemoveFrom(from, decl)) to.push_back(decl);
}

TNoltDeclaration* TNoltDeclCollectionDict::getItem(int32_t) const {
  NoltExceptionFmt("Invalid operation (%s) on dictionary", {"getItem"});
}

int32_t TNoltDeclCollectionDict::IndexOf(const TNoltDeclaration*) const {
  NoltExceptionFmt("Invalid operation (%s) on dictionary", {"IndexOf"});
}

void TNoltDeclCollectionDict::Clear() {
  for (TNoltDeclArray& bucket : FBuckets) bucket.clear();
  FCount = 0;
}

void TNoltDeclCollectionDict::Add(TNoltDeclaration* decl) {
  BucketOf(decl->NameHash()).push_back(decl);
  ++FCount;
}

bool TNoltDeclCollectionDict::RemoveFrom(TNoltDeclArray& bucket, const TNoltDeclaration* decl) {
  auto it = std::find(bucket.begin(), bucket.end(), decl);
  if (it == bucket.end()) return false;
  *it = bucket.back();
  bucket.pop_back();
  return true;
}

bool TNoltDeclCollectionDict::Delete(TNoltDeclaration* decl) {
  if (decl == nullptr || !RemoveFrom(BucketOf(decl->NameHash()), decl)) return false;
  --FCount;
  return true;
}

TNoltDeclaration* TNoltDeclCollectionDict::Get(const std::string& name, TNoltDeclClassTest isA) const {
  if (name.empty()) return nullptr;
  std::string lower = NoltLowerCase(name);
  uint32_t hash = MurmurHash2(lower);
  return Find(BucketOf(hash), lower, hash, isA);
}

TNoltDeclArray TNoltDeclCollectionDict::GetByClass(TNoltDeclClassTest isA) const {
  TNoltDeclArray result;
  for (const TNoltDeclArray& bucket : FBuckets)
    for (TNoltDeclaration* decl : bucket)
      if (isA(decl)) result.push_back(decl);
  return result;
}

TNoltDeclArray TNoltDeclCollectionDict::Extract(TNoltDeclClassTest isA) {
  TNoltDeclArray taken;
  for (TNoltDeclArray& bucket : FBuckets)
    std::erase_if(bucket, [&](TNoltDeclaration* decl) {
      if (!isA(decl)) return false;
      taken.push_back(decl);
      return true;
    });
  FCount -= static_cast<int32_t>(taken.size());
  return taken;
}

bool TNoltDeclCollectionDict::ExistsItem(const TNoltDeclaration* decl) const {
  if (decl == nullptr) return false;
  const TNoltDeclArray& bucket = BucketOf(decl->NameHash());
  return std::find(bucket.begin(), bucket.end(), decl) != bucket.end();
}

TNoltDeclArray TNoltDeclCollectionDict::ExportToArray() const {
  TNoltDeclArray result;
  result.reserve(FCount);
  for (const TNoltDeclArray& bucket : FBuckets) result.insert(result.end(), bucket.begin(), bucket.end());
  return result;
}

// --- TNoltDeclarationList

TNoltDeclarationList::TNoltDeclarationList(TNoltDeclCollection* collection, bool manageDeclarations)
    : FreeDecls(manageDeclarations),
      FCollection(collection != nullptr ? collection : new TNoltDeclCollection()) {}

TNoltDeclarationList::~TNoltDeclarationList() { Clear(); }

void TNoltDeclarationList::NameChanged(TNoltDeclaration* decl, uint32_t oldHash, uint32_t newHash) {
  FCollection->NameChanged(decl, oldHash, newHash);
}

int32_t TNoltDeclarationList::getTotalCount() const {
  return getCount() + (LookupHook != nullptr ? LookupHook->Waiting(*this) : 0) +
         (Parent != nullptr ? Parent->getTotalCount() : 0);
}

void TNoltDeclarationList::Clear() {
  if (FreeDecls) ClearSubDeclarations();
  TNoltDeclArray decls = FCollection->ExportToArray();
  FCollection->Clear();
  // Survivors are detached too: a declaration must not point at a list that
  // no longer holds it (and may be freed before it).
  for (TNoltDeclaration* decl : decls) {
    decl->FList = nullptr;
    if (FreeDecls) delete decl;
  }
}

void TNoltDeclarationList::ClearSubDeclarations() {
  TNoltDeclArray managing = GetByClass(&NoltIsA<TNoltManagingDeclaration>, cpNone);
  for (auto it = managing.rbegin(); it != managing.rend(); ++it)
    static_cast<TNoltManagingDeclaration*>(*it)->ClearSubDeclarations();
}

void TNoltDeclarationList::addDeclaration(TNoltDeclaration* decl) {
  if (decl == nullptr || HasSubDeclaration(decl, cpNone)) return;
  FCollection->Add(decl);
  if (decl->FList != nullptr) decl->setList(this);
  else decl->FList = this;
  if (LookupHook != nullptr) LookupHook->Added(*this, decl);
}

bool TNoltDeclarationList::HasSubDeclaration(const std::string& name, ENoltCheckParent checkParent) const {
  return Get(name, checkParent) != nullptr;
}

bool TNoltDeclarationList::HasSubDeclaration(const TNoltDeclaration* decl,
                                             ENoltCheckParent checkParent) const {
  if (FCollection->ExistsItem(decl)) return true;
  if (Parent == nullptr || checkParent == cpNone) return false;
  return Parent->HasSubDeclaration(decl, checkParent == cpAll ? cpAll : cpNone);
}

void TNoltDeclarationList::Delete(TNoltDeclaration* decl, bool doFree) {
  if (decl == nullptr || !FCollection->Delete(decl)) return;
  if (decl->FList == this) decl->FList = nullptr;
  if (doFree) delete decl;
}

void TNoltDeclarationList::Delete(TNoltDeclClassTest isA, bool doFree) {
  TNoltDeclArray decls = FCollection->Extract(isA);
  for (TNoltDeclaration* decl : decls)
    if (decl->FList == this) decl->FList = nullptr;
  if (doFree)
    for (auto it = decls.rbegin(); it != decls.rend(); ++it) delete *it;
}

TNoltDeclaration* TNoltDeclarationList::Get(const std::string& name, ENoltCheckParent checkParent,
                                            TNoltDeclClassTest isA) const {
  if (name.empty()) return nullptr;
  BeforeLookup(name);
  if (TNoltDeclaration* decl = FCollection->Get(name, isA)) return decl;
  if (Parent == nullptr || checkParent == cpNone) return nullptr;
  return Parent->Get(name, checkParent == cpAll ? cpAll : cpNone, isA);
}

TNoltDeclArray TNoltDeclarationList::GetByClass(TNoltDeclClassTest isA, ENoltCheckParent checkParent) const {
  BeforeLookup("");
  TNoltDeclArray result = FCollection->GetByClass(isA);
  if (!result.empty() || Parent == nullptr || checkParent == cpNone) return result;
  return Parent->GetByClass(isA, checkParent == cpAll ? cpAll : cpNone);
}

// --- TNoltManagingDeclaration

TNoltManagingDeclaration::TNoltManagingDeclaration(const std::string& name, PDocPos docPos,
                                                   TNoltDeclarationList* list)
    : TNoltDeclaration(name, docPos, list), FManagedDecls(new TNoltDeclarationList(nullptr, true)) {}

TNoltManagingDeclaration::~TNoltManagingDeclaration() {
  if (FFreeManagedDecls) delete FManagedDecls;
}

void TNoltManagingDeclaration::setManagedDecls(TNoltDeclarationList* list, bool doManage) {
  if (list == FManagedDecls) {
    FFreeManagedDecls = doManage;
    return;
  }
  if (FFreeManagedDecls) delete FManagedDecls;
  FManagedDecls = list;
  FFreeManagedDecls = doManage;
}

void TNoltManagingDeclaration::inheritManagedDecls(const TNoltManagingDeclaration* from, bool replace) {
  if (replace) setManagedDecls(from->ManagedDecls(), false);
  else FManagedDecls->Parent = from->ManagedDecls();
}
