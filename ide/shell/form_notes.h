// The notes pad: free text kept in General.Notes between IDE runs. The
// text goes to the settings file a few seconds after each change, so a
// crash loses at most the last moments of typing.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

class TManagedTavikSetting;
class TTavikMemo;

class TTavikNotesForm : public QWidget {
public:
  explicit TTavikNotesForm(QWidget* Parent = nullptr);
  ~TTavikNotesForm() override;
  TTavikMemo* Memo;  // wraps its lines

  // Puts the memo's text into General.Notes now.
  void Store();

private:
  // Shows notes read from the store; undo goes back no further than them.
  void Load(const std::string& Text);

  std::unique_ptr<TManagedTavikSetting> FNotesHandler;
};
