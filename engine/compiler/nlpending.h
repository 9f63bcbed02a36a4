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
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/compiler/nlpendingkey.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nltypes.h"

class TNoltCompiler;

// An error raised while an entry was made: it keeps its own position (in
// the entry's text), where a lookup would report the position of the name
// it looked up.
class nlMadeDeclarationError final : public nlException {
public:
  explicit nlMadeDeclarationError(const nlException& e) : nlException(e) {}
};

class TNoltPendingDeclarations final : public TNoltLookupHook {
public:
  using TMake = std::function<void()>;
  // Entries without a closure of their own (the library's thousands of
  // rows): one maker, registered once, makes each of its entries from the
  // item the entry was registered with.
  using TMakeItem = void (*)(void* context, const void* item);
  struct TItem {
    uint32_t Maker;
    const void* Item;
  };

  explicit TNoltPendingDeclarations(TNoltCompiler& compiler);

  uint32_t AddMaker(TMakeItem make, void* context);
  // A name with its NoltPendingNameHash.
  struct TName {
    std::string_view Text;
    uint32_t Hash;
  };
  static TName Name(std::string_view text) { return {text, NoltPendingNameHash(text)}; }

  // Names of entries with an item are kept as the views given (nothing is
  // copied): their texts must live as long as the registry (the library's
  // static tables). Made before a global lookup of name answers.
  void Add(TName name, TItem item);
  void Add(std::string_view name, TItem item) { Add(Name(name), item); }
  // One entry under several names (a plain enumeration and its elements).
  void Add(std::span<const std::string_view> names, TItem item);
  // A member named memberName of the type named typeName: made before the
  // type (or a type below it) answers a lookup of that member or a walk over
  // all of its members. An empty memberName: before any member lookup.
  void AddMember(TName typeName, TName memberName, TItem item);
  void AddMember(std::string_view typeName, std::string_view memberName, TItem item) {
    AddMember(Name(typeName), Name(memberName), item);
  }
  // A routine by its header ("function Name(...)" or "procedure
  // Type.Name(...)"): under its name, or as a member of its type.
  void AddRoutine(std::string_view header, TItem item) { AddRoutine(header, NoltRoutineKey(header), item); }
  // The same with the header's key worked out already.
  void AddRoutine(std::string_view header, const TNoltPendingKey& key, TItem item);
  // The same for an entry made by a closure of its own; its names are
  // copied.
  void Add(std::string_view name, TMake make) {
    TOwningNames own(*this);
    Add(name, Closure(std::move(make)));
  }
  void Add(std::span<const std::string_view> names, TMake make) {
    TOwningNames own(*this);
    Add(names, Closure(std::move(make)));
  }
  void AddMember(std::string_view typeName, std::string_view memberName, TMake make) {
    TOwningNames own(*this);
    AddMember(typeName, memberName, Closure(std::move(make)));
  }
  void AddRoutine(std::string_view header, TMake make) {
    TOwningNames own(*this);
    AddRoutine(header, Closure(std::move(make)));
  }
  // Looks for the types that got member entries since the last call among
  // the types that exist, so that their member lists ask: once after a
  // batch of entries rather than at every entry (and at the latest before
  // the next lookup).
  void AttachWaiting();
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
  static constexpr uint32_t NoLink = UINT32_MAX;
  // The entries of one key in registration order, a chain through FLinks
  // (most keys have one entry: no list of their own); those before Next
  // are made. A queue lives as long as the registry: its number is kept
  // where a key would be.
  struct TQueue {
    // The name; a member's queue: the member's name under the type queue
    // Owner.
    std::string_view Name;
    uint32_t Owner = NoLink;
    uint32_t Hash = 0;
    uint32_t First = NoLink, Last = NoLink, Next = NoLink;
    // Entries not passed yet.
    uint32_t Waiting = 0;
    // A type's queue: its member list asks already; it waits to be looked
    // for among the types that exist (FUnattached); its entries are in the
    // queues of their members (made at the first member lookup: most types
    // are never asked for a member).
    bool Attached = false, Unchecked = false, Indexed = false;
  };
  // Queue numbers by key: open addressing, number + 1 in a slot (0: free).
  struct TKeys {
    std::vector<uint32_t> Slots;
    uint32_t Count = 0;
  };

  struct TEntry {
    const void* Item;
    uint32_t Maker;
    bool Made = false;
  };
  struct TMaker {
    TMakeItem Make;
    void* Context;
  };

  struct TLink {
    uint32_t Entry;
    uint32_t Next = NoLink;
    // In a type's queue: the entry's member name in FMemberNames.
    uint32_t Member = NoLink;
  };

  TNoltCompiler& FCompiler;
  std::vector<TMaker> FMakers;
  std::vector<TEntry> FEntries;
  std::vector<TLink> FLinks;
  std::vector<TQueue> FQueues;
  TKeys FByName;
  // Every member entry of a type, and those of one member (an empty member
  // name: entries made on any member lookup).
  TKeys FByType;
  TKeys FByMember;
  std::vector<TName> FMemberNames;
  // Closures, and names built or copied here, where entries point.
  std::deque<TMake> FClosures;
  std::deque<std::string> FOwnedNames;
  uint32_t FClosureMaker;
  // Type queues that got member entries since types were last looked for.
  std::vector<uint32_t> FUnattached;
  // The member lists that wait for entries, with the type queues they wait
  // on.
  std::unordered_map<TNoltDeclarationList*, std::vector<uint32_t>> FMemberLists;
  // The entries being made, each with the number of entries there were when
  // it started. For the lookups one does, the entries of its own names
  // registered after it (but not those it registers itself) do not exist
  // yet: an overload set fills in registration order.
  std::vector<std::pair<uint32_t, uint32_t>> FMaking;
  std::vector<TNoltDeclaration*> FScriptShadows;
  int32_t FPendingCount = 0;
  bool FClosed = false;
  bool FScriptCompiling = false;

  // While one lives, names registered are copied into FOwnedNames.
  struct TOwningNames {
    TNoltPendingDeclarations& Registry;
    explicit TOwningNames(TNoltPendingDeclarations& registry) : Registry(registry) { Registry.FOwnNames = true; }
    ~TOwningNames() { Registry.FOwnNames = false; }
  };
  bool FOwnNames = false;
  // name, or its copy while names are owned.
  std::string_view Kept(std::string_view name) { return FOwnNames ? FOwnedNames.emplace_back(name) : name; }

  TItem Closure(TMake make);
  uint32_t Register(TItem item);
  uint32_t Find(const TKeys& keys, TName name, uint32_t owner) const;
  uint32_t FindOrAdd(TKeys& keys, TName name, uint32_t owner);
  void Enqueue(uint32_t queue, uint32_t entry, uint32_t member = NoLink);
  // Puts the entries of the type's queue into the queues of their members.
  void IndexMembers(uint32_t typeQueue);
  // Past the entries made already; false once none is left.
  bool Waits(uint32_t queue);
  bool Hidden(const TQueue& queue, uint32_t entry) const;
  void Pass(TQueue& queue) {
    queue.Next = FLinks[queue.Next].Next;
    --queue.Waiting;
  }
  void Make(uint32_t entry);
  void Run(const TMake& make);
  // Makes the entries of the queue, in order, as far as they are visible;
  // with attach, each made entry's name may be a type whose member list
  // should ask from then on.
  void MakeQueue(uint32_t queue, bool attach);
  // Has the member list of the type of typeQueue ask before it answers,
  // once that type exists.
  void AttachMembers(uint32_t typeQueue);
};
