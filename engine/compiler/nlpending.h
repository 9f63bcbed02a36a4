// Declarations made on first use: a host registers what it would declare
// (a routine, a type, a type's members) under the name a lookup asks for,
// and the declaration is made the first time a lookup needs that name. A
// compile that names a few dozen of thousands of library declarations pays
// for those few.
//
// Making an entry runs in the global scope with the base settings, whatever
// the compile is in the middle of, so the declaration comes out as it would
// have when registered. Entries of one name are made together, in
// registration order; an entry is marked made before it runs, so a lookup
// of its own name from inside finds what was there before it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/foundation/nltypes.h"

class TNoltCompiler;

class TNoltPendingDeclarations final : public TNoltLookupHook {
public:
  using TMake = std::function<void()>;

  explicit TNoltPendingDeclarations(TNoltCompiler& compiler);

  // Made before a global lookup of name answers.
  void Add(std::string_view name, TMake make);
  // One entry under several names (a plain enumeration and its elements).
  void Add(std::span<const std::string_view> names, TMake make);
  // A member named memberName of the type named typeName: made before the
  // type (or a type below it) answers a lookup of that member or a walk over
  // all of its members. An empty memberName: before any member lookup.
  void AddMember(std::string_view typeName, std::string_view memberName, TMake make);
  // A routine by its header ("function Name(...)" or "procedure
  // Type.Name(...)"): under its name, or as a member of its type.
  void AddRoutine(std::string_view header, TMake make);
  // Makes every entry not made yet, in registration order.
  void MakeAll();
  // From now on nothing is made and no list asks (the compiler is going).
  void Close();
  int32_t PendingCount() const { return FPendingCount; }
  // While a script compiles, what it declares is newer than every entry:
  // an entry made meanwhile does not see the script's globals that hide a
  // built-in of the same name.
  void SetScriptCompiling(bool compiling) {
    FScriptCompiling = compiling;
    if (!compiling) FScriptShadows.clear();
  }

  void BeforeLookup(TNoltDeclarationList& list, std::string_view name) override;
  void Added(TNoltDeclarationList& list, TNoltDeclaration* decl) override;
  int32_t Waiting(const TNoltDeclarationList& list) const override;

private:
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const;
  };
  struct TNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  // The entries of one name in registration order; those before Next are made.
  struct TQueue {
    std::vector<uint32_t> Entries;
    size_t Next = 0;
    // A type's queue: its member list asks already.
    bool Attached = false;
  };
  using TQueues = std::unordered_map<std::string, TQueue, TNameHash, TNameEqual>;

  struct TEntry {
    TMake Make;
    bool Made = false;
  };

  TNoltCompiler& FCompiler;
  std::vector<TEntry> FEntries;
  TQueues FByName;
  // Every member entry of a type, and those of one member ("Type.Member";
  // "Type." for entries made on any member lookup).
  TQueues FByType;
  TQueues FByMember;
  std::string FMemberKey;
  // The member lists that wait for entries, with the type names they wait on.
  std::unordered_map<TNoltDeclarationList*, std::vector<std::string>> FMemberLists;
  // The entries being made, each with the number of entries there were when
  // it started. For the lookups one does, the entries of its own names
  // registered after it (but not those it registers itself) do not exist
  // yet: an overload set fills in registration order.
  std::vector<std::pair<uint32_t, uint32_t>> FMaking;
  std::vector<TNoltDeclaration*> FScriptShadows;
  int32_t FPendingCount = 0;
  bool FClosed = false;
  bool FScriptCompiling = false;

  uint32_t Register(TMake make);
  static void Enqueue(TQueues& queues, std::string_view name, uint32_t entry);
  // Past the entries made already; false once none is left (and the queue
  // is gone).
  bool Waits(TQueues& queues, std::string_view name);
  const std::string& MemberKey(std::string_view typeName, std::string_view memberName);
  bool Hidden(const TQueue& queue, uint32_t entry) const;
  void Make(uint32_t entry);
  void Run(const TMake& make);
  // Makes the entries of name, in order, as far as they are visible.
  void MakeQueue(TQueues& queues, std::string_view name);
  // Has the member list of the type named typeName ask before it answers,
  // once that type exists.
  void AttachMembers(std::string_view typeName);
};
