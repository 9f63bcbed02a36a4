#include "core/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_set>

namespace {

const char* const kTypNames[] = {"UNKNOWN", "INT", "FLOAT", "STR", "BOOL", "NULL", "ARR", "OBJ"};
const char* const kKindNames[] = {"jtNumber", "jtString", "jtBoolean", "jtNull", "jtArray", "jtObject"};
// Objects up to this size find names by a scan; larger ones keep an index.
constexpr size_t kScanLimit = 16;

const char* KindName(TJSONItem::EKind k) { return kKindNames[static_cast<int>(k)]; }

[[noreturn]] void IndexError(int32_t index) { RaiseTavikException("List index (%d) out of bounds", index); }
[[noreturn]] void Duplicate(const std::string& key) { RaiseTavikException("Duplicate object member: \"%s\"", key); }

std::u16string ToUTF16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    const int extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    bool ok = extra >= 0 && i + extra < s.size() + (extra == 0);
    for (int k = 1; ok && k <= extra; ++k) {
      const auto d = static_cast<uint8_t>(s[i + k]);
      ok = (d & 0xC0) == 0x80;
      cp = cp << 6 | (d & 0x3F);
    }
    if (!ok || cp > 0x10FFFF) {  // a stray byte stands for itself
      cp = c;
      i += 1;
    } else {
      i += extra + 1;
    }
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string ToUTF8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

void WriteQuoted(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    const auto c = static_cast<uint8_t>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

bool ParseInt(std::string_view s, int64_t& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

}  // namespace

void JSONTooDeep() { RaiseTavikException("Nested too deeply (more than %d levels)", JSON_MAX_NESTING); }

const char* JSONItemTypeName(EJSONItemType t) { return kTypNames[static_cast<int>(t)]; }

std::string JSONFloatToStr(double v) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string s(buffer, end);
  if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

TJsonItemTracked::~TJsonItemTracked() {
  // Freed by the leak report while its item lives on: the item forgets it.
  if (FValue) FValue->FTracker = nullptr;
}

void TJsonItemTracked::PrintLeakLine() {
  OutputLine(EOutputLineFlag::YELLOW, "  " + (FValue ? FValue->Description() : std::string("EJSONItemType.UNKNOWN")));
}

namespace {

struct TLiveItems {
  std::mutex Lock;
  std::unordered_set<const void*> Items;
};

// Never destroyed: items may still be freed while the process shuts down.
TLiveItems& LiveItems() {
  static auto* live = new TLiveItems;
  return *live;
}

}  // namespace

TJSONItem::TJSONItem(EKind kind) : FKind(kind), FTracker(new TJsonItemTracked(this)) {
  TLiveItems& live = LiveItems();
  std::lock_guard guard(live.Lock);
  live.Items.insert(this);
}

bool TJSONItem::IsLive(const void* item) {
  TLiveItems& live = LiveItems();
  std::lock_guard guard(live.Lock);
  return live.Items.contains(item);
}

TJSONItem::~TJSONItem() {
  {
    TLiveItems& live = LiveItems();
    std::lock_guard guard(live.Lock);
    live.Items.erase(this);
  }
  // Children go last to first and the tracker after them, so trackers leave
  // the tracked list in the reverse order of their creation. Without
  // recursion, so no depth of tree can overflow the native stack: the walk
  // goes down to the last leaf and frees it, and each item freed has no
  // children left.
  for (TJSONItem* at = this;;) {
    if (!at->FChildren.empty()) {
      at = at->FChildren.back().get();
      continue;
    }
    if (at == this) break;
    at = at->FParent;
    at->FChildren.pop_back();
  }
  if (FTracker) {
    FTracker->FValue = nullptr;
    delete FTracker;
  }
}

std::unique_ptr<TJSONItem> TJSONItem::NewArray() { return std::unique_ptr<TJSONItem>(new TJSONItem(EKind::ARRAY)); }
std::unique_ptr<TJSONItem> TJSONItem::NewObject() { return std::unique_ptr<TJSONItem>(new TJSONItem(EKind::OBJECT)); }
std::unique_ptr<TJSONItem> TJSONItem::NewNull() { return std::unique_ptr<TJSONItem>(new TJSONItem(EKind::NUL)); }

std::unique_ptr<TJSONItem> TJSONItem::NewInt(int64_t v) {
  std::unique_ptr<TJSONItem> item(new TJSONItem(EKind::NUMBER));
  item->FInt = v;
  item->FNumber = v >= INT32_MIN && v <= INT32_MAX ? ENumber::INT32 : ENumber::INT64;
  return item;
}

std::unique_ptr<TJSONItem> TJSONItem::NewQWord(uint64_t v) {
  if (v <= static_cast<uint64_t>(INT64_MAX)) return NewInt(static_cast<int64_t>(v));
  std::unique_ptr<TJSONItem> item(new TJSONItem(EKind::NUMBER));
  item->FInt = static_cast<int64_t>(v);
  item->FNumber = ENumber::QWORD;
  return item;
}

std::unique_ptr<TJSONItem> TJSONItem::NewFloat(double v) {
  std::unique_ptr<TJSONItem> item(new TJSONItem(EKind::NUMBER));
  item->FFloat = v;
  item->FNumber = ENumber::FLOAT;
  return item;
}

std::unique_ptr<TJSONItem> TJSONItem::NewString(std::string v) {
  std::unique_ptr<TJSONItem> item(new TJSONItem(EKind::STRING));
  item->FString = std::move(v);
  return item;
}

std::unique_ptr<TJSONItem> TJSONItem::NewBool(bool v) {
  std::unique_ptr<TJSONItem> item(new TJSONItem(EKind::BOOLEAN));
  item->FBool = v;
  return item;
}

EJSONItemType TJSONItem::Typ() const {
  switch (FKind) {
    case EKind::NUMBER: return FNumber == ENumber::FLOAT ? EJSONItemType::FLOAT : EJSONItemType::INT;
    case EKind::STRING: return EJSONItemType::STR;
    case EKind::BOOLEAN: return EJSONItemType::BOOL;
    case EKind::NUL: return EJSONItemType::NULL_;
    case EKind::ARRAY: return EJSONItemType::ARR;
    case EKind::OBJECT: return EJSONItemType::OBJ;
  }
  return EJSONItemType::UNKNOWN;
}

void TJSONItem::CheckTyp(EJSONItemType want) const {
  if (Typ() != want)
    RaiseTavikException("Expected EJSONItemType.%s. This item is a EJSONItemType.%s", JSONItemTypeName(want),
                        JSONItemTypeName(Typ()));
}

void TJSONItem::CheckObject() const {
  if (FKind != EKind::OBJECT) RaiseTavikException("Expected a JSON object. This item is a %s", KindName(FKind));
}

void TJSONItem::CheckContainer() const {
  if (FKind != EKind::OBJECT && FKind != EKind::ARRAY)
    RaiseTavikException("Expected a JSON object/array. This item is a %s", KindName(FKind));
}

int64_t TJSONItem::AsInt() const {
  CheckTyp(EJSONItemType::INT);
  if (FNumber == ENumber::QWORD) RaiseTavikException("Value out of Int64 range");
  return FInt;
}

double TJSONItem::AsFloat() const {
  CheckTyp(EJSONItemType::FLOAT);
  return FFloat;
}

std::string TJSONItem::AsString() const {
  CheckTyp(EJSONItemType::STR);
  return FString;
}

std::u16string TJSONItem::AsUnicodeString() const { return ToUTF16(AsString()); }

bool TJSONItem::AsBool() const {
  CheckTyp(EJSONItemType::BOOL);
  return FBool;
}

// A value written through a setter of another type is converted to the
// item's own kind; nulls and containers take no scalar.
void TJSONItem::CheckScalar() const {
  if (FKind == EKind::NUL || FKind == EKind::ARRAY || FKind == EKind::OBJECT) {
    static const char* const names[] = {"", "", "", "Null", "array", "object"};
    RaiseTavikException("Cannot convert data from %s value", names[static_cast<int>(FKind)]);
  }
}

void TJSONItem::SetAsInt(int64_t v) {
  CheckScalar();
  switch (FKind) {
    case EKind::NUMBER:
      if (FNumber == ENumber::FLOAT) {
        FFloat = static_cast<double>(v);
      } else {
        FInt = v;
        FNumber = v >= INT32_MIN && v <= INT32_MAX ? ENumber::INT32 : ENumber::INT64;
      }
      break;
    case EKind::STRING: FString = std::to_string(v); break;
    case EKind::BOOLEAN: FBool = v != 0; break;
    default: break;
  }
}

void TJSONItem::SetAsFloat(double v) {
  CheckScalar();
  switch (FKind) {
    case EKind::NUMBER:
      if (FNumber == ENumber::FLOAT) {
        FFloat = v;
      } else {
        if (!(std::fabs(v) < 9.2e18)) RaiseTavikException("Cannot convert %s to an integer", JSONFloatToStr(v));
        FInt = std::llround(v);
        FNumber = FInt >= INT32_MIN && FInt <= INT32_MAX ? ENumber::INT32 : ENumber::INT64;
      }
      break;
    case EKind::STRING: FString = JSONFloatToStr(v); break;
    case EKind::BOOLEAN: FBool = v != 0; break;
    default: break;
  }
}

void TJSONItem::SetAsString(std::string v) {
  CheckScalar();
  switch (FKind) {
    case EKind::NUMBER: {
      if (FNumber == ENumber::FLOAT) {
        double d;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
        if (ec != std::errc() || end != v.data() + v.size() || v.empty())
          RaiseTavikException("\"%s\" is not a valid floating point value", v);
        FFloat = d;
      } else {
        int64_t i;
        if (!ParseInt(v, i)) RaiseTavikException("\"%s\" is not a valid integer value", v);
        SetAsInt(i);
      }
      break;
    }
    case EKind::STRING: FString = std::move(v); break;
    case EKind::BOOLEAN:
      if (v == "True" || v == "true" || v == "1") FBool = true;
      else if (v == "False" || v == "false" || v == "0") FBool = false;
      else RaiseTavikException("\"%s\" is not a valid boolean value", v);
      break;
    default: break;
  }
}

void TJSONItem::SetAsUnicodeString(std::u16string_view v) { SetAsString(ToUTF8(v)); }

void TJSONItem::SetAsBool(bool v) {
  CheckScalar();
  switch (FKind) {
    case EKind::NUMBER:
      if (FNumber == ENumber::FLOAT) FFloat = v; else SetAsInt(v);
      break;
    case EKind::STRING: FString = BooleanToString(v); break;
    case EKind::BOOLEAN: FBool = v; break;
    default: break;
  }
}

int32_t TJSONItem::Count() const { return static_cast<int32_t>(FChildren.size()); }

TJSONItem* TJSONItem::Item(int32_t Index) const {
  if (FKind != EKind::ARRAY && FKind != EKind::OBJECT) return nullptr;
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FChildren[Index].get();
}

int32_t TJSONItem::IndexOfKey(std::string_view key) const {
  if (FKeys.size() <= kScanLimit) {
    for (size_t i = 0; i < FKeys.size(); ++i)
      if (FKeys[i] == key) return static_cast<int32_t>(i);
    return -1;
  }
  if (!FKeyIndex) {
    FKeyIndex = std::make_unique<std::unordered_map<std::string, int32_t>>();
    for (size_t i = 0; i < FKeys.size(); ++i) FKeyIndex->emplace(FKeys[i], static_cast<int32_t>(i));
  }
  const auto it = FKeyIndex->find(std::string(key));
  return it == FKeyIndex->end() ? -1 : it->second;
}

TJSONItem* TJSONItem::Item(std::string_view Key) const {
  CheckObject();
  const int32_t i = IndexOfKey(Key);
  return i < 0 ? nullptr : FChildren[i].get();
}

const std::string& TJSONItem::Key(int32_t Index) const {
  CheckObject();
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FKeys[Index];
}

void TJSONItem::SetKey(int32_t Index, const std::string& NewKey) {
  CheckObject();
  if (Index < 0 || Index >= Count()) RaiseTavikException("Index %d is out of range", Index);
  const int32_t other = IndexOfKey(NewKey);
  if (other >= 0 && other != Index) Duplicate(NewKey);
  FKeys[Index] = NewKey;
  FKeyIndex.reset();
}

int32_t TJSONItem::ContainerLevel() const {
  int32_t level = 0;
  for (const TJSONItem* p = this; p; p = p->FParent) ++level;
  return level;
}

// Level by level, so a tree of any depth is measured without recursion.
int32_t TJSONItem::ContainerHeight() const {
  int32_t height = 0;
  std::vector<const TJSONItem*> level{this}, next;
  while (!level.empty()) {
    next.clear();
    for (const TJSONItem* item : level) {
      if (item->FKind != EKind::ARRAY && item->FKind != EKind::OBJECT) continue;
      for (const auto& child : item->FChildren) next.push_back(child.get());
    }
    if (std::any_of(level.begin(), level.end(),
                    [](const TJSONItem* i) { return i->FKind == EKind::ARRAY || i->FKind == EKind::OBJECT; }))
      ++height;
    level.swap(next);
  }
  return height;
}

TJSONItem* TJSONItem::Adopt(const std::string& key, std::unique_ptr<TJSONItem> item) {
  if (FKind == EKind::OBJECT) {
    if (IndexOfKey(key) >= 0) Duplicate(key);
    FKeys.push_back(key);
    if (FKeyIndex) FKeyIndex->emplace(key, static_cast<int32_t>(FKeys.size() - 1));
  }
  item->FParent = this;
  FChildren.push_back(std::move(item));
  return FChildren.back().get();
}

TJSONItem* TJSONItem::Add(const std::string& Key, TJSONItem* Item) {
  CheckContainer();
  if (!Item) RaiseTavikException("Value is nil");
  if (Item->FParent) RaiseTavikException("Value already belongs to a JSON container");
  for (const TJSONItem* p = this; p; p = p->FParent)
    if (p == Item) RaiseTavikException("Value cannot hold itself");
  if (FKind == EKind::OBJECT && IndexOfKey(Key) >= 0) Duplicate(Key);
  if (ContainerLevel() + Item->ContainerHeight() > JSON_MAX_NESTING) JSONTooDeep();
  return Adopt(Key, std::unique_ptr<TJSONItem>(Item));
}

TJSONItem* TJSONItem::AddInt(const std::string& Key, int64_t Value) {
  CheckContainer();
  return Adopt(Key, NewInt(Value));
}

TJSONItem* TJSONItem::AddString(const std::string& Key, std::string Value) {
  CheckContainer();
  return Adopt(Key, NewString(std::move(Value)));
}

TJSONItem* TJSONItem::AddUnicodeString(const std::string& Key, std::u16string_view Value) {
  return AddString(Key, ToUTF8(Value));
}

TJSONItem* TJSONItem::AddBool(const std::string& Key, bool Value) {
  CheckContainer();
  return Adopt(Key, NewBool(Value));
}

TJSONItem* TJSONItem::AddFloat(const std::string& Key, double Value) {
  CheckContainer();
  return Adopt(Key, NewFloat(Value));
}

TJSONItem* TJSONItem::AddArray(const std::string& Key, TJSONItem* Value) {
  CheckContainer();
  if (!Value || Value->FKind != EKind::ARRAY) RaiseTavikException("Value is not a JSON array");
  return Add(Key, Value);
}

TJSONItem* TJSONItem::AddObject(const std::string& Key, TJSONItem* Value) {
  CheckContainer();
  if (!Value || Value->FKind != EKind::OBJECT) RaiseTavikException("Value is not a JSON object");
  return Add(Key, Value);
}

bool TJSONItem::Has(std::string_view Key) const {
  CheckObject();
  return IndexOfKey(Key) >= 0;
}

bool TJSONItem::Has(std::string_view Key, EJSONItemType Typ) const {
  CheckObject();
  const int32_t i = IndexOfKey(Key);
  return i >= 0 && FChildren[i]->Typ() == Typ;
}

namespace {
template <class V, class Read>
bool GetMember(const TJSONItem& self, std::string_view key, EJSONItemType typ, V& value, Read read) {
  value = V{};
  if (!self.Has(key, typ)) return false;
  value = read(*self.Item(key));
  return true;
}
}  // namespace

bool TJSONItem::GetInt(std::string_view Key, int64_t& Value) const {
  return GetMember(*this, Key, EJSONItemType::INT, Value, [](const TJSONItem& i) { return i.AsInt(); });
}
bool TJSONItem::GetFloat(std::string_view Key, double& Value) const {
  return GetMember(*this, Key, EJSONItemType::FLOAT, Value, [](const TJSONItem& i) { return i.AsFloat(); });
}
bool TJSONItem::GetString(std::string_view Key, std::string& Value) const {
  return GetMember(*this, Key, EJSONItemType::STR, Value, [](const TJSONItem& i) { return i.AsString(); });
}
bool TJSONItem::GetUnicodeString(std::string_view Key, std::u16string& Value) const {
  return GetMember(*this, Key, EJSONItemType::STR, Value, [](const TJSONItem& i) { return i.AsUnicodeString(); });
}
bool TJSONItem::GetBool(std::string_view Key, bool& Value) const {
  return GetMember(*this, Key, EJSONItemType::BOOL, Value, [](const TJSONItem& i) { return i.AsBool(); });
}
bool TJSONItem::GetArray(std::string_view Key, TJSONItem*& Value) const {
  return GetMember(*this, Key, EJSONItemType::ARR, Value, [](const TJSONItem& i) { return const_cast<TJSONItem*>(&i); });
}
bool TJSONItem::GetObject(std::string_view Key, TJSONItem*& Value) const {
  return GetMember(*this, Key, EJSONItemType::OBJ, Value, [](const TJSONItem& i) { return const_cast<TJSONItem*>(&i); });
}

TJSONItem* TJSONItem::FindPath(std::string_view Path) {
  TJSONItem* at = this;
  size_t i = 0;
  while (at && i < Path.size()) {
    if (Path[i] == '[') {
      const size_t close = Path.find(']', i);
      int64_t index;
      if (at->FKind != EKind::ARRAY || close == std::string_view::npos || !ParseInt(Path.substr(i + 1, close - i - 1), index) ||
          index < 0 || index >= at->Count())
        return nullptr;
      at = at->FChildren[index].get();
      i = close + 1;
      continue;
    }
    if (Path[i] == '.') ++i;
    if (at->FKind != EKind::OBJECT) return nullptr;
    const size_t end = std::min(Path.find('.', i), Path.find('[', i));
    const std::string_view name = Path.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    const int32_t k = at->IndexOfKey(name);
    at = k < 0 ? nullptr : at->FChildren[k].get();
    i = end == std::string_view::npos ? Path.size() : end;
  }
  return at;
}

std::unique_ptr<TJSONItem> TJSONItem::CopyValue() const {
  std::unique_ptr<TJSONItem> copy(new TJSONItem(FKind));
  copy->FNumber = FNumber;
  copy->FBool = FBool;
  copy->FInt = FInt;
  copy->FFloat = FFloat;
  copy->FString = FString;
  copy->FKeys = FKeys;
  return copy;
}

// Items are copied in the order the tree is read (each before its
// children), with a list of the containers under way instead of recursion.
std::unique_ptr<TJSONItem> TJSONItem::Clone() const {
  struct TFrame {
    const TJSONItem* From;
    TJSONItem* To;
    size_t Next;
  };
  std::unique_ptr<TJSONItem> root = CopyValue();
  std::vector<TFrame> open{{this, root.get(), 0}};
  while (!open.empty()) {
    TFrame& f = open.back();
    if (f.Next == f.From->FChildren.size()) {
      open.pop_back();
      continue;
    }
    const TJSONItem* from = f.From->FChildren[f.Next++].get();
    TJSONItem* to = f.To;
    to->FChildren.push_back(from->CopyValue());
    to->FChildren.back()->FParent = to;
    open.push_back({from, to->FChildren.back().get(), 0});
  }
  return root;
}

int32_t TJSONItem::IndexOfChild(const TJSONItem* item) const {
  for (size_t i = 0; i < FChildren.size(); ++i)
    if (FChildren[i].get() == item) return static_cast<int32_t>(i);
  RaiseTavikException("Item is not held by this JSON item");
}

std::unique_ptr<TJSONItem> TJSONItem::Extract(TJSONItem* Item) {
  CheckContainer();
  const int32_t i = IndexOfChild(Item);
  std::unique_ptr<TJSONItem> item = std::move(FChildren[i]);
  FChildren.erase(FChildren.begin() + i);
  if (FKind == EKind::OBJECT) FKeys.erase(FKeys.begin() + i);
  FKeyIndex.reset();
  item->FParent = nullptr;
  return item;
}

void TJSONItem::Delete(TJSONItem* Item) { Extract(Item).reset(); }

void TJSONItem::Clear() {
  CheckContainer();
  while (!FChildren.empty()) FChildren.pop_back();
  FKeys.clear();
  FKeyIndex.reset();
}

bool TJSONItem::WriteScalar(std::string& out) const {
  switch (FKind) {
    case EKind::NUMBER:
      switch (FNumber) {
        case ENumber::FLOAT: out += std::isfinite(FFloat) ? JSONFloatToStr(FFloat) : "null"; break;
        case ENumber::QWORD: out += std::to_string(static_cast<uint64_t>(FInt)); break;
        default: out += std::to_string(FInt);
      }
      return true;
    case EKind::STRING: WriteQuoted(out, FString); return true;
    case EKind::BOOLEAN: out += FBool ? "true" : "false"; return true;
    case EKind::NUL: out += "null"; return true;
    default: return false;
  }
}

// Containers under way are kept in a list rather than on the native stack.
void TJSONItem::Write(std::string& out, EJSONFormatOptions options, int32_t indent) const {
  struct TFrame {
    const TJSONItem* Item;
    size_t Next;
    int32_t Level;
    bool Single;
  };
  const bool compact = options & JSONOption(EJSONFormatOption::NO_WHITESPACE);
  const bool tabs = options & JSONOption(EJSONFormatOption::USE_TABS);
  auto newLine = [&](int32_t depth) {
    out += '\n';
    out.append(static_cast<size_t>(indent) * depth, tabs ? '\t' : ' ');
  };
  std::vector<TFrame> open;
  // A single-line container keeps everything inside it on its line; level -1
  // passes that down.
  auto begin = [&](const TJSONItem* item, int32_t level) {
    if (item->WriteScalar(out)) return;
    const bool object = item->FKind == EKind::OBJECT;
    out += object ? '{' : '[';
    if (item->FChildren.empty()) {
      out += object ? '}' : ']';
      return;
    }
    const bool single =
        compact || level < 0 ||
        (options & JSONOption(object ? EJSONFormatOption::SINGLE_LINE_OBJ : EJSONFormatOption::SINGLE_LINE_ARR));
    open.push_back({item, 0, level, single});
  };
  begin(this, 0);
  while (!open.empty()) {
    TFrame& f = open.back();
    const TJSONItem* item = f.Item;
    const bool object = item->FKind == EKind::OBJECT;
    if (f.Next == item->FChildren.size()) {
      if (!f.Single) newLine(f.Level);
      out += object ? '}' : ']';
      open.pop_back();
      continue;
    }
    const size_t i = f.Next++;
    if (i > 0) out += compact ? "," : f.Single ? ", " : ",";
    if (!f.Single) newLine(f.Level + 1);
    if (object) {
      if (options & JSONOption(EJSONFormatOption::NO_QUOTE_MEMBERS)) out += item->FKeys[i];
      else WriteQuoted(out, item->FKeys[i]);
      out += compact ? ":" : ": ";
    }
    begin(item->FChildren[i].get(), f.Single ? -1 : f.Level + 1);  // f may move from here on
  }
}

std::string TJSONItem::Format(EJSONFormatOptions Options, int32_t Indent) const {
  std::string out;
  Write(out, Options, std::max(Indent, 0));
  return out;
}

std::string TJSONItem::AsJSON() const { return Format(JSONOption(EJSONFormatOption::NO_WHITESPACE)); }

std::string TJSONItem::Description() const { return std::string("EJSONItemType.") + JSONItemTypeName(Typ()) + " " + AsJSON(); }
