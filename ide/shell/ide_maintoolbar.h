// The main tool bar: file buttons, the script buttons kept in step with the
// current script's state, the target tools and the packages button; and the
// target window the window selector chose, which every run receives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/scriptcommunication.h"

class TManagedEvent;
class TManagedTavikSetting;
class TTavikToolbar;
class TTavikToolButton;
class TTavikDropToolButton;

class TTavikMainToolBar {
public:
  TTavikMainToolBar();
  ~TTavikMainToolBar();

  void UpdateScriptButtons(ETavikScriptState State);
  // The selected window when set and still valid, else the desktop's.
  uint64_t GetSelectedWindowOrDesktop() const;

  TTavikToolbar* ToolBar;
  TTavikToolButton *New, *Open, *Save, *SaveAll, *Compile, *Run, *Pause, *Stop, *ColorPicker, *TargetSelector,
      *AreaSelector, *ClearOutput, *Packages;
  TTavikDropToolButton* OpenRecent;

private:
  void ScriptAction(int Action);
  void PlaceToolBar(const std::string& Position);
  void DoTabChange(void* Sender);
  void DoTabModified(void* Sender);
  void DoScriptStateChange(void* Sender);

  std::vector<std::unique_ptr<TManagedEvent>> FEvents;
  std::vector<std::unique_ptr<TManagedTavikSetting>> FSettings;
};

extern TTavikMainToolBar* TavikMainToolBar;

// The chosen target, as stored (0: none). Written on the main thread by the
// window selector, read by the script channel's reader threads.
uint64_t ToolbarSelectedWindow();
int32_t ToolbarSelectedWindowPID();
void SetToolbarSelectedWindow(uint64_t Window, int32_t PID);

void RegisterTavikMainToolBar();
