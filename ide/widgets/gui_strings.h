// String lists: lines with an object each, "Name=Value" access, the text
// form, sorting and change notification. Lists live on the thread that uses
// them; controls keep their items in a list that forwards each change to
// the widget.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/widgets/gui_object.h"

namespace gui {

class TStream;

class TStrings : public TObject {
  GUI_CLASS(TStrings, TObject)
public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const std::string& Get(int32_t index) const;
  virtual void Put(int32_t index, const std::string& s);
  TObject* GetObject(int32_t index) const;
  void PutObject(int32_t index, TObject* object);

  virtual int32_t Add(const std::string& s);
  int32_t AddObject(const std::string& s, TObject* object);
  void AddStrings(const TStrings& other);
  void AddStrings(const std::vector<std::string>& lines);
  virtual void Insert(int32_t index, const std::string& s);
  void InsertObject(int32_t index, const std::string& s, TObject* object);
  virtual void Delete(int32_t index);
  virtual void Clear();
  void Exchange(int32_t a, int32_t b);
  void Move(int32_t from, int32_t to);
  bool Equals(const TStrings& other) const;

  virtual int32_t IndexOf(const std::string& s) const;
  int32_t IndexOfName(const std::string& name) const;
  int32_t IndexOfObject(const TObject* object) const;

  std::string Name(int32_t index) const;
  std::string Value(const std::string& name) const;
  void SetValue(const std::string& name, const std::string& value);
  std::string ValueFromIndex(int32_t index) const;
  void SetValueFromIndex(int32_t index, const std::string& value);

  // Every line followed by a line feed.
  std::string Text() const;
  // Splits at LF, CR LF and CR.
  void SetText(const std::string& text);
  std::vector<std::string> ToStringArray() const;

  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  void BeginUpdate();
  void EndUpdate();

protected:
  struct TItem {
    std::string Text;
    TObject* Object = nullptr;
  };
  std::vector<TItem> FItems;
  int32_t FUpdateCount = 0;

  void CheckIndex(int32_t index) const;
  // Around every change; Changed runs once per outermost update.
  virtual void Changing() {}
  virtual void Changed() {}
  virtual bool SameString(const std::string& a, const std::string& b) const;
  void InsertItem(int32_t index, const std::string& s, TObject* object);
};

class TStringList : public TStrings {
  GUI_CLASS(TStringList, TStrings)
public:
  ~TStringList() override;
  bool Sorted() const { return FSorted; }
  void SetSorted(bool sorted);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  bool OwnsObjects = false;
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  int32_t Add(const std::string& s) override;
  void Insert(int32_t index, const std::string& s) override;
  void Put(int32_t index, const std::string& s) override;
  void Delete(int32_t index) override;
  void Clear() override;
  int32_t IndexOf(const std::string& s) const override;
  // Binary search in a sorted list, linear otherwise; index is where s is
  // or would go.
  bool Find(const std::string& s, int32_t& index) const;
  void Sort();
  using TCompare = int32_t (*)(TStringList* list, int32_t a, int32_t b);
  void CustomSort(TCompare compare);

protected:
  void Changing() override;
  void Changed() override;
  bool SameString(const std::string& a, const std::string& b) const override;

private:
  bool FSorted = false;
  bool FCaseSensitive = false;
  int Compare(const std::string& a, const std::string& b) const;
  void FreeObject(int32_t index);
};

}  // namespace gui
