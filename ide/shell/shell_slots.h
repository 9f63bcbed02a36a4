// What the shell opens of the libraries built on top of it (the target
// tools, the debug windows, the packages): the shell cannot link them, so
// they fill these slots from their registration functions, which the IDE's
// entry calls before any form exists. An empty slot leaves its button, menu
// item or channel message without effect.
#pragma once

#include <array>
#include <functional>

class QWidget;
class TTavikIPCInputStream;

// The windows made with the IDE's forms, in the order they are created
// (after the main, tabs, function list and output windows). The dockable
// ones are docked with their View menu item; the rest are plain windows.
enum class EShellForm {
  Notes,
  FileBrowser,
  About,
  Settings,
  ImageString,
  OpenExample,
  ShapeBox,
  Backups,
  FindInFiles,
  BuildDownload,
  Packages,
  ColourPickHistory,
  DebugImage,
  DebugMatrix,
  Count
};

// What a button or menu item of the shell starts.
enum class EShellAction {
  ShowPackages,       // tool bar "Open Packages", Tools > Packages
  ShowBuildDownload,  // Tools > Download Tavik ...
  ShowAbout,          // Help > About
  ShowSettings,       // Tools > Settings
  ShowOpenExample,    // File > Open Example ...
  ShowImageToString,  // Tools > Image To String
  ShowShapeBox,       // Tools > Shape Box
  NewColourAid,       // Tools > ACA
  NewDTMEditor,       // Tools > DTM Editor
  ColourPicker,       // tool bar "Color Picker"
  TargetSelector,     // a mouse press on the tool bar's "Target Selector"
  AreaSelector,       // tool bar "Area Selector"
  StartMouseLogger,   // main window set-up
  StopMouseLogger,    // main window destruction
  Count
};

struct TTavikShellSlots {
  // Makes the form with the given parent (the main window); null leaves it out.
  std::array<std::function<QWidget*(QWidget* MainWindow)>, int(EShellForm::Count)> Forms;
  std::array<std::function<void()>, int(EShellAction::Count)> Actions;

  // The channel's streamed messages, on the channel's reader thread: the
  // image or matrix follows on Input and must be read whole. Empty slots
  // read and drop the data (the channel stays in step).
  std::function<void(TTavikIPCInputStream& Input)> ReceiveDebugImage;
  std::function<void(TTavikIPCInputStream& Input)> ReceiveDebugMatrix;
  // The debug-image window's main-thread messages.
  std::function<void(int Width, int Height)> DebugImageSetMaxSize;
  std::function<void()> DebugImageClose;
  std::function<void(int Width, int Height)> DebugImageDisplay;
  std::function<void(int X, int Y, int Width, int Height)> DebugImageDisplayXY;

  // The forms the shell made from Forms, null where a slot was empty.
  std::array<QWidget*, int(EShellForm::Count)> Made{};
};

TTavikShellSlots& ShellSlots();
// Runs the action when its slot is filled.
void RunShellAction(EShellAction Action);
// Shows, raises and activates the form made from the slot, when there is one.
void ShowShellForm(EShellForm Form);
