/*
 * Keeps declarations as pending entries and makes each one when a lookup first needs it.
 * Registering appends an entry and links it into queues: by global name, or by type and, once that
 * type is indexed, by member. The hook set on the declaration lists leads to BeforeLookup, which
 * finds the queues of the name asked for and runs MakeQueue, Make and Run on them. Making can look
 * up further names and register further entries, so these methods are re-entered, and state such
 * as Made, the queue position and FMaking is updated before an entry runs.
 */
#include "engine/compiler/nlpending.h"

#include <algorithm>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nlparser.h"
#include "engine/foundation/nlfaultguard.h"

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool NameEqual(std::string_view a, std::string_view b) {
  // Mostly spelt the same way: compared as bytes first.
  return a.size() == b.size() &&
         (a == b ||
          std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); }));
}

// A member's key: its name under its type's queue.
uint32_t KeyHash(uint32_t nameHash, uint32_t owner) { return nameHash ^ (owner * 0x9E3779B9u); }

void RunClosure(void*, const void* closure) { (*static_cast<const std::function<void()>*>(closure))(); }

}  // namespace

TNoltPendingDeclarations::TNoltPendingDeclarations(TNoltCompiler& compiler) : FCompiler(compiler) {
  // About what the program's library registers, so that registering never
  // grows them.
  FEntries.reserve(4096);
  FLinks.reserve(8192);
  FQueues.reserve(4096);
  // Table sizes must be powers of two, because a slot is found by masking the hash with size - 1.
  // A slot holds a queue's index plus one, and 0 marks it free.
  FByName.Slots.resize(2048);
  FByType.Slots.resize(512);
  FByMember.Slots.resize(256);
  FClosureMaker = AddMaker(&RunClosure, nullptr);
}

uint32_t TNoltPendingDeclarations::AddMaker(TMakeItem make, void* context) {
  FMakers.push_back({make, context});
  return static_cast<uint32_t>(FMakers.size() - 1);
}

// The item keeps the address of the stored function, so FClosures has to leave its elements in
// place as it grows.
TNoltPendingDeclarations::TItem TNoltPendingDeclarations::Closure(TMake make) {
  return {FClosureMaker, &FClosures.emplace_back(std::move(make))};
}

uint32_t TNoltPendingDeclarations::Register(TItem item) {
  const auto entry = static_cast<uint32_t>(FEntries.size());
  FEntries.push_back({item.Item, item.Maker});
  ++FPendingCount;
  return entry;
}

// Linear probing from the hash's slot. FindOrAdd keeps at least half the slots free, so the probe
// reaches a free one and ends. The owner is compared as well as the hash, since different name and
// owner pairs can mix to the same value.
uint32_t TNoltPendingDeclarations::Find(const TKeys& keys, TName name, uint32_t owner) const {
  const uint32_t hash = KeyHash(name.Hash, owner), mask = static_cast<uint32_t>(keys.Slots.size() - 1);
  for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t queue = keys.Slots[slot];
    if (queue == 0) return NoLink;
    const TQueue& q = FQueues[queue - 1];
    if (q.Hash == hash && q.Owner == owner && NameEqual(q.Name, name.Text)) return queue - 1;
  }
}

uint32_t TNoltPendingDeclarations::FindOrAdd(TKeys& keys, TName name, uint32_t owner) {
  if (const uint32_t found = Find(keys, name, owner); found != NoLink) return found;
  // With 256 slots, 128 keys fit; the 129th gives 2 * 129 = 258 and doubles the table to 512.
  if (2 * (keys.Count + 1) > keys.Slots.size()) {
    // Grown to twice its size, every queue put again.
    std::vector<uint32_t> slots(2 * keys.Slots.size());
    const auto mask = static_cast<uint32_t>(slots.size() - 1);
    for (uint32_t queue : keys.Slots) {
      if (queue == 0) continue;
      // The stored hash already has the owner mixed in, so it must not go through KeyHash again.
      uint32_t slot = FQueues[queue - 1].Hash & mask;
      while (slots[slot] != 0) slot = (slot + 1) & mask;
      slots[slot] = queue;
    }
    keys.Slots = std::move(slots);
  }
  const uint32_t hash = KeyHash(name.Hash, owner), mask = static_cast<uint32_t>(keys.Slots.size() - 1);
  uint32_t slot = hash & mask;
  while (keys.Slots[slot] != 0) slot = (slot + 1) & mask;
  FQueues.push_back({Kept(name.Text), owner, hash});
  keys.Slots[slot] = static_cast<uint32_t>(FQueues.size());
  ++keys.Count;
  return static_cast<uint32_t>(FQueues.size() - 1);
}

