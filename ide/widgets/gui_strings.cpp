/*
 * Keeps an ordered list of text lines, each with an object pointer, and adds name=value access and
 * loading and saving as text. Edits run between Changing and Changed, and FUpdateCount groups
 * several edits so that a TStringList fires OnChange once, at the outermost EndUpdate. TStringList
 * can also keep its lines sorted and own their objects. Its sorting, searching and equality all
 * rest on Compare, so that a binary search agrees with the stored order.
 */
#include "ide/widgets/gui_strings.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <strings.h>

#include "core/base.h"
#include "ide/widgets/gui_streams.h"

namespace gui {

// --- TStrings

void TStrings::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseTavikException("List index (%d) out of bounds", index);
}

const std::string& TStrings::Get(int32_t index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].Text;
}

void TStrings::Put(int32_t index, const std::string& s) {
  // The index is checked before Changing, so a bad one raises without announcing a change that
  // never comes.
  CheckIndex(index);
  Changing();
  FItems[static_cast<size_t>(index)].Text = s;
  Changed();
}

TObject* TStrings::GetObject(int32_t index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].Object;
}

void TStrings::PutObject(int32_t index, TObject* object) {
  CheckIndex(index);
  Changing();
  FItems[static_cast<size_t>(index)].Object = object;
  Changed();
}

void TStrings::InsertItem(int32_t index, const std::string& s, TObject* object) {
  // Unlike CheckIndex, this accepts an index equal to Count, which appends.
  if (index < 0 || index > Count()) RaiseTavikException("List index (%d) out of bounds", index);
  Changing();
  FItems.insert(FItems.begin() + index, TItem{s, object});
  Changed();
}

int32_t TStrings::Add(const std::string& s) {
  Insert(Count(), s);
  return Count() - 1;
}

int32_t TStrings::AddObject(const std::string& s, TObject* object) {
  const int32_t index = Add(s);
  // The index comes from Add, since a sorted list may place the line elsewhere than at the end.
  FItems[static_cast<size_t>(index)].Object = object;
  return index;
}

void TStrings::AddStrings(const TStrings& other) {
  BeginUpdate();
  const std::vector<TItem> copy = other.FItems;  // other may be this list
  for (const TItem& item : copy) AddObject(item.Text, item.Object);
  EndUpdate();
}

void TStrings::AddStrings(const std::vector<std::string>& lines) {
  BeginUpdate();
  for (const std::string& line : lines) Add(line);
  EndUpdate();
}

void TStrings::Insert(int32_t index, const std::string& s) { InsertItem(index, s, nullptr); }

void TStrings::InsertObject(int32_t index, const std::string& s, TObject* object) {
  Insert(index, s);
  FItems[static_cast<size_t>(index)].Object = object;
}

void TStrings::Delete(int32_t index) {
  CheckIndex(index);
  Changing();
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TStrings::Clear() {
  // Clearing an empty list announces nothing.
  if (FItems.empty()) return;
  Changing();
  FItems.clear();
  Changed();
}

void TStrings::Exchange(int32_t a, int32_t b) {
  CheckIndex(a);
  CheckIndex(b);
  Changing();
  std::swap(FItems[static_cast<size_t>(a)], FItems[static_cast<size_t>(b)]);
  Changed();
}

// The target index counts after the removal: moving 0 to 2 in A B C D first leaves B C D, then
// gives B C A D. The item is copied first because Delete erases its slot.
void TStrings::Move(int32_t from, int32_t to) {
  if (from == to) return;
  CheckIndex(from);
  CheckIndex(to);
  BeginUpdate();
  TItem item = FItems[static_cast<size_t>(from)];
  Delete(from);
  Insert(to, item.Text);
  FItems[static_cast<size_t>(to)].Object = item.Object;
  EndUpdate();
}

// Compares the texts byte for byte, without SameString, and ignores the objects.
bool TStrings::Equals(const TStrings& other) const {
  if (Count() != other.Count()) return false;
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)].Text != other.FItems[static_cast<size_t>(i)].Text) return false;
  return true;
}

// The equality test behind IndexOf and IndexOfName; TStringList has its own, based on Compare.
bool TStrings::SameString(const std::string& a, const std::string& b) const { return SameText(a, b); }

