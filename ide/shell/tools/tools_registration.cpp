#include "ide/shell/tools/tools_registration.h"

#include <QWidget>

#include "core/initializations.h"
#include "host/scriptcommunication.h"
#include "ide/shell/aca.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/shell/shell_slots.h"
#include "ide/shell/tools/areaselector.h"
#include "ide/shell/tools/colorpicker.h"
#include "ide/shell/tools/debugimage.h"
#include "ide/shell/tools/dtmeditor.h"
#include "ide/shell/tools/form_colorpickhistory.h"
#include "ide/shell/tools/form_imagestring.h"
#include "ide/shell/tools/form_shapebox.h"
#include "ide/shell/tools/mouselogger.h"
#include "ide/shell/tools/windowselector.h"

namespace {

template <class T>
void Create(T*& Global) {
  if (Global == nullptr) Global = new T();
}

template <class T>
void Free(T*& Global) {
  delete Global;
  Global = nullptr;
}

void CreateColorPicker() { Create(TavikColorPicker); }
void FreeColorPicker() { Free(TavikColorPicker); }
void CreateWindowSelector() { Create(TavikWindowSelector); }
void FreeWindowSelector() { Free(TavikWindowSelector); }
void CreateAreaSelector() { Create(TavikAreaSelector); }
void FreeAreaSelector() { Free(TavikAreaSelector); }

// The debug windows exist before the main window; the shell docks them as
// the forms of their slots.
void CreateDebugWindows() {
  Create(TavikDebugImageForm);
  Create(TavikDebugMatrixForm);
}

// A capture of the tool bar's target, or of the desktop without one, taken
// each time the tool asks.
TTavikImage* CaptureTarget() {
  const uint64_t window = TavikMainToolBar != nullptr ? TavikMainToolBar->GetSelectedWindowOrDesktop() : 0;
  return TTavikImage::CreateFromWindow(window).release();
}

// Tools opened from the menu come new each time and go when closed.
void ShowNewTool(TTavikToolForm* Tool) {
  Tool->FreeOnClose = true;
  Tool->show();
}

void FillSlots() {
  TTavikShellSlots& table = ShellSlots();
  table.Forms[int(EShellForm::ColourPickHistory)] = [](QWidget* Main) -> QWidget* {
    TavikColorPickHistoryForm = new TTavikColorPickHistoryForm(Main);
    return TavikColorPickHistoryForm;
  };
  table.Forms[int(EShellForm::DebugImage)] = [](QWidget*) -> QWidget* { return TavikDebugImageForm; };
  table.Forms[int(EShellForm::DebugMatrix)] = [](QWidget*) -> QWidget* { return TavikDebugMatrixForm; };
  table.ReceiveDebugImage = [](TTavikIPCInputStream& Input) {
    if (TavikDebugImageForm != nullptr) TavikDebugImageForm->ReceiveImage(Input);
    else ReadDebugImage(Input);
  };
  table.ReceiveDebugMatrix = [](TTavikIPCInputStream& Input) {
    if (TavikDebugMatrixForm != nullptr) TavikDebugMatrixForm->ReceiveImage(Input);
    else ReadDebugMatrix(Input);
  };
  table.DebugImageSetMaxSize = [](int Width, int Height) {
    if (TavikDebugImageForm != nullptr) TavikDebugImageForm->SetMaxSize(Width, Height);
  };
  table.DebugImageClose = [] {
    if (TavikDebugImageForm != nullptr) TavikDebugImageForm->CloseWindow();
  };
  table.DebugImageDisplay = [](int Width, int Height) {
    if (TavikDebugImageForm != nullptr) TavikDebugImageForm->SetSize(Width, Height, true);
  };
  table.DebugImageDisplayXY = [](int X, int Y, int Width, int Height) {
    if (TavikDebugImageForm == nullptr) return;
    TavikDebugImageForm->move(X, Y);
    TavikDebugImageForm->SetSize(Width, Height, true);
  };
  table.Forms[int(EShellForm::ImageString)] = [](QWidget* Main) -> QWidget* { return new TTavikImageStringForm(Main); };
  table.Forms[int(EShellForm::ShapeBox)] = [](QWidget* Main) -> QWidget* { return new TTavikShapeBoxForm(Main); };
  table.Actions[int(EShellAction::ShowImageToString)] = [] { ShowShellForm(EShellForm::ImageString); };
  table.Actions[int(EShellAction::ShowShapeBox)] = [] { ShowShellForm(EShellForm::ShapeBox); };
  table.Actions[int(EShellAction::NewDTMEditor)] = [] { ShowNewTool(new TTavikDTMEditorNew(&CaptureTarget)); };
  table.Actions[int(EShellAction::NewColourAid)] = [] { ShowNewTool(new TTavikACA(TTavikToolForm::TImageGetter(&CaptureTarget))); };
  table.Actions[int(EShellAction::ColourPicker)] = [] {
    if (TavikColorPicker != nullptr) TavikColorPicker->Pick();
  };
  table.Actions[int(EShellAction::TargetSelector)] = [] {
    if (TavikWindowSelector != nullptr) TavikWindowSelector->Select();
  };
  table.Actions[int(EShellAction::StartMouseLogger)] = [] { Create(TavikMouseLogger); };
  table.Actions[int(EShellAction::StopMouseLogger)] = [] { Free(TavikMouseLogger); };
  table.Actions[int(EShellAction::AreaSelector)] = [] {
    if (TavikAreaSelector != nullptr) TavikAreaSelector->Select();
  };
}

}  // namespace

void RegisterTavikShellTools() {
  static const bool registered = [] {
    AddInitMethod(0, &CreateDebugWindows, "DebugImage", 0);
    AddInitMethod(1, &CreateColorPicker, "TavikColorPicker", 0);
    AddInitMethod(3, &FreeColorPicker, "TavikColorPicker", 0);
    AddInitMethod(1, &CreateWindowSelector, "TavikWindowSelector", 0);
    AddInitMethod(3, &FreeWindowSelector, "TavikWindowSelector", 0);
    AddInitMethod(1, &CreateAreaSelector, "TavikAreaSelector", 0);
    AddInitMethod(3, &FreeAreaSelector, "TavikAreaSelector", 0);
    return true;
  }();
  (void)registered;
  FillSlots();
}