// First to Last is the whole history of the queue, and Next is the first link not yet passed. If
// everything was passed, Next is NoLink and the new link becomes the one to make next.
void TNoltPendingDeclarations::Enqueue(uint32_t queue, uint32_t entry, uint32_t member) {
  TQueue& q = FQueues[queue];
  const auto link = static_cast<uint32_t>(FLinks.size());
  FLinks.push_back({entry, NoLink, member});
  if (q.Last == NoLink) q.First = link;
  else FLinks[q.Last].Next = link;
  q.Last = link;
  if (q.Next == NoLink) q.Next = link;
  ++q.Waiting;
}

void TNoltPendingDeclarations::Add(TName name, TItem item) {
  Enqueue(FindOrAdd(FByName, name, NoLink), Register(item));
  FCompiler.GlobalDeclarations->LookupHook = this;
}

// All the names share one entry. Whichever is looked up first makes it, and the other queues step
// over it in Waits.
void TNoltPendingDeclarations::Add(std::span<const std::string_view> names, TItem item) {
  const uint32_t entry = Register(item);
  for (std::string_view name : names) Enqueue(FindOrAdd(FByName, Name(name), NoLink), entry);
  FCompiler.GlobalDeclarations->LookupHook = this;
}

void TNoltPendingDeclarations::AddMember(TName typeName, TName memberName, TItem item) {
  const uint32_t entry = Register(item);
  const uint32_t type = FindOrAdd(FByType, typeName, NoLink);
  // The member index is taken before the push below and names the element that push adds.
  Enqueue(type, entry, static_cast<uint32_t>(FMemberNames.size()));
  FMemberNames.push_back({Kept(memberName.Text), memberName.Hash});
  // IndexMembers runs once for a type, so a member registered after that has to be put in its own
  // queue here.
  if (FQueues[type].Indexed) Enqueue(FindOrAdd(FByMember, memberName, type), entry);
  // Taken only now, because FindOrAdd above can add to FQueues.
  TQueue& q = FQueues[type];
  if (q.Attached || q.Unchecked) return;
  q.Unchecked = true;
  FUnattached.push_back(type);
}

// The key holds offsets into the header, with Dot 0 for a name without a type. In "procedure
// TFoo.Bar(", Start 10, Dot 14 and End 18 give the type "TFoo" and the member "Bar".
void TNoltPendingDeclarations::AddRoutine(std::string_view header, const TNoltPendingKey& key, TItem item) {
  if (key.Operator) {
    // Found by its operator's name, the one every use of the operator asks
    // for.
    TNoltTokenizerString symbol(std::string(header.substr(key.Start)));
    const EOperator op = ParserTokenToOperator(symbol.NextNoTrivia());
    return Add(FOwnedNames.emplace_back(std::string("!op_") + NoltOperatorNames[op]), item);
  }
  if (key.Dot == 0) return Add(TName{header.substr(key.Start, key.End - key.Start), key.Hash}, item);
  AddMember(TName{header.substr(key.Start, key.Dot - key.Start), key.Hash},
            TName{header.substr(key.Dot + 1, key.End - key.Dot - 1), key.MemberHash}, item);
}

// Not a pure query: it moves the queue past entries already made through another queue.
bool TNoltPendingDeclarations::Waits(uint32_t queue) {
  TQueue& q = FQueues[queue];
  while (q.Next != NoLink && FEntries[FLinks[q.Next].Entry].Made) Pass(q);
  return q.Next != NoLink;
}

