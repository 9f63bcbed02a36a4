#include "engine/compiler/nlpending.h"

#include <algorithm>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nlparser.h"

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

size_t TNoltPendingDeclarations::TNameHash::operator()(std::string_view name) const {
  // Every global lookup hashes its name here: letters of either case (and a
  // few other characters) hash alike, without a branch per character.
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) hash = (hash ^ (static_cast<uint8_t>(c) | 0x20u)) * 1099511628211ull;
  return static_cast<size_t>(hash);
}

bool TNoltPendingDeclarations::TNameEqual::operator()(std::string_view a, std::string_view b) const {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

TNoltPendingDeclarations::TNoltPendingDeclarations(TNoltCompiler& compiler) : FCompiler(compiler) {
  // About what the program's library registers, so that registering never
  // rehashes.
  FEntries.reserve(4096);
  FByName.reserve(2048);
  FByType.reserve(256);
  FByMember.reserve(2048);
}

uint32_t TNoltPendingDeclarations::Register(TMake make) {
  const auto entry = static_cast<uint32_t>(FEntries.size());
  FEntries.push_back({std::move(make), false});
  ++FPendingCount;
  return entry;
}

void TNoltPendingDeclarations::Enqueue(TQueues& queues, std::string_view name, uint32_t entry) {
  auto found = queues.find(name);
  if (found == queues.end()) found = queues.emplace(std::string(name), TQueue{}).first;
  found->second.Entries.push_back(entry);
}

const std::string& TNoltPendingDeclarations::MemberKey(std::string_view typeName, std::string_view memberName) {
  FMemberKey.assign(typeName).append(1, '.').append(memberName);
  return FMemberKey;
}

void TNoltPendingDeclarations::Add(std::string_view name, TMake make) { Add(std::span(&name, 1), std::move(make)); }

void TNoltPendingDeclarations::Add(std::span<const std::string_view> names, TMake make) {
  const uint32_t entry = Register(std::move(make));
  for (std::string_view name : names) Enqueue(FByName, name, entry);
  FCompiler.GlobalDeclarations->LookupHook = this;
}

void TNoltPendingDeclarations::AddMember(std::string_view typeName, std::string_view memberName, TMake make) {
  const uint32_t entry = Register(std::move(make));
  Enqueue(FByType, typeName, entry);
  Enqueue(FByMember, MemberKey(typeName, memberName), entry);
  AttachMembers(typeName);
}

void TNoltPendingDeclarations::AddRoutine(std::string_view header, TMake make) {
  constexpr std::string_view space = " \t\r\n";
  size_t start = header.find_first_not_of(space);
  if (start != std::string_view::npos && header.substr(start, 9) == "operator ") {
    // Found by its operator's name, the one every use of the operator asks
    // for.
    TNoltTokenizerString symbol(std::string(header.substr(start + 9)));
    const EOperator op = ParserTokenToOperator(symbol.NextNoTrivia());
    return Add(std::string("!op_") + NoltOperatorNames[op], std::move(make));
  }
  start = header.find_first_of(space, start);
  start = header.find_first_not_of(space, start);
  const size_t end = start == std::string_view::npos ? start : header.find_first_of(" \t\r\n(:;", start);
  const std::string_view name = start == std::string_view::npos ? "" : header.substr(start, end - start);
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) Add(name, std::move(make));
  else AddMember(name.substr(0, dot), name.substr(dot + 1), std::move(make));
}

bool TNoltPendingDeclarations::Waits(TQueues& queues, std::string_view name) {
  const auto found = queues.find(name);
  if (found == queues.end()) return false;
  TQueue& queue = found->second;
  while (queue.Next < queue.Entries.size() && FEntries[queue.Entries[queue.Next]].Made) ++queue.Next;
  if (queue.Next < queue.Entries.size()) return true;
  queues.erase(found);
  return false;
}

