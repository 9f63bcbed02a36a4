/*
 * Connects the package windows and the automatic updater to the shell. RegisterTavikPackages fills
 * the form and action slots and adds one init method that creates the updater and one that frees
 * it. The updater reaches the shell only through the hooks set here, and those for the menu,
 * toolbar and examples do nothing while their target is missing. Closing the package form calls
 * RequestPackageUpdate, which asks the updater for another run.
 */
#include "ide/shell/packages/packages_registration.h"

#include <QMenu>

#include "core/fs.h"
#include "core/initializations.h"
#include "host/scripthooks.h"
#include "ide/controls/component_menubar.h"
#include "ide/controls/component_toolbar.h"
#include "ide/shell/form_main.h"
#include "ide/shell/form_openexample.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_mainmenubar.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/shell/packages/form_downloadtavik.h"
#include "ide/shell/packages/form_package.h"
#include "ide/shell/packages/package_autoupdater.h"
#include "ide/shell/shell_slots.h"

namespace {

// Null until CreatePackageAutoUpdater has run and again after FreePackageAutoUpdater.
TPackageAutoUpdater* Updater = nullptr;

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Opens the script in the tabs (activating a tab that has it) and, for
// "Run", runs it as the Script menu's Run item does.
void OpenPackageScript(const std::string& FileName, bool Run) {
  // The Run item is given no file name, so a failed open must stop here, or Run would act on some
  // other script.
  if (!TavikScriptTabsForm || !TavikScriptTabsForm->Open(FileName, true)) return;
  if (Run && TavikMainForm) TavikMainForm->Item("MenuItemRun")->trigger();
}

// One menu per package, found again by its name on the bar.
void BuildPackageMenu(const std::string& Name, const TStringArray& Scripts) {
  if (!TavikMainMenuBar) return;
  TTavikMenuBar* bar = TavikMainMenuBar->MenuBar;
  const QString key = Q("PackageMenu:" + Name);
  QMenu* menu = nullptr;
  for (QMenu* m : bar->GetMenus())
    if (m->objectName() == key) menu = m;
  if (!menu) {
    menu = new QMenu(bar);
    menu->setObjectName(key);
  }
  // A menu found by name still holds the entries of the previous call, which would otherwise be
  // listed twice.
  menu->clear();
  for (const std::string& script : Scripts) {
    QMenu* item = menu->addMenu(Q(TTavikPath::PathExtractNameWithoutExt(script)));
    for (const char* caption : {"Open", "Run"}) {
      const bool run = std::string(caption) == "Run";
      // Both values are captured by copy, because the loop variables are gone by the time the item
      // is clicked.
      QObject::connect(item->addAction(caption), &QAction::triggered, [script, run] { OpenPackageScript(script, run); });
    }
  }
  bar->AddMenu(Name, menu);  // the bar keeps a menu it already shows
}

void SetPackagesButton(const std::string& Hint, int32_t ImageIndex) {
  if (!TavikMainToolBar || !TavikMainToolBar->Packages) return;
  TavikMainToolBar->Packages->setToolTip(Q(Hint));
  TavikMainToolBar->Packages->SetImageIndex(ImageIndex);
  TavikMainToolBar->Packages->update();
}

void CreatePackageAutoUpdater() {
  TPackageUpdaterHooks hooks;
  hooks.Output = [](const TStringArray& Lines) {
    for (const std::string& line : Lines) OutputLine(line);
  };
  hooks.AddPackageExamples = [](const std::string& Name, const TStringArray& Files) {
    // The examples form may not have been made yet; the cast of a null pointer gives null and the
    // files are passed over.
    if (auto* examples = dynamic_cast<TTavikOpenExampleForm*>(ShellSlots().Made[int(EShellForm::OpenExample)]))
      examples->AddPackageExamples(Name, Files);
  };
  hooks.BuildPackageMenu = &BuildPackageMenu;
  hooks.SetPackagesButton = &SetPackagesButton;
  Updater = new TPackageAutoUpdater(std::move(hooks));
}

void FreePackageAutoUpdater() {
  delete Updater;
  // Cleared so that a package form closed later makes RequestPackageUpdate do nothing instead of
  // using a deleted object.
  Updater = nullptr;
}

}  // namespace

void RegisterTavikPackages() {
  // A static local is initialised once, so a repeated call neither refills the slots nor adds the
  // init methods a second time.
  static const bool registered = [] {
    auto& table = ShellSlots();
    table.Forms[int(EShellForm::Packages)] = [](QWidget* MainWindow) -> QWidget* {
      auto* form = new TTavikPackageForm(MainWindow);
      form->OnClose = &RequestPackageUpdate;
      return form;
    };
    table.Forms[int(EShellForm::BuildDownload)] = [](QWidget* MainWindow) -> QWidget* {
      return new TTavikDownloadTavikForm(MainWindow, TavikCommit());
    };
    table.Actions[int(EShellAction::ShowPackages)] = [] { ShowShellForm(EShellForm::Packages); };
    table.Actions[int(EShellAction::ShowBuildDownload)] = [] { ShowShellForm(EShellForm::BuildDownload); };
    AddInitMethod(1, &CreatePackageAutoUpdater, "PackageAutoUpdater", 0);
    AddInitMethod(3, &FreePackageAutoUpdater, "PackageAutoUpdater", 0);
    return true;
  }();
  (void)registered;
}

void RequestPackageUpdate() {
  if (Updater) Updater->RequestRun(0);
}