int32_t TNoltPendingDeclarations::Waiting(const TNoltDeclarationList& list) const {
  if (FClosed) return 0;
  // Which lists wait is known once the types registered since were looked
  // for.
  const_cast<TNoltPendingDeclarations*>(this)->AttachWaiting();
  const auto found = FMemberLists.find(const_cast<TNoltDeclarationList*>(&list));
  if (found == FMemberLists.end()) return 0;
  int32_t waiting = 0;
  // Two type names can lead to the same member list, so their counts are added up.
  for (uint32_t type : found->second) waiting += static_cast<int32_t>(FQueues[type].Waiting);
  return waiting;
}

void TNoltPendingDeclarations::AttachMembers(uint32_t typeQueue) {
  if (FQueues[typeQueue].Attached) return;
  // Looked up among what exists: finding the type must not make it.
  const std::string name(FQueues[typeQueue].Name);
  auto* type = NoltCast<TNoltManagingDeclaration>(FCompiler.GlobalDeclarations->Collection().Get(name));
  if (type == nullptr) type = FCompiler.getBaseType(name);
  // The type may itself still be pending. It stays unattached, and MakeQueue tries again after
  // making an entry of that name.
  if (type == nullptr) return;
  TNoltDeclarationList* members = type->ManagedDecls();
  std::vector<uint32_t>& types = FMemberLists[members];
  if (std::find(types.begin(), types.end(), typeQueue) == types.end()) types.push_back(typeQueue);
  members->LookupHook = this;
  FQueues[typeQueue].Attached = true;
}

void TNoltPendingDeclarations::IndexMembers(uint32_t typeQueue) {
  if (FQueues[typeQueue].Indexed) return;
  FQueues[typeQueue].Indexed = true;
  // In registration order, made entries too: the member queues come out as
  // if each entry had been put there when it was registered.
  for (uint32_t link = FQueues[typeQueue].First; link != NoLink; link = FLinks[link].Next)
    Enqueue(FindOrAdd(FByMember, FMemberNames[FLinks[link].Member], typeQueue), FLinks[link].Entry);
}

void TNoltPendingDeclarations::AttachWaiting() {
  // Attaching looks up no name through a list: nothing is made meanwhile.
  for (uint32_t type : FUnattached) {
    FQueues[type].Unchecked = false;
    AttachMembers(type);
  }
  FUnattached.clear();
}

// Keeps an entry under construction from seeing later ones of its own queue. If entry 3 starts
// when 10 entries exist, FMaking holds (3, 10): entry 7 of the same queue is hidden, while entry
// 12, registered during the making, is not.
bool TNoltPendingDeclarations::Hidden(const TQueue& queue, uint32_t entry) const {
  const auto passed = [&](uint32_t made) {
    for (uint32_t link = queue.First; link != queue.Next; link = FLinks[link].Next)
      if (FLinks[link].Entry == made) return true;
    return false;
  };
  return std::any_of(FMaking.begin(), FMaking.end(), [&](const auto& making) {
    return making.first < entry && entry < making.second && passed(making.first);
  });
}

void TNoltPendingDeclarations::Make(uint32_t entry) {
  if (FEntries[entry].Made) return;
  AttachWaiting();
  // Set before the maker runs, so that a lookup of the entry's own name meanwhile does not start
  // it again. It stays set if the maker throws, so a failed entry is not retried.
  FEntries[entry].Made = true;
  --FPendingCount;
  // Maker and item are copied out because the maker may register more, which can move FMakers and
  // FEntries.
  const TMaker maker = FMakers[FEntries[entry].Maker];
  const void* item = FEntries[entry].Item;
  FMaking.emplace_back(entry, static_cast<uint32_t>(FEntries.size()));
  struct TDone {
    std::vector<std::pair<uint32_t, uint32_t>>& Making;
    ~TDone() { Making.pop_back(); }
  } done{FMaking};
  try {
    Run([&] { maker.Make(maker.Context, item); });
  } catch (const nlFatalFault&) {
    throw;
  } catch (const nlMadeDeclarationError&) {
    // A nested Make has already wrapped this error; passing it on unchanged keeps it wrapped only
    // once.
    throw;
  } catch (const nlException& e) {
    throw nlMadeDeclarationError(e);
  }
}

