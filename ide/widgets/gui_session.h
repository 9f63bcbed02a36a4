// Form sessions: the properties a form's session list names ("Width;",
// "Edit1.Text;") written to and read back from an INI file. The section is
// the form's name (its class name when it has none); each key is the list's
// element as written, each value the property's text.
#pragma once

#include <string>
#include <vector>

#include "ide/widgets/gui_object.h"

namespace gui {

class TCustomForm;

class TIniPropStorage : public TComponent {
  GUI_CLASS(TIniPropStorage, TComponent)
public:
  // The form owns the storage and is the one it stores.
  explicit TIniPropStorage(TCustomForm* form);
  std::string IniFileName;
  // Raise for an element naming no component or no stored property, and
  // for a file that cannot be written or read.
  void Save();
  void Restore();

private:
  TCustomForm* FForm;
  std::vector<std::string> Elements() const;
  std::string Section() const;
};

// "a;b;" for {"a", "b"}: every element followed by ";".
std::string JoinSessionList(const std::vector<std::string>& things);

}  // namespace gui
