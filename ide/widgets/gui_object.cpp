/*
 * Tracks which objects are alive and maintains the tree of component ownership. Each TObject
 * enters a process-wide set on construction and leaves it on destruction, so IsLive can judge a
 * pointer by its address without reading through it. Owners delete their components, and names are
 * kept unique within one owner, ignoring case. Insertion and renaming check names before they
 * change anything, so a raised error leaves the tree as it was.
 */
#include "ide/widgets/gui_object.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "core/base.h"

namespace gui {

namespace {

struct TLiveSet {
  std::mutex Lock;
  std::unordered_set<const void*> Objects;
};

TLiveSet& Live() {
  static TLiveSet* set = new TLiveSet;  // outlives every static object
  return *set;
}

// Accepts "_a1" but not "1a" or an empty string. The casts matter because the character tests are
// undefined for negative char values.
bool IsIdentifier(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

// A class counts as inheriting from itself; records are compared by address, not by name.
bool TClassInfo::InheritsFrom(const TClassInfo* ancestor) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->Parent)
    if (c == ancestor) return true;
  return false;
}

TObject::TObject() {
  std::lock_guard<std::mutex> guard(Live().Lock);
  Live().Objects.insert(this);
}

// The base destructor runs last, so an object still counts as live while its derived destructors
// run.
TObject::~TObject() {
  std::lock_guard<std::mutex> guard(Live().Lock);
  Live().Objects.erase(this);
}

bool TObject::IsLive(const void* object) {
  std::lock_guard<std::mutex> guard(Live().Lock);
  return Live().Objects.count(object) != 0;
}

void ReportHandlerError(const char* what) { OutputLine(std::string("Event handler exception: ") + what); }

bool SameText(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Each owned component removes itself from the list as it goes.
  while (!FComponents.empty()) delete FComponents.back();
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

TComponent* TComponent::GetComponent(int32_t index) const {
  if (index < 0 || index >= ComponentCount()) RaiseTavikException("List index (%d) out of bounds", index);
  return FComponents[static_cast<size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  // Unnamed components all hold an empty name, so a search for it must not match one.
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (component == nullptr || component->FOwner == this) return;
  if (!component->FName.empty() && FindComponent(component->FName) != nullptr)
    RaiseTavikException("Duplicate name: A component named \"%s\" already exists", component->FName);
  // Leaving the old owner first keeps a component in a single list, so it is deleted once.
  if (component->FOwner != nullptr) component->FOwner->RemoveComponent(component);
  FComponents.push_back(component);
  component->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* component) {
  // The owner check guarantees that find succeeds; erasing the end iterator would be undefined.
  if (component == nullptr || component->FOwner != this) return;
  FComponents.erase(std::find(FComponents.begin(), FComponents.end(), component));
  component->FOwner = nullptr;
}

void TComponent::SetName(const std::string& name) {
  if (name == FName) return;
  if (!name.empty() && !IsIdentifier(name)) RaiseTavikException("Component name \"%s\" is not a valid identifier", name);
  if (FOwner != nullptr && !name.empty()) {
    TComponent* other = FOwner->FindComponent(name);
    // Finding itself is allowed, so "edit1" can be renamed "Edit1".
    if (other != nullptr && other != this)
      RaiseTavikException("Duplicate name: A component named \"%s\" already exists", name);
  }
  FName = name;
}

}  // namespace gui