int32_t TNoltPendingDeclarations::Waiting(const TNoltDeclarationList& list) const {
  const auto found = FMemberLists.find(const_cast<TNoltDeclarationList*>(&list));
  if (FClosed || found == FMemberLists.end()) return 0;
  int32_t waiting = 0;
  for (const std::string& typeName : found->second)
    if (const auto queue = FByType.find(typeName); queue != FByType.end())
      waiting += static_cast<int32_t>(queue->second.Entries.size() - queue->second.Next);
  return waiting;
}

void TNoltPendingDeclarations::AttachMembers(std::string_view typeName) {
  const auto queue = FByType.find(typeName);
  if (queue == FByType.end() || queue->second.Attached) return;
  // Looked up among what exists: finding the type must not make it.
  const std::string name(typeName);
  auto* type = NoltCast<TNoltManagingDeclaration>(FCompiler.GlobalDeclarations->Collection().Get(name));
  if (type == nullptr) type = FCompiler.getBaseType(name);
  if (type == nullptr) return;
  TNoltDeclarationList* members = type->ManagedDecls();
  std::vector<std::string>& names = FMemberLists[members];
  if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return TNameEqual{}(n, name); }))
    names.push_back(name);
  members->LookupHook = this;
  queue->second.Attached = true;
}

bool TNoltPendingDeclarations::Hidden(const TQueue& queue, uint32_t entry) const {
  // The queue holds its entries in registration order.
  const auto made = queue.Entries.begin() + static_cast<ptrdiff_t>(queue.Next);
  return std::any_of(FMaking.begin(), FMaking.end(), [&](const auto& making) {
    return making.first < entry && entry < making.second && std::binary_search(queue.Entries.begin(), made, making.first);
  });
}

void TNoltPendingDeclarations::Make(uint32_t entry) {
  if (FEntries[entry].Made) return;
  FEntries[entry].Made = true;
  --FPendingCount;
  const TMake make = std::move(FEntries[entry].Make);
  FMaking.emplace_back(entry, static_cast<uint32_t>(FEntries.size()));
  try {
    Run(make);
  } catch (...) {
    FMaking.pop_back();
    throw;
  }
  FMaking.pop_back();
}

void TNoltPendingDeclarations::Run(const TMake& make) {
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
  if (FScriptCompiling && FMaking.empty() && &list == FCompiler.GlobalDeclarations.get() &&
      FCompiler.Builtins.Has(decl->Name()))
    FScriptShadows.push_back(decl);
}

void TNoltPendingDeclarations::MakeQueue(TQueues& queues, std::string_view name) {
  // Most lookups are of names with nothing pending: answered without a copy.
  if (!queues.contains(name)) return;
  // Making may register entries and rehash: found again every round.
  const std::string key(name);
  while (Waits(queues, key)) {
    TQueue& queue = queues.find(key)->second;
    const uint32_t entry = queue.Entries[queue.Next];
    if (Hidden(queue, entry)) return;
    ++queue.Next;
    Make(entry);
    if (&queues == &FByName) AttachMembers(key);
  }
}

void TNoltPendingDeclarations::BeforeLookup(TNoltDeclarationList& list, std::string_view name) {
  if (FClosed) return;
  if (&list == FCompiler.GlobalDeclarations.get()) {
    if (!name.empty() && !FByName.empty()) MakeQueue(FByName, name);
    return;
  }
  const auto found = FMemberLists.find(&list);
  if (found == FMemberLists.end()) return;
  const std::vector<std::string> typeNames = found->second;
  for (const std::string& typeName : typeNames) {
    MakeQueue(FByMember, MemberKey(typeName, ""));
    if (name.empty()) MakeQueue(FByType, typeName);
    else MakeQueue(FByMember, MemberKey(typeName, name));
  }
  if (std::none_of(typeNames.begin(), typeNames.end(), [this](const std::string& n) { return Waits(FByType, n); })) {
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
  for (uint32_t entry = 0; entry < FEntries.size(); ++entry) Make(entry);
}
