// JSON values: a tree of items, each a number, string, boolean, null, array or
// object. Children are held by stable pointers, so a reference to a child
// stays valid across later additions; a container owns its children. Every
// item has a tracker in the tracked-object list, so items a script forgets to
// free appear in the leak report as "  EJSONItemType.OBJ {...}".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/baseclass.h"

// NULL_ carries the trailing "_" only because NULL is a C macro; its name in
// texts is "NULL".
enum class EJSONItemType : uint8_t { UNKNOWN, INT, FLOAT, STR, BOOL, NULL_, ARR, OBJ };
const char* JSONItemTypeName(EJSONItemType t);  // "INT", "NULL", ...

enum class EJSONFormatOption : uint8_t { SINGLE_LINE_ARR, SINGLE_LINE_OBJ, NO_QUOTE_MEMBERS, USE_TABS, NO_WHITESPACE };
// A set of options, one bit each: JSONOption(A) | JSONOption(B).
using EJSONFormatOptions = uint32_t;
constexpr EJSONFormatOptions JSONOption(EJSONFormatOption o) { return 1u << static_cast<int>(o); }

class TJSONItem;

// The deepest nesting of arrays and objects a tree may have, in parsed text
// and through Add: deeper ones raise "Nested too deeply (more than 1000
// levels)". Trees are freed, copied and written without recursion whatever
// their depth; the limit keeps what scripts then do with them sound.
constexpr int32_t JSON_MAX_NESTING = 1000;
[[noreturn]] void JSONTooDeep();

// Lists its item in the leak report; it does not own the item.
class TJsonItemTracked final : public TTavikBaseClass {
public:
  explicit TJsonItemTracked(TJSONItem* value) : FValue(value) {}
  ~TJsonItemTracked() override;
  void PrintLeakLine() override;

private:
  friend class TJSONItem;
  TJSONItem* FValue;
};

class TJSONItem {
public:
  // The value kinds of the tree ("jtNumber" ... in messages).
  enum class EKind : uint8_t { NUMBER, STRING, BOOLEAN, NUL, ARRAY, OBJECT };
  enum class ENumber : uint8_t { FLOAT, INT32, INT64, QWORD };

  static std::unique_ptr<TJSONItem> NewArray();
  static std::unique_ptr<TJSONItem> NewObject();
  static std::unique_ptr<TJSONItem> NewInt(int64_t v);
  static std::unique_ptr<TJSONItem> NewQWord(uint64_t v);
  static std::unique_ptr<TJSONItem> NewFloat(double v);
  static std::unique_ptr<TJSONItem> NewString(std::string v);
  static std::unique_ptr<TJSONItem> NewBool(bool v);
  static std::unique_ptr<TJSONItem> NewNull();

  ~TJSONItem();
  TJSONItem(const TJSONItem&) = delete;
  // Whether item is a JSON item that still lives. A script's handle can
  // outlive its item (a child freed with its parent); the script library asks
  // this before it reads through the handle.
  static bool IsLive(const void* item);
  TJSONItem& operator=(const TJSONItem&) = delete;

  EKind Kind() const { return FKind; }
  EJSONItemType Typ() const;
  TJSONItem* Parent() const { return FParent; }

  // Typed reads check the kind: "Expected EJSONItemType.INT. This item is a
  // EJSONItemType.STR". Writes convert the value to the item's own kind (5
  // into a string is "5"); nulls and containers raise "Cannot convert data
  // from Null value" and the like.
  // An integer above the Int64 range (typed INT, written as it was read)
  // raises "Value out of Int64 range".
  int64_t AsInt() const;
  double AsFloat() const;
  std::string AsString() const;
  std::u16string AsUnicodeString() const;
  bool AsBool() const;
  void SetAsInt(int64_t v);
  void SetAsFloat(double v);
  void SetAsString(std::string v);
  void SetAsUnicodeString(std::u16string_view v);
  void SetAsBool(bool v);

  // Members or elements; 0 for scalars.
  int32_t Count() const;
  // Null for scalars; a bad index raises "List index (%d) out of bounds".
  TJSONItem* Item(int32_t Index) const;
  // Objects only ("Expected a JSON object. This item is a jtArray"); null
  // when absent.
  TJSONItem* Item(std::string_view Key) const;
  const std::string& Key(int32_t Index) const;
  // Renames in place; raises "Index %d is out of range", and for a name
  // another member has "Duplicate object member: "%s"".
  void SetKey(int32_t Index, const std::string& NewKey);

