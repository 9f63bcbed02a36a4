#include "ide/shell/ide_main.h"

#include <QApplication>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/base.h"
#include "core/initializations.h"
#include "core/threading.h"
#include "host/entry.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/component_theme.h"
#include "ide/editor/codeinsight/codetools_setup.h"
#include "ide/editor/editor_registration.h"
#include "ide/editor/showdeclaration.h"
#include "ide/controls/ide_images.h"
#include "ide/shell/form_functionlist.h"
#include "ide/ide_events.h"
#include "ide/shell/crashhandler.h"
#include "ide/shell/form_about.h"
#include "ide/shell/form_backups.h"
#include "ide/shell/form_filebrowser.h"
#include "ide/shell/form_findinfiles.h"
#include "ide/shell/form_main.h"
#include "ide/shell/form_notes.h"
#include "ide/shell/form_openexample.h"
#include "ide/shell/form_settings.h"
#include "ide/shell/form_output.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_mainmenubar.h"
#include "ide/shell/ide_mainstatusbar.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/shell/ide_tab.h"
#include "ide/shell/packages/packages_registration.h"
#include "ide/shell/scriptbackup.h"
#include "ide/shell/shell_slots.h"
#include "ide/shell/tools/tools_registration.h"
#include "ide/widgets/gui_application.h"

namespace {

QApplication* MakeIDEApplication(int& Argc, char** Argv) { return new TTavikIDEApplication(Argc, Argv); }

void MakeSlotForm(EShellForm Form) {
  auto& table = ShellSlots();
  if (table.Forms[int(Form)]) table.Made[int(Form)] = table.Forms[int(Form)](TavikMainForm);
}

}  // namespace

void RegisterIDELibraries() {
  RegisterTavikComponentTheme();
  RegisterEditCaretFlasher();
  RegisterTavikIDEEvents();
  RegisterTavikEditor();
  codeinsight::RegisterCodeinsight();
  // Stage 1 runs these in the exchange sort's order: the bars first (they
  // find the main window's menus and panels), the main window's set-up last.
  RegisterTavikMainMenuBar();
  RegisterTavikMainStatusBar();
  RegisterTavikMainToolBar();
  RegisterTavikMainForm();
  RegisterTavikPackages();
  RegisterTavikShellTools();
  RegisterTavikScriptBackup();
  TTavikShellSlots& table = ShellSlots();
  table.Forms[int(EShellForm::FindInFiles)] = [](QWidget* Main) -> QWidget* { return new TTavikFindInFilesForm(Main); };
  table.Forms[int(EShellForm::Backups)] = [](QWidget* Main) -> QWidget* { return new TTavikBackupsForm(Main); };
  table.Forms[int(EShellForm::FileBrowser)] = [](QWidget* Main) -> QWidget* { return new TTavikFileBrowserForm(Main); };
  table.Forms[int(EShellForm::Settings)] = [](QWidget* Main) -> QWidget* { return new TTavikSettingsForm(Main); };
  table.Actions[int(EShellAction::ShowSettings)] = [] {
    if (auto* settings = dynamic_cast<TTavikSettingsForm*>(ShellSlots().Made[int(EShellForm::Settings)]))
      settings->exec();
  };
  table.Forms[int(EShellForm::Notes)] = [](QWidget* Main) -> QWidget* { return new TTavikNotesForm(Main); };
  table.Forms[int(EShellForm::About)] = [](QWidget* Main) -> QWidget* { return new TTavikAboutForm(Main); };
  table.Actions[int(EShellAction::ShowAbout)] = [] {
    if (QWidget* about = ShellSlots().Made[int(EShellForm::About)]) {
      about->show();
      about->raise();
    }
  };
  table.Forms[int(EShellForm::OpenExample)] = [](QWidget* Main) -> QWidget* { return new TTavikOpenExampleForm(Main); };
  table.Actions[int(EShellAction::ShowOpenExample)] = [] { ShowShellForm(EShellForm::OpenExample); };
}

TTavikIDESession::TTavikIDESession() {
  gui::EnsureApplication(&MakeIDEApplication);
  RegisterIDELibraries();
  // Qt took the user's locale; numbers keep the program's format.
  ApplyFormatSettings();
  RunInitMethods(4);
  RunInitMethods(0);

  // The IDE's forms, in their fixed order; the ones of the libraries on top
  // of the shell come from their slots.
  new TTavikMainForm();
  new TTavikTabsForm(TavikMainForm);
  new TTavikFunctionListForm(TavikMainForm);
  MakeSlotForm(EShellForm::Notes);
  new TTavikOutputForm(TavikMainForm);
  for (EShellForm form : {EShellForm::FileBrowser, EShellForm::About, EShellForm::Settings, EShellForm::ImageString,
                          EShellForm::OpenExample, EShellForm::ShapeBox, EShellForm::Backups, EShellForm::FindInFiles,
                          EShellForm::BuildDownload, EShellForm::Packages, EShellForm::ColourPickHistory,
                          EShellForm::DebugImage, EShellForm::DebugMatrix})
    MakeSlotForm(form);

  // What the declaration look-up needs of the IDE.
  ShowDeclarationHost().OpenFile = [](const std::string& file) -> TTavikEditorTab* {
    if (TavikScriptTabsForm == nullptr || !TavikScriptTabsForm->Open(file, true)) return nullptr;
    return TavikScriptTabsForm->GetCurrentTab();
  };
  ShowDeclarationHost().CurrentTab = []() -> TTavikEditorTab* { return TavikCurrentScriptTab(); };
  ShowDeclarationHost().Images = &TavikIDEImages();

  RunInitMethods(2);
  RunInitMethods(1);
}

TTavikIDESession::~TTavikIDESession() {
  // The background start-up (code insight's declarations) uses the IDE's
  // windows and event bus: it ends first, its main-thread calls served.
  while (ThreadedInitMethodsRunning()) {
    DrainMainThreadQueue();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  delete TavikMainForm;
  ShellSlots().Made = {};
  RunInitMethods(3);
  FreeEndingRunners();
  RunInitMethods(5);
}

int TTavikIDESession::Run() {
  if (TavikMainForm == nullptr) return 1;
  QApplication::setQuitOnLastWindowClosed(true);
  return QApplication::exec();
}

namespace {

// The IDE's application on the user's display; false when there is none
// (DISPLAY unset, or a display that refuses the connection). Qt's own
// connection is the test, so none is opened and closed before it.
bool MakeIDEApplicationOnDisplay() {
  if (gui::ChooseQtPlatform() == "offscreen") return false;
  try {
    gui::EnsureApplication(&MakeIDEApplication);
  } catch (const ETavikException&) {
    return false;
  }
  return true;
}

}  // namespace

int TavikIDEMain() {
  if (!MakeIDEApplicationOnDisplay()) {
    std::fprintf(stderr, "tavik: the IDE needs an X display (DISPLAY is unset or cannot be opened)\n");
    return 1;
  }
  TTavikIDESession session;
  return session.Run();
}
