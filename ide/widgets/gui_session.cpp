/*
 * Saves and restores the properties that a form's session list names, as text in an INI file. Save
 * and Restore walk the same path: Elements splits the list, Resolve turns an element into a
 * component and a property name, and a search through the StoredProperties table finds the entry
 * whose name matches and whose class fits the object. The entries are built by Prop, IntProp and
 * BoolProp, which hide the concrete class behind a dynamic_cast and convert numbers and flags to
 * and from text. Save gathers the values and writes the file at the end, while Restore sets
 * properties one after another as it reads them.
 */
#include "ide/widgets/gui_session.h"

#include <functional>

#include "core/base.h"
#include "core/ini.h"
#include "core/vartype_string.h"
#include "ide/widgets/gui_forms.h"
#include "ide/widgets/gui_stdctrls.h"

namespace gui {

namespace {

// A stored property: how to read it as text and set it from text, for
// objects of one class and its descendants.
struct TStoredProperty {
  // Matched with SameText, and not unique in the table: the class test in Get and Set decides
  // between entries of one name.
  const char* Name;
  std::function<bool(TComponent*, std::string&)> Get;   // false: not this class
  std::function<bool(TComponent*, const std::string&)> Set;
};

// The whole text has to be a number: "12" gives 12, while "12px" stops after 2 of its 4 characters
// and raises. Empty text makes std::stol throw, which is caught and ends in the same message.
int32_t ToInt(const std::string& text) {
  try {
    size_t used = 0;
    const long value = std::stol(text, &used);
    if (used == text.size()) return static_cast<int32_t>(value);
  } catch (const std::exception&) {
  }
  RaiseTavikException("\"%s\" is not a valid integer value", text);
}

// Never raises, unlike ToInt: text that is neither "True" nor "1", empty text included, counts as
// false.
bool ToBool(const std::string& text) { return SameText(text, "True") || text == "1"; }

// Wraps typed accessors so that one table can serve unrelated classes. The result tells only
// whether the object is a C; when it is not, the accessor is not called and out keeps its value,
// so the caller can go on to the next entry.
template <class C, class G, class S>
TStoredProperty Prop(const char* name, G get, S set) {
  return {name,
          [get](TComponent* c, std::string& out) {
            auto* o = dynamic_cast<C*>(c);
            if (o != nullptr) out = get(*o);
            return o != nullptr;
          },
          [set](TComponent* c, const std::string& in) {
            auto* o = dynamic_cast<C*>(c);
            if (o != nullptr) set(*o, in);
            return o != nullptr;
          }};
}

// C has to be named by the caller, G and S are deduced. ToInt runs inside the setter, after the
// class test, so bad text raises only for an entry that fits the object.
template <class C, class G, class S>
TStoredProperty IntProp(const char* name, G get, S set) {
  return Prop<C>(name, [get](C& o) { return std::to_string(get(o)); }, [set](C& o, const std::string& s) { set(o, ToInt(s)); });
}

// Writes "True" or "False", both of which ToBool reads back to the same flag.
template <class C, class G, class S>
TStoredProperty BoolProp(const char* name, G get, S set) {
  return Prop<C>(name, [get](C& o) { return std::string(get(o) ? "True" : "False"); },
                 [set](C& o, const std::string& s) { set(o, ToBool(s)); });
}

// The table is searched from the top and the first entry with a fitting name and class wins.
// "Text" stands there twice: for a combo box the edit's entry reports a wrong class and the search
// moves on to the combo box's. A new property needs only a new entry here.
const std::vector<TStoredProperty>& StoredProperties() {
  static const std::vector<TStoredProperty> table = {
      IntProp<TControl>("Left", [](TControl& c) { return c.Left(); }, [](TControl& c, int32_t v) { c.SetLeft(v); }),
      IntProp<TControl>("Top", [](TControl& c) { return c.Top(); }, [](TControl& c, int32_t v) { c.SetTop(v); }),
      IntProp<TControl>("Width", [](TControl& c) { return c.Width(); }, [](TControl& c, int32_t v) { c.SetWidth(v); }),
      IntProp<TControl>("Height", [](TControl& c) { return c.Height(); }, [](TControl& c, int32_t v) { c.SetHeight(v); }),
      IntProp<TControl>("ClientWidth", [](TControl& c) { return c.ClientWidth(); },
                        [](TControl& c, int32_t v) { c.SetClientWidth(v); }),
      IntProp<TControl>("ClientHeight", [](TControl& c) { return c.ClientHeight(); },
                        [](TControl& c, int32_t v) { c.SetClientHeight(v); }),
      BoolProp<TControl>("Visible", [](TControl& c) { return c.Visible(); }, [](TControl& c, bool v) { c.SetVisible(v); }),
      BoolProp<TControl>("Enabled", [](TControl& c) { return c.Enabled(); }, [](TControl& c, bool v) { c.SetEnabled(v); }),
      Prop<TCustomEdit>("Text", [](TCustomEdit& e) { return e.Text(); },
                        [](TCustomEdit& e, const std::string& s) { e.SetText(s); }),
      Prop<TCustomComboBox>("Text", [](TCustomComboBox& e) { return e.Text(); },
                            [](TCustomComboBox& e, const std::string& s) { e.SetText(s); }),
      Prop<TControl>("Caption", [](TControl& c) { return c.Caption(); },
                     [](TControl& c, const std::string& s) { c.SetCaption(s); }),
      Prop<TControl>("Hint", [](TControl& c) { return c.Hint(); }, [](TControl& c, const std::string& s) { c.SetHint(s); }),
      BoolProp<TCustomCheckBox>("Checked", [](TCustomCheckBox& c) { return c.Checked(); },
                                [](TCustomCheckBox& c, bool v) { c.SetChecked(v); }),
      IntProp<TCustomListBox>("ItemIndex", [](TCustomListBox& c) { return c.ItemIndex(); },
                              [](TCustomListBox& c, int32_t v) { c.SetItemIndex(v); }),
      IntProp<TCustomComboBox>("ItemIndex", [](TCustomComboBox& c) { return c.ItemIndex(); },
                               [](TCustomComboBox& c, int32_t v) { c.SetItemIndex(v); }),
      IntProp<TComponent>("Tag", [](TComponent& c) { return c.Tag; }, [](TComponent& c, int32_t v) { c.Tag = v; }),
  };
  return table;
}

// The object and property an element names: "Prop" is the form's,
// "Name.Prop" the form's component of that name.
std::pair<TComponent*, std::string> Resolve(TCustomForm& form, const std::string& element) {
  // The last dot separates the two parts: "Edit1.Text" splits at 5 into component "Edit1" and
  // property "Text".
  const size_t dot = element.rfind('.');
  if (dot == std::string::npos) return {&form, element};
  TComponent* c = form.FindComponent(element.substr(0, dot));
  if (c == nullptr) RaiseTavikException("Session property \"%s\": no component \"%s\"", element, element.substr(0, dot));
  return {c, element.substr(dot + 1)};
}

// Marked noreturn so that callers need no path after it; they reach it when no table entry matched
// both name and class.
[[noreturn]] void Unknown(const std::string& element) {
  RaiseTavikException("Session property \"%s\" cannot be stored", element);
}

}  // namespace

// Elements reads such a list back, so a thing must not itself contain ";" or it would come back as
// two.
std::string JoinSessionList(const std::vector<std::string>& things) {
  std::string text;
  for (const std::string& t : things) text += t + ";";
  return text;
}

TIniPropStorage::TIniPropStorage(TCustomForm* form) : TComponent(form), FForm(form) {}

// Splits at ";", trims the pieces and drops empty ones: "Width; Edit1.Text;;" gives "Width" and
// "Edit1.Text".
std::vector<std::string> TIniPropStorage::Elements() const {
  std::vector<std::string> list;
  std::string item;
  // The added ";" closes the last element when the list does not end in one; if it does, the extra
  // piece is empty and is dropped.
  for (char ch : FForm->SessionProperties + ";") {
    if (ch != ';') {
      item += ch;
      continue;
    }
    item = StringTrim(item);
    if (!item.empty()) list.push_back(item);
    item.clear();
  }
  return list;
}

std::string TIniPropStorage::Section() const { return FForm->Name().empty() ? FForm->ClassName() : FForm->Name(); }

// An element that cannot be resolved or stored raises before UpdateFile is reached.
void TIniPropStorage::Save() {
  TTavikIniFile ini(IniFileName, true);
  if (!ini.Readable()) RaiseTavikException("Unable to read \"%s\"", IniFileName);
  for (const std::string& element : Elements()) {
    auto [object, name] = Resolve(*FForm, element);
    std::string value;
    bool found = false;
    // Get both tests the class and fetches the value, so value is filled only when the entry fits.
    for (const TStoredProperty& p : StoredProperties())
      if (SameText(p.Name, name) && p.Get(object, value)) {
        found = true;
        break;
      }
    if (!found) Unknown(element);
    // The key is the full element, which keeps "Edit1.Text" and "Edit2.Text" apart within the
    // form's one section.
    ini.WriteString(Section(), element, value);
  }
  if (!ini.UpdateFile()) RaiseTavikException("Unable to write \"%s\"", IniFileName);
}

// Properties are set in list order, and a raise midway leaves the earlier ones already changed.
// Setters apply their own checks: an ItemIndex of 3 for a list box holding three items raises, so
// lists have to be filled before this is called.
void TIniPropStorage::Restore() {
  TTavikIniFile ini(IniFileName);
  if (!ini.Readable()) RaiseTavikException("Unable to read \"%s\"", IniFileName);
  for (const std::string& element : Elements()) {
    // Resolved before the file is asked, so a missing component raises even when the file has no
    // value for it. An unknown property shows up only when the file does hold one.
    auto [object, name] = Resolve(*FForm, element);
    // What the file does not hold keeps its value.
    if (!ini.ValueExists(Section(), element)) continue;
    const std::string value = ini.ReadString(Section(), element, "");
    bool found = false;
    // Set converts the text too, so a number that does not parse raises from here instead of
    // trying further entries.
    for (const TStoredProperty& p : StoredProperties())
      if (SameText(p.Name, name) && p.Set(object, value)) {
        found = true;
        break;
      }
    if (!found) Unknown(element);
  }
}

}  // namespace gui