int32_t TStrings::IndexOf(const std::string& s) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (SameString(FItems[static_cast<size_t>(i)].Text, s)) return i;
  return -1;
}

int32_t TStrings::IndexOfName(const std::string& name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const std::string& text = FItems[static_cast<size_t>(i)].Text;
    // The name ends at the first equals sign, so "a=b=c" has the name "a" and the value "b=c".
    // Lines without the sign are passed over, and the first match wins.
    const size_t eq = text.find('=');
    if (eq != std::string::npos && SameString(text.substr(0, eq), name)) return i;
  }
  return -1;
}

int32_t TStrings::IndexOfObject(const TObject* object) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)].Object == object) return i;
  return -1;
}

std::string TStrings::Name(int32_t index) const {
  const std::string& text = Get(index);
  const size_t eq = text.find('=');
  return eq == std::string::npos ? std::string() : text.substr(0, eq);
}

std::string TStrings::Value(const std::string& name) const {
  const int32_t index = IndexOfName(name);
  // A missing name and an empty value both give an empty string; IndexOfName tells them apart.
  return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
  const int32_t index = IndexOfName(name);
  // An empty value removes the line instead of storing "name=", and does nothing when the name is
  // absent.
  if (value.empty()) {
    if (index >= 0) Delete(index);
  } else if (index < 0) {
    Add(name + "=" + value);
  } else {
    Put(index, name + "=" + value);
  }
}

std::string TStrings::ValueFromIndex(int32_t index) const {
  const std::string& text = Get(index);
  const size_t eq = text.find('=');
  return eq == std::string::npos ? std::string() : text.substr(eq + 1);
}

void TStrings::SetValueFromIndex(int32_t index, const std::string& value) {
  const std::string& text = Get(index);
  const size_t eq = text.find('=');
  // A line without an equals sign serves whole as the name: "key" with the value "5" becomes
  // "key=5".
  Put(index, (eq == std::string::npos ? text : text.substr(0, eq)) + "=" + value);
}

std::string TStrings::Text() const {
  std::string text;
  // The last line gets its newline too, so "a" and "b" give "a\nb\n". SetText adds no extra line
  // for it.
  for (const TItem& item : FItems) text += item.Text + "\n";
  return text;
}

// Accepts \n, \r and \r\n as line ends: "a\r\nb\n\nc" gives "a", "b", an empty line and "c". The
// loop stops once start reaches the end of the text, so a final line end does not open another
// line.
void TStrings::SetText(const std::string& text) {
  BeginUpdate();
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    Add(text.substr(start, end - start));
    // Steps over the second half of a \r\n pair, which would otherwise count as an empty line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  EndUpdate();
}

std::vector<std::string> TStrings::ToStringArray() const {
  std::vector<std::string> lines;
  for (const TItem& item : FItems) lines.push_back(item.Text);
  return lines;
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, TFileStream::fmOpenRead);
  LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& fileName) const {
  TFileStream stream(fileName, TFileStream::fmCreate);
  SaveToStream(stream);
}

void TStrings::LoadFromStream(TStream& stream) {
  // Loads from the stream's current position, not from its start. A position past the end gives a
  // negative difference, which is taken as 0 and leaves the list empty.
  std::string text(static_cast<size_t>(std::max<int64_t>(0, stream.Size() - stream.Position())), '\0');
  text.resize(static_cast<size_t>(stream.Read(text.data(), static_cast<int64_t>(text.size()))));
  SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const {
  const std::string text = Text();
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) Changing();
}