void TNoltPendingDeclarations::Run(const TMake& make) {
  // FMaking already includes the current entry, so a size above 1 means a nested make, for which
  // the outermost one has already taken the shadows out.
  if (FMaking.size() > 1 || FScriptShadows.empty()) return FCompiler.DeclareAtGlobalScope(make);
  // Out of the list while the entry is made, back in afterwards.
  TNoltDeclarationList& globals = *FCompiler.GlobalDeclarations;
  for (TNoltDeclaration* decl : FScriptShadows) globals.Delete(decl, false);
  auto restore = [&] {
    for (TNoltDeclaration* decl : FScriptShadows) globals.addDeclaration(decl);
  };
  try {
    FCompiler.DeclareAtGlobalScope(make);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TNoltPendingDeclarations::Added(TNoltDeclarationList& list, TNoltDeclaration* decl) {
  // Records script globals named like a builtin. FMaking is still filled while Run puts the
  // shadows back, so that cannot record them a second time.
  if (FScriptCompiling && FMaking.empty() && &list == FCompiler.GlobalDeclarations.get() &&
      FCompiler.Builtins.Has(decl->Name()))
    FScriptShadows.push_back(decl);
}

void TNoltPendingDeclarations::MakeQueue(uint32_t queue, bool attach) {
  // Queues stay where they are while entries register more.
  while (Waits(queue)) {
    const uint32_t entry = FLinks[FQueues[queue].Next].Entry;
    if (Hidden(FQueues[queue], entry)) return;
    // Passed before it is made: Hidden searches only the passed links for the entry being made,
    // and a nested lookup must go on from the next link.
    Pass(FQueues[queue]);
    Make(entry);
    if (!attach) continue;
    if (const uint32_t type = Find(FByType, Name(FQueues[queue].Name), NoLink); type != NoLink) AttachMembers(type);
  }
}

void TNoltPendingDeclarations::BeforeLookup(TNoltDeclarationList& list, std::string_view name) {
  if (FClosed) return;
  AttachWaiting();
  if (&list == FCompiler.GlobalDeclarations.get()) {
    if (name.empty() || FByName.Count == 0) return;
    // Most lookups are of names with nothing pending.
    if (const uint32_t queue = Find(FByName, Name(name), NoLink); queue != NoLink) MakeQueue(queue, true);
    return;
  }
  const auto found = FMemberLists.find(&list);
  if (found == FMemberLists.end()) return;
  // A copy, since making entries can attach more types and change FMemberLists.
  const std::vector<uint32_t> types = found->second;
  const TName any = Name(""), member = Name(name);
  for (uint32_t type : types) {
    IndexMembers(type);
    // The entries of this queue are made at each lookup in the list, ahead of the member asked
    // for.
    if (const uint32_t queue = Find(FByMember, any, type); queue != NoLink) MakeQueue(queue, false);
    if (name.empty()) MakeQueue(type, false);
    else if (const uint32_t queue = Find(FByMember, member, type); queue != NoLink) MakeQueue(queue, false);
  }
  // With nothing left for any of its types, the list drops the hook and later lookups skip this
  // work.
  if (std::none_of(types.begin(), types.end(), [this](uint32_t type) { return Waits(type); })) {
    FMemberLists.erase(&list);
    list.LookupHook = nullptr;
  }
}

void TNoltPendingDeclarations::Close() {
  FClosed = true;
  if (FCompiler.GlobalDeclarations) FCompiler.GlobalDeclarations->LookupHook = nullptr;
  for (auto& [list, names] : FMemberLists) list->LookupHook = nullptr;
  FMemberLists.clear();
}

void TNoltPendingDeclarations::MakeAll() {
  // The size is read again on each turn, so entries registered by a maker are made too, in
  // registration order.
  for (uint32_t entry = 0; entry < FEntries.size(); ++entry) Make(entry);
}