  // Arrays ignore Key. On success the container owns Item; a second member
  // of one name raises "Duplicate object member: "%s"", and so does an item
  // that is already held by a container or would hold itself; one that
  // would make the tree deeper than JSON_MAX_NESTING raises as well.
  TJSONItem* Add(const std::string& Key, TJSONItem* Item);
  TJSONItem* AddInt(const std::string& Key, int64_t Value);
  TJSONItem* AddString(const std::string& Key, std::string Value);
  TJSONItem* AddUnicodeString(const std::string& Key, std::u16string_view Value);
  TJSONItem* AddBool(const std::string& Key, bool Value);
  TJSONItem* AddFloat(const std::string& Key, double Value);
  // "Value is not a JSON array" / "Value is not a JSON object".
  TJSONItem* AddArray(const std::string& Key, TJSONItem* Value);
  TJSONItem* AddObject(const std::string& Key, TJSONItem* Value);

  bool Has(std::string_view Key) const;
  bool Has(std::string_view Key, EJSONItemType Typ) const;
  bool GetInt(std::string_view Key, int64_t& Value) const;
  bool GetFloat(std::string_view Key, double& Value) const;
  bool GetString(std::string_view Key, std::string& Value) const;
  bool GetUnicodeString(std::string_view Key, std::u16string& Value) const;
  bool GetBool(std::string_view Key, bool& Value) const;
  bool GetArray(std::string_view Key, TJSONItem*& Value) const;
  bool GetObject(std::string_view Key, TJSONItem*& Value) const;

  // Member names joined by ".", array indexes as "[n]" ("a.b[2].c"); null
  // when nothing matches. An empty path is the item itself.
  TJSONItem* FindPath(std::string_view Path);
  std::unique_ptr<TJSONItem> Clone() const;
  // Raise "Item is not held by this JSON item" for a stranger.
  void Delete(TJSONItem* Item);
  std::unique_ptr<TJSONItem> Extract(TJSONItem* Item);
  void Clear();

  // One member or element per line with Indent spaces (tabs with USE_TABS)
  // per level, "a": 1; single-line containers use ", " and ": ";
  // NO_WHITESPACE is compact, as is AsJSON.
  std::string Format(EJSONFormatOptions Options = 0, int32_t Indent = 2) const;
  std::string AsJSON() const;
  // "EJSONItemType.OBJ " and the compact text.
  std::string Description() const;

private:
  explicit TJSONItem(EKind kind);
  void CheckObject() const;
  void CheckContainer() const;
  void CheckTyp(EJSONItemType want) const;
  int32_t IndexOfKey(std::string_view key) const;
  int32_t IndexOfChild(const TJSONItem* item) const;
  TJSONItem* Adopt(const std::string& key, std::unique_ptr<TJSONItem> item);
  void CheckScalar() const;
  std::unique_ptr<TJSONItem> CopyValue() const;  // all but the children
  bool WriteScalar(std::string& out) const;       // false for containers
  void Write(std::string& out, EJSONFormatOptions options, int32_t indent) const;
  // Containers from the root down to this one, and the most containers on a
  // path from this item down (0 for a scalar).
  int32_t ContainerLevel() const;
  int32_t ContainerHeight() const;
  friend class TJSONBuilder;
  friend class TJsonItemTracked;

  EKind FKind;
  ENumber FNumber = ENumber::INT32;
  bool FBool = false;
  int64_t FInt = 0;  // INT32, INT64; QWORD as its bits
  double FFloat = 0;
  std::string FString;
  std::vector<std::unique_ptr<TJSONItem>> FChildren;
  std::vector<std::string> FKeys;  // objects: one per child
  // Name lookup for larger objects, made on demand and dropped on removals.
  mutable std::unique_ptr<std::unordered_map<std::string, int32_t>> FKeyIndex;
  TJSONItem* FParent = nullptr;
  TJsonItemTracked* FTracker;
};

// Float text: shortest that reads back the same, whole values with ".0".
std::string JSONFloatToStr(double v);