void TStrings::EndUpdate() {
  // The count is back at 0 before Changed runs, which lets TStringList fire OnChange. Inner calls
  // only count down, and an unmatched call is ignored.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

// --- TStringList

TStringList::~TStringList() {
  // Handlers are detached first, so they are not called for a list that is being destroyed.
  OnChange = TMethod{};
  OnChanging = TMethod{};
  if (OwnsObjects)
    for (int32_t i = 0; i < Count(); ++i) FreeObject(i);
}

void TStringList::FreeObject(int32_t index) {
  // A reference to the slot, so that the last line clears the stored pointer and not a copy. The
  // object is deleted only if IsLive accepts it.
  TObject*& object = FItems[static_cast<size_t>(index)].Object;
  if (object != nullptr && TObject::IsLive(object)) delete object;
  object = nullptr;
}

void TStringList::Changing() {
  if (FUpdateCount == 0) OnChanging(this);
}

void TStringList::Changed() {
  if (FUpdateCount == 0) OnChange(this);
}

int TStringList::Compare(const std::string& a, const std::string& b) const {
  // Only the sign of the result counts. Changing this rule while the list is sorted requires a new
  // sort, as SetCaseSensitive does.
  return FCaseSensitive ? a.compare(b) : strcasecmp(a.c_str(), b.c_str());
}

bool TStringList::SameString(const std::string& a, const std::string& b) const { return Compare(a, b) == 0; }

// Gives the first of several equal lines, or, in a sorted list, the place where a missing one
// belongs. In a, c, c, e a search for c gives 1, and one for d gives 3 and false. Unsorted, a
// missing line gives -1.
bool TStringList::Find(const std::string& s, int32_t& index) const {
  if (!FSorted) {
    index = IndexOf(s);
    return index >= 0;
  }
  int32_t lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    const int c = Compare(FItems[static_cast<size_t>(mid)].Text, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      // A match also moves the upper bound down, so the search goes on to the left until lo rests
      // on the first equal line.
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  index = lo;
  return found;
}

int32_t TStringList::IndexOf(const std::string& s) const {
  if (!FSorted) return TStrings::IndexOf(s);
  int32_t index;
  return Find(s, index) ? index : -1;
}

int32_t TStringList::Add(const std::string& s) {
  if (!FSorted) return TStrings::Add(s);
  int32_t index;
  // The result is ignored because duplicates are kept: a new line goes in before its equals.
  // InsertItem is used since Insert refuses a sorted list.
  Find(s, index);
  InsertItem(index, s, nullptr);
  return index;
}

void TStringList::Insert(int32_t index, const std::string& s) {
  if (FSorted) RaiseTavikException("Operation not allowed on sorted list");
  TStrings::Insert(index, s);
}

void TStringList::Put(int32_t index, const std::string& s) {
  // A new text could break the order that Find relies on.
  if (FSorted) RaiseTavikException("Operation not allowed on sorted list");
  TStrings::Put(index, s);
}

void TStringList::Delete(int32_t index) {
  // Checked here as well because FreeObject uses the index unchecked, before the base Delete tests
  // it.
  CheckIndex(index);
  if (OwnsObjects) FreeObject(index);
  TStrings::Delete(index);
}

void TStringList::Clear() {
  if (OwnsObjects)
    for (int32_t i = 0; i < Count(); ++i) FreeObject(i);
  TStrings::Clear();
}

void TStringList::SetSorted(bool sorted) {
  if (sorted && !FSorted) {
    // The flag is set before sorting, so a handler called by Sort already sees a sorted list.
    // Switching it off leaves the lines in their present order.
    FSorted = true;
    Sort();
  }
  FSorted = sorted;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  FCaseSensitive = value;
  // The old order may not fit the new comparison, and a binary search over it could miss lines.
  if (FSorted) Sort();
}

void TStringList::Sort() {
  Changing();
  // Whole items move, so each object stays with its line, and equal lines keep their relative
  // order.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const TItem& a, const TItem& b) { return Compare(a.Text, b.Text) < 0; });
  Changed();
}

void TStringList::CustomSort(TCompare compare) {
  if (Count() < 2) return;
  Changing();
  // The comparison sees indexes into the list as it stands, so sort a
  // permutation and apply it once.
  std::vector<int32_t> order(FItems.size());
  std::iota(order.begin(), order.end(), 0);
  // The list stays untouched while compare runs. Lines c, a, b give the order 1, 2, 0, from which
  // a, b, c is built and swapped in.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return compare(this, a, b) < 0; });
  std::vector<TItem> sorted;
  for (int32_t i : order) sorted.push_back(FItems[static_cast<size_t>(i)]);
  FItems.swap(sorted);
  Changed();
}

}  // namespace gui
