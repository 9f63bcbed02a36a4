/*
 * Builds the IDE's main window and controls its life from start to close. The constructor makes
 * the menus and the docking object. Setup runs later as a registered init step: it ties settings
 * to menu items, docks the tool windows, restores the layout and queues the command line. Menu
 * actions keep little logic of their own: they click tool bar buttons, send editor commands or run
 * shell actions, and look up the current tab when triggered. Closing first gets the settings
 * written, then closes the tabs. The destructor stores what is left.
 */
#include "ide/shell/form_main.h"

#include "ide/editor/editor.h"

#include <utility>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QEventLoop>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>

#include "core/env.h"
#include "core/fs.h"
#include "core/initializations.h"
#include "core/processes.h"
#include "core/settings.h"
#include "core/vartype_string.h"
#include "host/commandline.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_images.h"
#include "ide/controls/component_tabcontrol.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/component_toolbar.h"
#include "ide/controls/dialog.h"
#include "ide/controls/ide_images.h"
#include "ide/editor/simpleformatter.h"
#include "ide/ide_events.h"
#include "ide/shell/crashhandler.h"
#include "ide/shell/dockinghelpers.h"
#include "ide/shell/form_functionlist.h"
#include "ide/shell/form_output.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/shell/ide_tab.h"
#include "ide/shell/settings_writer.h"
#include "ide/shell/shell_slots.h"
#include "ide/widgets/gui_application.h"
#include "target/platform/nativeinterface.h"
#include "target/platform/process.h"

// Set as the last step of the constructor and cleared as the last step of the destructor body, so
// the free functions here test it for null and do nothing, or raise, outside that span.
TTavikMainForm* TavikMainForm = nullptr;

namespace {

constexpr size_t RECENT_FILES_MAX = 10;
constexpr size_t RECENT_CAPTION_MAX = 80;

// Parent owns the menu, so no caller deletes it.
QMenu* NewMenu(QWidget* Parent) {
  auto* menu = new QMenu(Parent);
  menu->setStyle(TavikMenuStyle());
  return menu;
}

// Takes a pointer to the button member rather than a button, so the tool bar is read when the menu
// item fires. A menu item thus does what its button does, and a disabled button makes the item do
// nothing.
void ClickToolButton(TTavikToolButton* TTavikMainToolBar::*Button) {
  if (TavikMainToolBar != nullptr && (TavikMainToolBar->*Button)->isEnabled()) (TavikMainToolBar->*Button)->Click();
}

// Null is a normal result here, without a tabs form as well as without a current editor, so
// callers test it.
TTavikEditor* CurrentEditor() {
  return TavikScriptTabsForm != nullptr ? TavikScriptTabsForm->GetCurrentEditor() : nullptr;
}

// Work is a plain function pointer, so only lambdas without captures fit. Without a current editor
// nothing runs.
void WithEditor(void (*Work)(TTavikEditor&)) {
  if (TTavikEditor* editor = CurrentEditor()) Work(*editor);
}

// Menu actions reach the text as editor commands, so the command hooks of
// the plug-ins see them as they see a key.
void RunEditorCommand(int Command, bool Editing) {
  // Editing marks commands that change the text, which a read-only editor must not get. Copy and
  // Select All pass false and still work there.
  if (TTavikEditor* editor = CurrentEditor(); editor != nullptr && !(Editing && editor->isReadOnly()))
    editor->ExecuteCommand(Command);
}

// Windows, not popups or tool tips, take the IDE's font size.
bool IsForm(const QWidget* Widget) {
  // Child widgets stop here. They take their font from the window that holds them unless they set
  // one of their own.
  if (!Widget->isWindow()) return false;
  const Qt::WindowType type = Widget->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop && type != Qt::SplashScreen;
}

// Starts from the form's own font, so only the size changes and family and weight stay.
void SetFormFontSize(QWidget* Form, int Size) {
  QFont font = Form->font();
  // 0: the platform's own size.
  font.setPointSize(Size > 0 ? Size : QApplication::font().pointSize());
  Form->setFont(font);
}

// Every form made while General.CustomFontSize is set takes it, once, when
// it is first polished.
class TNewFormFontSize final : public QObject {
public:
  // A filter on the application object sees the events of every object in the GUI thread, which is
  // how it meets forms that no code here knows about.
  explicit TNewFormFontSize(QObject* Owner) : QObject(Owner) { qApp->installEventFilter(this); }
  ~TNewFormFontSize() override { qApp->removeEventFilter(this); }
  // 0 switches the filter off. The CustomFontSize handler in Setup keeps this equal to the
  // setting.
  int Size = 0;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // The order of the tests matters: the casts below are valid only once isWidgetType has said
    // yes, and the cheap tests come first because this runs for each event in the program.
    if (Event->type() == QEvent::Polish && Size > 0 && Watched->isWidgetType() &&
        IsForm(static_cast<QWidget*>(Watched)))
      SetFormFontSize(static_cast<QWidget*>(Watched), Size);
    // False lets the event go on to its receiver. True would swallow the polish.
    return false;
  }
};

// Formats the selection if there is one, else the whole text. Read-only editors are left alone,
// and an error from the formatter ends in a dialog instead of leaving the menu action.
void FormatCurrentScript() {
  TTavikEditor* editor = CurrentEditor();
  if (editor == nullptr || editor->isReadOnly()) return;
  try {
    // Spans the clear and the insert together. As a local object it also ends when the formatter
    // throws, before the dialog opens.
    const TUndoBlock undo(editor);
    if (editor->hasSelectedText()) {
      // The formatted text is an argument, so it is complete before the selection is touched. An
      // exception leaves the selection as it was.
      editor->replaceSelectedText(QString::fromStdString(FormatScript(editor->selectedText().toStdString())));
    } else {
      // Formatted first: a formatter error leaves the text as it was.
      const std::string formatted = FormatScript(editor->Text());
      editor->SendScintilla(QsciScintilla::SCI_CLEARALL);
      editor->insert(QString::fromStdString(formatted));
    }
  } catch (const std::exception& e) {
    TavikDialog(ETavikDialogIcon::ERROR, DialogButton(ETavikDialogButton::OK), "Tavik",
                std::string("Exception while formatting script: ") + e.what());
  }
}

// A whole number and nothing else.
bool ParseLineNumber(const std::string& Text, int& Number) {
  // Spaces around the number are allowed. " 12 " gives 12, while "12a" fails because parsing stops
  // at the "a" before the end. An empty answer and a number too large for int fail too. A minus
  // sign is accepted, a plus sign is not. Number may have been written even when the result is
  // false, so read it only on true.
  const std::string trimmed = StringTrim(Text);
  const char* end = trimmed.data() + trimmed.size();
  const auto [at, error] = std::from_chars(trimmed.data(), end, Number);
  return !trimmed.empty() && error == std::errc() && at == end;
}

// The tray used when the desktop has one. FIcon is a member and also a child of Owner, so this
// object has to be destroyed before Owner deletes its children. As a member of the main form it
// is.
class TQtTray final : public TTavikTray {
public:
  TQtTray(QWidget* Owner, QMenu* Popup, std::function<void()> OnClick) : FIcon(Owner) {
    FIcon.setContextMenu(Popup);
    FIcon.setIcon(QIcon(QPixmap::fromImage(TavikIDEImages().Image(40, 32))));
    // The connection has no context object and lives as long as FIcon. OnClick is captured by
    // value, since the constructor's parameter is gone by the time of a click.
    QObject::connect(&FIcon, &QSystemTrayIcon::activated, [OnClick](QSystemTrayIcon::ActivationReason reason) {
      // Only a plain click counts. The other reasons, such as the request for the context menu,
      // are ignored here.
      if (reason == QSystemTrayIcon::Trigger) OnClick();
    });
  }
  void SetVisible(bool Visible) override { FIcon.setVisible(Visible); }
  void ShowBalloon(const std::string& Title, const std::string& Message, int Timeout) override {
    FIcon.showMessage(QString::fromStdString(Title), QString::fromStdString(Message), QSystemTrayIcon::Information,
                      Timeout);
  }

private:
  QSystemTrayIcon FIcon;
};

// Qt's status bar keeps a strip above and around its items and paints it,
// and the frames of its items, in the style's light colours: the holder
// paints all of it in the theme's frame colour instead, so only the bar's
// own panels show.
class TStatusBarHolder final : public QStatusBar {
public:
  // The theme has to exist before the first paintEvent, which reads it without a test.
  explicit TStatusBarHolder(QWidget* Parent) : QStatusBar(Parent) { EnsureTavikComponentTheme(); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(TavikComponentTheme->ColorFrame));
  }
};

// Stands in where there is no system tray, so callers use the same interface and need not ask
// whether an icon is there.
class TNoTray final : public TTavikTray {
public:
  void SetVisible(bool) override {}
  void ShowBalloon(const std::string&, const std::string&, int) override {}
};

// The init step that RegisterTavikMainForm adds. The form must have been constructed by then, and
// raising makes a wrong start order show at once.
void RunMainFormSetup() {
  if (TavikMainForm == nullptr) RaiseTavikException("TavikForm is nil");
  TavikMainForm->Setup();
}

}  // namespace

// Never returns null. Without a system tray, Popup and OnClick go unused.
std::unique_ptr<TTavikTray> TTavikTray::Create(QWidget* Owner, QMenu* Popup, std::function<void()> OnClick) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return std::make_unique<TNoTray>();
  return std::make_unique<TQtTray>(Owner, Popup, std::move(OnClick));
}

// Shortens a long path by cutting out its middle. Take 100 characters that begin "/srv/data/": the
// second separator is at index 4, so head is 5 and start is "/srv/...", 8 characters. The last 72
// characters follow, which makes 80.
std::string RecentFileCaption(const std::string& Path) {
  if (Path.size() <= RECENT_CAPTION_MAX) return Path;
  // The start through the second separator, looking no further than 40
  // characters before the end.
  const size_t limit = Path.size() - 40;
  size_t head = 0;
  int separators = 0;
  for (size_t i = 0; i < limit && separators < 2; i++)
    if (Path[i] == '/') {
      separators++;
      head = i + 1;
    }
  // With fewer than two separators in reach no directory is kept: the caption is "..." and the
  // last 77 characters.
  if (separators < 2) head = 0;
  const std::string start = Path.substr(0, head) + "...";
  return start + Path.substr(Path.size() - (RECENT_CAPTION_MAX - start.size()));
}

// Keeps the newest first and each path once. Adding c to a, b, c gives c, a, b, and an eleventh
// path pushes out the oldest. Path must not refer to an element of Files, because erasing moves
// the elements.
void AddRecentFileTo(TStringArray& Files, const std::string& Path) {
  std::erase(Files, Path);
  Files.insert(Files.begin(), Path);
  if (Files.size() > RECENT_FILES_MAX) Files.resize(RECENT_FILES_MAX);
}

void SetMainFormCaption(const std::string& Caption) {
  // A title bar shows a few hundred characters at most, and the X server
  // refuses a title beyond its request size, which ends the connection.
  constexpr qsizetype MAX_CAPTION_LENGTH = 500;
  QString caption = QString::fromStdString(Caption);
  if (caption.size() > MAX_CAPTION_LENGTH) {
    // Lengths count UTF-16 units, and a character outside the basic plane takes two. If the last
    // unit kept, at index 499, is the first half of such a pair, the cut moves to 499 units so
    // that no half character is left before the ellipsis.
    const qsizetype keep = caption[MAX_CAPTION_LENGTH - 1].isHighSurrogate() ? MAX_CAPTION_LENGTH - 1 : MAX_CAPTION_LENGTH;
    caption = caption.left(keep) + QChar(0x2026);
  }
  if (TavikMainForm != nullptr) TavikMainForm->setWindowTitle(caption);
}

// TrayIcon is made in Setup, so a balloon asked for earlier is dropped without an error.
void ShowMainFormBalloon(const std::string& Title, const std::string& Message, int Timeout) {
  if (TavikMainForm != nullptr && TavikMainForm->TrayIcon) TavikMainForm->TrayIcon->ShowBalloon(Title, Message, Timeout);
}

TTavikMainForm::TTavikMainForm() {
  setWindowTitle("Tavik");
  setObjectName("TavikMainForm");
  MainMenuPanel = new QWidget(this);
  auto* panel = new QVBoxLayout(MainMenuPanel);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(0);
  // A plain panel takes the place of Qt's menu bar. That is why AddItem puts the shortcuts on the
  // window.
  setMenuWidget(MainMenuPanel);
  RecentFilesPopup = NewMenu(this);
  QObject::connect(RecentFilesPopup, &QMenu::aboutToShow, this, [this] { FillRecentFiles(RecentFilesPopup); });
  TrayPopup = NewMenu(this);
  // Goes through closeEvent like any other close, so the settings and the tabs can still refuse
  // it.
  TrayPopup->addAction("Close Tavik", [this] { close(); });
  BuildMenus();
  Docking = std::make_unique<TTavikDocking>(this);
  // Published last, so whoever finds the pointer set finds the menus and Docking in place.
  TavikMainForm = this;
}

// The order is what matters here: first the windows that still write settings, then the collector,
// then the recent files, and the settings file after all of them.
TTavikMainForm::~TTavikMainForm() {
  RunShellAction(EShellAction::StopMouseLogger);
  // The windows of the slots write their settings (notes, the pick history)
  // when they go, so they go before the settings file is written.
  for (QWidget*& made : ShellSlots().Made) {
    delete made;
    made = nullptr;
  }
  // The collector calls back into this form and its Docking, so it must be gone before they are.
  RemoveSettingsCollector(this);
  StoreRecentFiles();
  FinishTavikSettingsWrites();
  // These registrations carry this form in their callbacks and are dropped while its members still
  // exist.
  FEvents.clear();
  FSettings.clear();
  TavikMainForm = nullptr;
}


// Adds an item and files it under Name for Item(). An empty Shortcut sets none. An empty Action
// connects nothing, which leaves the caller free to connect the action itself.
QAction* TTavikMainForm::AddItem(QMenu* Menu, const std::string& Name, const std::string& Caption,
                                 const std::string& Shortcut, std::function<void()> Action) {
  QAction* item = Menu->addAction(QString::fromStdString(Caption));
  item->setObjectName(QString::fromStdString(Name));
  if (!Shortcut.empty()) {
    item->setShortcut(QKeySequence(QString::fromStdString(Shortcut)));
    // The menus are not on a Qt menu bar: the window carries the shortcuts.
    addAction(item);
  }
  // The wrapper drops the checked flag of triggered. Items that need the flag pass nullptr and
  // connect on their own, as the tray and lock items do.
  if (Action) QObject::connect(item, &QAction::triggered, this, [Action] { Action(); });
  // Names must be unique: a second item of the same name would take the first one's place in the
  // lookup.
  FItems[Name] = item;
  return item;
}

// Raises instead of returning null, so callers chain on the result without a test and a misspelt
// name shows on first use.
QAction* TTavikMainForm::Item(const std::string& Name) const {
  const auto found = FItems.find(Name);
  if (found == FItems.end()) RaiseTavikException("No menu item \"%s\"", Name);
  return found->second;
}

void TTavikMainForm::BuildMenus() {
  MainMenuFile = NewMenu(this);
  MainMenuEdit = NewMenu(this);
  MainMenuSearch = NewMenu(this);
  MainMenuScript = NewMenu(this);
  MainMenuTools = NewMenu(this);
  MainMenuView = NewMenu(this);
  MainMenuHelp = NewMenu(this);
  // A lambda and not a copy of the pointer: the menus are built in the constructor, and the tabs
  // form is looked up at each click instead.
  auto tabs = [] { return TavikScriptTabsForm; };
  auto action = [](EShellAction a) { return [a] { RunShellAction(a); }; };
  using B = TTavikMainToolBar;
  QMenu* m;

  m = MainMenuFile;
  AddItem(m, "MenuItemNew", "&New", "Ctrl+N", [] { ClickToolButton(&B::New); });
  m->addSeparator();
  AddItem(m, "MenuItemOpen", "&Open", "Ctrl+O", [] { ClickToolButton(&B::Open); });
  QMenu* recent = NewMenu(m);
  recent->setObjectName("MenuItemOpenRecent");
  recent->setTitle("Open &Recent");
  m->addMenu(recent);
  // Filled when the File menu opens, so the submenu has its entries before the pointer reaches it.
  QObject::connect(m, &QMenu::aboutToShow, this, [this, recent] { FillRecentFiles(recent); });
  m->addSeparator();
  AddItem(m, "MenuItemExample", "Open Example ...", "", action(EShellAction::ShowOpenExample));
  // The item it triggers, MenuItemBackup, is the checkable one in the View menu. Triggering it
  // while checked would uncheck it, so that case is left alone and this item only ever opens. Find
  // in Files below works the same way.
  AddItem(m, "MenuItemBackups", "Open Backup ...", "", [this] {
    QAction* backups = Item("MenuItemBackup");
    if (!backups->isChecked()) backups->trigger();
  });
  m->addSeparator();
  AddItem(m, "MenuItemSave", "&Save", "Ctrl+S", [] { ClickToolButton(&B::Save); });
  AddItem(m, "MenuItemSaveAs", "Save As ...", "", [tabs] {
    if (tabs() != nullptr)
      if (TTavikScriptTab* tab = tabs()->GetCurrentTab()) tab->Save("");
  });
  AddItem(m, "MenuItemSaveDefault", "Save As Default", "", [] {
    TTavikEditor* editor = CurrentEditor();
    if (editor == nullptr) return;
    // It overwrites what every new tab starts with: Return keeps it.
    if (TavikDialog(ETavikDialogIcon::WARNING,
                    DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::CANCEL), "Tavik",
                    "Are you sure you want to overwrite the default script?",
                    ETavikDialogButton::CANCEL) == ETavikDialogButton::YES)
      TavikSettings().Editor.DefaultScript->SetValue(editor->text().toStdString());
  });
  AddItem(m, "MenuItemSaveAll", "Save All", "", [] { ClickToolButton(&B::SaveAll); });
  m->addSeparator();
  AddItem(m, "MenuItemCloseTab", "&Close Tab", "Ctrl+W", [tabs] {
    if (tabs() != nullptr && tabs()->GetCurrentTab() != nullptr) tabs()->CloseTab(tabs()->GetCurrentTab(), true);
  });
  // A new tab is added only if all of them closed. If CloseAllTabs returns false, the remaining
  // tabs stay and nothing is added.
  AddItem(m, "MenuItemCloseTabs", "Close All Tabs", "", [tabs] {
    if (tabs() != nullptr && tabs()->CloseAllTabs()) tabs()->AddTab();
  });
  m->addSeparator();
  AddItem(m, "MenuItemMainExit", "&Exit", "Ctrl+Q", [this] { close(); });

  m = MainMenuEdit;
  AddItem(m, "MenuItemUndo", "Undo", "Ctrl+Z", [] { RunEditorCommand(ecUndo, true); });
  AddItem(m, "MenuItemRedo", "Redo", "Ctrl+Shift+Z", [] { RunEditorCommand(ecRedo, true); });
  m->addSeparator();
  AddItem(m, "MenuItemCut", "Cut", "Ctrl+X", [] { RunEditorCommand(ecCut, true); });
  AddItem(m, "MenuItemCopy", "Copy", "Ctrl+C", [] { RunEditorCommand(ecCopy, false); });
  AddItem(m, "MenuItemPaste", "Paste", "Ctrl+V", [] { RunEditorCommand(ecPaste, true); });
  m->addSeparator();
  AddItem(m, "MenuItemSelectAll", "&Select All", "Ctrl+A", [] { RunEditorCommand(ecSelectAll, false); });
  AddItem(m, "MenuItemSelectLine", "Select Line", "Ctrl+L", [] {
    WithEditor([](TTavikEditor& e) {
      int line, column;
      e.getCursorPosition(&line, &column);
      // Leaves the line break out of the selection. "abc" with its newline has length 4, so the
      // selection ends at column 3. The last line of a text may have no newline, and then nothing
      // is subtracted.
      e.setSelection(line, 0, line, e.lineLength(line) - (e.text(line).endsWith('\n') ? 1 : 0));
    });
  });
  // Ctrl+D is the editor's own key for a documentation comment, which it
  // takes before any menu.
  AddItem(m, "MenuItemSelectWord", "Select Word", "Ctrl+Shift+D", [] {
    WithEditor([](TTavikEditor& e) {
      // Works on Scintilla positions throughout, so no conversion to line and column is needed.
      // The 1 restricts the search to word characters: with the caret between two spaces start
      // equals end, and the selection is empty.
      const long at = e.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
      const long start = e.SendScintilla(QsciScintilla::SCI_WORDSTARTPOSITION, at, 1L);
      const long end = e.SendScintilla(QsciScintilla::SCI_WORDENDPOSITION, at, 1L);
      e.SendScintilla(QsciScintilla::SCI_SETSEL, start, end);
    });
  });
  m->addSeparator();
  AddItem(m, "MenuItemLowercase", "Lowercase Selection", "", [] {
    WithEditor([](TTavikEditor& e) { if (!e.isReadOnly() && e.hasSelectedText()) e.replaceSelectedText(e.selectedText().toLower()); });
  });
  AddItem(m, "MenuItemUppercase", "Uppercase Selection", "", [] {
    WithEditor([](TTavikEditor& e) { if (!e.isReadOnly() && e.hasSelectedText()) e.replaceSelectedText(e.selectedText().toUpper()); });
  });
  // The states are refreshed just before the menu shows, for whichever editor is current then.
  QObject::connect(m, &QMenu::aboutToShow, this, [this] { UpdateEditItems(CurrentEditor()); });

  m = MainMenuSearch;
  AddItem(m, "MenuItemFind", "Find", "Ctrl+F", [tabs] { if (tabs()) tabs()->Find(); });
  AddItem(m, "MenuItemFindNext", "Find Next", "F3", [tabs] { if (tabs()) tabs()->FindNext(); });
  AddItem(m, "MenuItemFindPrev", "Find Previous", "Shift+F3", [tabs] { if (tabs()) tabs()->FindPrevious(); });
  m->addSeparator();
  AddItem(m, "MenuItemSearchFindInFiles", "Find in Files ...", "Ctrl+Shift+F", [this] {
    QAction* find = Item("MenuItemFindInFiles");
    if (!find->isChecked()) find->trigger();
  });
  m->addSeparator();
  AddItem(m, "MenuItemReplace", "Replace ...", "Ctrl+R", [tabs] { if (tabs()) tabs()->Replace(); });
  m->addSeparator();
  AddItem(m, "MenuItemGoto", "Goto Line", "Ctrl+G", [this] { GotoLine(); });

  m = MainMenuScript;
  AddItem(m, "MenuItemCompile", "Compile", "Alt+C", [] { ClickToolButton(&B::Compile); })->setToolTip("Compile Script");
  AddItem(m, "MenuItemRun", "&Run", "Alt+R", [] { ClickToolButton(&B::Run); });
  AddItem(m, "MenuItemPause", "&Pause", "", [] { ClickToolButton(&B::Pause); });
  AddItem(m, "MenuItemStop", "&Stop", "Alt+S", [] { ClickToolButton(&B::Stop); });
  AddItem(m, "MenuItemRunLast", "Run Last Script", "Alt+Q", [tabs] {
    if (tabs() != nullptr && tabs()->LastTab != nullptr) tabs()->LastTab->Run(ToolbarSelectedWindow());
  })->setVisible(false);
  m->addSeparator();
  // The handler flips the setting and not the tick. Setup registers a change handler that sets the
  // tick from the setting, so the two also agree when the setting changes elsewhere.
  QAction* hints = AddItem(m, "MenuItemShowCompilerHints", "Show Compiler Hints", "", [] {
    TavikSettings().Compiler.ShowHints->SetValue(!TavikSettings().Compiler.ShowHints->AsBoolean());
    WriteTavikSettingsSoon();
  });
  hints->setCheckable(true);

  m = MainMenuTools;
  AddItem(m, "MenuItemSettings", "Settings", "", action(EShellAction::ShowSettings));
  AddItem(m, "MenuItemPackages", "Packages", "", [] { ClickToolButton(&B::Packages); });
  m->addSeparator();
  // File associations are the desktop's business here; the item stays for the
  // menu's shape and does nothing.
  AddItem(m, "MenuItemAssociateScripts", "Associate Scripts", "", [] {});
  m->addSeparator();
  AddItem(m, "MenuItemImageToString", "Image To String", "", action(EShellAction::ShowImageToString));
  AddItem(m, "MenuItemACA", "ACA", "", action(EShellAction::NewColourAid));
  AddItem(m, "MenuItemDTMEditor", "DTM Editor", "", action(EShellAction::NewDTMEditor));
  AddItem(m, "MenuItemShapeBox", "Shape Box", "", action(EShellAction::ShowShapeBox));
  m->addSeparator();
  AddItem(m, "MenuItemFormatScript", "Format Script", "", &FormatCurrentScript);
  m->addSeparator();
  AddItem(m, "MenuItemDownloadTavik", "Download Tavik ...", "", action(EShellAction::ShowBuildDownload));

  m = MainMenuView;
  QAction* tray = AddItem(m, "MenuItemTrayIcon", "Tray Icon", "", nullptr);
  tray->setCheckable(true);
  QObject::connect(tray, &QAction::triggered, this,
                   [](bool checked) { TavikSettings().General.TrayIconVisible->SetValue(checked); });
  m->addSeparator();
  // The order here is the order in the menu. The names must match the Item column of the docks
  // table in Setup, which hands each action to Docking. MenuItemEditor has no dock, and Setup
  // fixes it as checked.
  const struct {
    const char* Name;
    const char* Caption;
  } windows[] = {{"MenuItemColourHistory", "&Colour Picker History"}, {"MenuItemDebugImage", "&Debug Image"},
                 {"MenuItemDebugMatrix", "Debug Matrix"},           {"MenuItemEditor", "Editor"},
                 {"MenuItemFunctionList", "&Function List"},        {"MenuItemNotes", "&Notes"},
                 {"MenuItemFileBrowser", "File Browser"},           {"MenuItemOutput", "Output"},
                 {"MenuItemBackup", "Backups"},                     {"MenuItemFindInFiles", "Find In Files"}};
  for (const auto& window : windows) AddItem(m, window.Name, window.Caption, "", nullptr)->setCheckable(true);
  m->addSeparator();
  AddItem(m, "MenuItemResetLayout", "Reset Layout", "", [this] {
    // Put off to the next turn of the event loop, so the menu has finished with its click before a
    // modal dialog opens. With this form as context the call is dropped if the form goes first.
    QTimer::singleShot(0, this, [this] {
      // It overwrites the layout the user arranged: Return keeps it.
      if (TavikDialog(ETavikDialogIcon::WARNING,
                      DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::NO), "Tavik",
                      "Reset to default layout?", ETavikDialogButton::NO) != ETavikDialogButton::YES)
        return;
      // Setup takes an empty layout as the wish for the default one. The lock is taken off before
      // the docks are rearranged.
      TavikSettings().General.Layout->SetValue(std::string());
      TavikSettings().General.LockLayout->SetValue(false);
      Docking->ResetLayout();
    });
  });
  QAction* lock = AddItem(m, "MenuItemLockLayout", "Lock Layout", "", nullptr);
  lock->setCheckable(true);
  QObject::connect(lock, &QAction::triggered, this,
                   [](bool checked) { TavikSettings().General.LockLayout->SetValue(checked); });

  m = MainMenuHelp;
  AddItem(m, "MenuItemAbout", "About", "", action(EShellAction::ShowAbout));
  AddItem(m, "MenuItemReportBug", "&Report a Bug", "", [] { NativeInterface().OpenURL(TavikIssuesURL); });
  AddItem(m, "MenuItemGithub", "Tavik Github", "", [] { NativeInterface().OpenURL(TavikCodeURL); });
  AddItem(m, "MenuItemDocumentation", "Online Documentation", "", [] { NativeInterface().OpenURL(TavikDocumentationURL); });
  // Comes last because Item raises for a name that has not been added yet.
  SetItemImages();
}

// Pairs item names with picture numbers in the IDE's image list. Each name must exist, while items
// without an entry simply have no picture.
void TTavikMainForm::SetItemImages() {
  const struct {
    const char* Item;
    int Image;
  } images[] = {
      {"MenuItemNew", 5},        {"MenuItemOpen", 6},           {"MenuItemExample", 65},
      {"MenuItemSave", 8},       {"MenuItemSaveAs", 61},        {"MenuItemSaveAll", 9},
      {"MenuItemCloseTab", 51},  {"MenuItemCloseTabs", 52},     {"MenuItemMainExit", 4},
      {"MenuItemUndo", 32},      {"MenuItemRedo", 33},          {"MenuItemCut", 26},
      {"MenuItemCopy", 25},      {"MenuItemPaste", 27},         {"MenuItemSelectAll", 50},
      {"MenuItemSelectLine", 56}, {"MenuItemSelectWord", 55},   {"MenuItemLowercase", 58},
      {"MenuItemUppercase", 57}, {"MenuItemFind", 28},          {"MenuItemFindNext", 29},
      {"MenuItemFindPrev", 30},  {"MenuItemSearchFindInFiles", 59}, {"MenuItemReplace", 31},
      {"MenuItemGoto", 60},      {"MenuItemCompile", 0},        {"MenuItemRun", 1},
      {"MenuItemPause", 2},      {"MenuItemStop", 3},           {"MenuItemSettings", 34},
      {"MenuItemPackages", 14},  {"MenuItemACA", 35},           {"MenuItemShapeBox", 36},
      {"MenuItemAbout", 40},     {"MenuItemReportBug", 39},     {"MenuItemGithub", 37},
  };
  // The width follows the screen's logical resolution, so the pictures grow with the text.
  const int width = ImageWidthForPPI(logicalDpiY());
  for (const auto& image : images)
    Item(image.Item)->setIcon(QIcon(QPixmap::fromImage(TavikIDEImages().Image(image.Image, width))));
  // The submenu was not made by AddItem and so is unknown to Item(). It is found by its object
  // name.
  if (auto* recent = MainMenuFile->findChild<QMenu*>("MenuItemOpenRecent"))
    recent->setIcon(QIcon(QPixmap::fromImage(TavikIDEImages().Image(7, width))));
}

// Without an editor the items keep their last state. The commands themselves test for an editor
// again, so a stale state does no harm.
void TTavikMainForm::UpdateEditItems(TTavikEditor* Editor) {
  if (Editor == nullptr) return;
  Item("MenuItemUndo")->setEnabled(Editor->isUndoAvailable());
  Item("MenuItemRedo")->setEnabled(Editor->isRedoAvailable());
  Item("MenuItemCut")->setEnabled(Editor->hasSelectedText());
  Item("MenuItemCopy")->setEnabled(Editor->hasSelectedText());
  Item("MenuItemPaste")->setEnabled(Editor->SendScintilla(QsciScintilla::SCI_CANPASTE) != 0);
}

// Serves both the submenu and RecentFilesPopup and builds the menu anew each time. Files that are
// no longer regular files leave the list for good, not just this menu, and the settings are
// written only if some did.
void TTavikMainForm::FillRecentFiles(QMenu* Menu) {
  Menu->clear();
  if (std::erase_if(RecentFiles, [](const std::string& file) { return !TTavikFile::FileIsRegular(file); }) > 0) {
    StoreRecentFiles();
    WriteTavikSettingsSoon();
  }
  for (const std::string& file : RecentFiles) {
    QAction* item = Menu->addAction(QString::fromStdString(RecentFileCaption(file)));
    // Carries the full path, since the caption may have lost its middle.
    item->setToolTip(QString::fromStdString(file));
    // The path is captured by value, because RecentFiles may be reordered or shortened before the
    // click.
    QObject::connect(item, &QAction::triggered, this, [file] {
      if (TavikScriptTabsForm != nullptr) TavikScriptTabsForm->Open(file, true);
    });
  }
}

// Updates the list in memory, then the setting, then asks for a write, so the file gets the new
// order even if the session ends badly later.
void TTavikMainForm::AddRecentFile(const std::string& Path) {
  AddRecentFileTo(RecentFiles, Path);
  StoreRecentFiles();
  WriteTavikSettingsSoon();
}

// One path per line, with a newline after each: a and b become "a", newline, "b", newline. Setup
// splits at the newlines and skips the empty piece after the last one.
void TTavikMainForm::StoreRecentFiles() {
  std::string lines;
  for (const std::string& file : RecentFiles) lines += file + "\n";
  TavikSettings().General.RecentFiles->SetValue(lines);
}

void TTavikMainForm::PlaceStatusBar(QWidget* Bar) {
  auto* holder = new TStatusBarHolder(this);
  holder->setSizeGripEnabled(false);
  holder->setContentsMargins(0, 0, 0, 0);
  // The stretch of 1 lets Bar take the whole width of the holder.
  holder->addWidget(Bar, 1);
  setStatusBar(holder);
}

void TTavikMainForm::PlaceSideBar(QWidget* Bar, bool Left) {
  // A side tool bar sits in a thin dock of its own that never moves.
  auto* dock = findChild<QDockWidget*>(Left ? "LeftToolBar" : "RightToolBar");
  if (dock == nullptr) {
    dock = new QDockWidget(this);
    dock->setObjectName(Left ? "LeftToolBar" : "RightToolBar");
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget replaces the title bar. Without it Qt would draw its own.
    dock->setTitleBarWidget(new QWidget(dock));
    addDockWidget(Left ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, dock);
  }
  dock->setWidget(Bar);
  dock->show();
}

// Runs once the form exists. The order is deliberate: handlers before windows, windows before the
// layout that arranges them, and the command line last, from the event loop.
void TTavikMainForm::Setup() {
  InstallCrashHandler();
  TTavikSettings& settings = TavikSettings();
  auto* newForms = new TNewFormFontSize(this);
  if (TavikIDEEvents != nullptr)
    FEvents.push_back(TavikIDEEvents->RegisterManaged(ETavikIDEEvent::TAB_LOADED, {[](void* self, void* sender) {
      if (auto* tab = ScriptTabOf(sender))
        static_cast<TTavikMainForm*>(self)->AddRecentFile(tab->FileName());
    }, this}));
  FSettings.push_back(TTavikSettings::RegisterChangeHandler(settings.General.CustomFontSize, {this, [newForms](TTavikSetting& s) {
    // Two groups need the size: forms made later get it from the filter, and those that already
    // exist are set in the loop.
    newForms->Size = int(s.AsInteger());
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (IsForm(widget)) SetFormFontSize(widget, newForms->Size);
  }}, true));
  FSettings.push_back(TTavikSettings::RegisterChangeHandler(settings.General.LockLayout, {this, [this](TTavikSetting& s) {
    Item("MenuItemLockLayout")->setChecked(s.AsBoolean());
    Docking->SetLocked(s.AsBoolean());
  }}, true));
  // Must come before the TrayIconVisible handler below, which uses TrayIcon without a test.
  TrayIcon = TTavikTray::Create(this, TrayPopup, [this] {
    showNormal();
    raise();
    activateWindow();
  });
  FSettings.push_back(TTavikSettings::RegisterChangeHandler(settings.General.TrayIconVisible, {this, [this](TTavikSetting& s) {
    Item("MenuItemTrayIcon")->setChecked(s.AsBoolean());
    TrayIcon->SetVisible(s.AsBoolean());
  }}, true));
  FSettings.push_back(TTavikSettings::RegisterChangeHandler(settings.Compiler.ShowHints, {this, [this](TTavikSetting& s) {
    Item("MenuItemShowCompilerHints")->setChecked(s.AsBoolean());
  }}, true));

  RecentFiles.clear();
  for (const std::string& line : StringSplit(settings.General.RecentFiles->AsString(), "\n"))
    if (!line.empty()) RecentFiles.push_back(line);
  // A write during the session takes the layout as it is then.
  AddSettingsCollector(this, [this] {
    // A minimized or hidden window has no layout worth keeping, so the stored one stays as it is.
    if (!isMinimized() && isVisible()) TavikSettings().General.Layout->SetValue(Docking->SaveLayout());
  });
  RunShellAction(EShellAction::StartMouseLogger);

  // The ten dockable windows with their View items, in a fixed order.
  const struct {
    QWidget* Form;
    const char* Name;
    const char* Caption;
    const char* Item;
  } docks[] = {
      {TavikOutputForm, "Output", "Output", "MenuItemOutput"},
      {ShellSlots().Made[int(EShellForm::FileBrowser)], "FileBrowser", "File Browser", "MenuItemFileBrowser"},
      {TavikFunctionListForm, "FunctionList", "Function List", "MenuItemFunctionList"},
      {ShellSlots().Made[int(EShellForm::Notes)], "Notes", "Notes", "MenuItemNotes"},
      {ShellSlots().Made[int(EShellForm::DebugImage)], "DebugImage", "Debug Image", "MenuItemDebugImage"},
      {ShellSlots().Made[int(EShellForm::DebugMatrix)], "DebugMatrix", "Debug Matrix", "MenuItemDebugMatrix"},
      {ShellSlots().Made[int(EShellForm::ColourPickHistory)], "ColourPickHistory", "Colour Picker History",
       "MenuItemColourHistory"},
      {ShellSlots().Made[int(EShellForm::Backups)], "Backups", "Backups", "MenuItemBackup"},
      {ShellSlots().Made[int(EShellForm::FindInFiles)], "FindInFiles", "Find In Files", "MenuItemFindInFiles"},
  };
  if (TavikScriptTabsForm != nullptr) setCentralWidget(TavikScriptTabsForm);
  // The editor is always there as the centre, so its item is checked and cannot be switched.
  Item("MenuItemEditor")->setChecked(true);
  Item("MenuItemEditor")->setEnabled(false);
  for (const auto& dock : docks)
    if (dock.Form != nullptr) Docking->MakeDockable(dock.Form, dock.Name, dock.Caption, Item(dock.Item));
  // The output's header is hidden: its strip drags it. The editor is the
  // window's centre and stays there.
  if (TavikOutputForm != nullptr) TTavikDocking::DragByStrip(TavikOutputForm->TabControl->Tabs);

  const std::string layout = settings.General.Layout->AsString();
  // A stored layout that fails to load is handled like an absent one. The default layout waits for
  // the event loop instead of running inside Setup.
  if (layout.empty() || !Docking->LoadLayout(layout)) {
    QTimer::singleShot(0, this, [this] { Docking->DefaultLayout(); });
  } else {
    if (TTavikDockSite* output = Docking->Site("Output")) output->SetHeaderVisible(false);
    show();
    raise();
  }

  // The number is held in thousandths: 1400 would read "Tavik 1.4".
  setWindowTitle(QString::asprintf("Tavik %.1f", TavikVersion / 1000.0));
  // The first tab comes before the command line is handled.
  if (TavikScriptTabsForm != nullptr) TavikScriptTabsForm->AddTab();
  if (settings.FirstLaunch) QTimer::singleShot(0, this, [this] { Item("MenuItemAssociateScripts")->trigger(); });
  // What the settings store ignored at start, now that the output tab shows it.
  for (const std::string& notice : std::exchange(settings.Notices, {})) OutputLine(notice);
  // Old contents that saves stopped mid-way kept aside, each with its file:
  // the IDE's own output tab comes to the front with them, since the
  // script tab's output tab covers it at the start.
  for (const std::string& notice : TTavikFile::KeptOldContents()) OutputLine(EOutputLineFlag::FOCUS, notice);
  // Opening, compiling and running wait until the event loop turns, after the rest of Setup. Focus
  // goes to the editor only if it can be seen.
  QTimer::singleShot(0, this, [this] {
    HandleCommandLine();
    if (TTavikEditor* editor = CurrentEditor(); editor != nullptr && editor->isVisible()) editor->setFocus();
  });
}

// A single argument that names an existing file just opens it. Anything else needs the open
// option, with the file as the last argument: open, run and a path open that file and then click
// Run.
void TTavikMainForm::HandleCommandLine() {
  const TCommandLine& commandLine = ProgramCommandLine();
  const TStringArray& params = commandLine.Arguments();
  if (params.empty() || TavikScriptTabsForm == nullptr) return;
  if (params.size() == 1 && TTavikFile::FileExists(params[0])) {
    TavikScriptTabsForm->Open(params[0], true);
    return;
  }
  if (!commandLine.Has("open")) return;
  const std::string& file = params.back();
  // If the file is missing or does not open, it returns before compile and run, which would
  // otherwise act on whatever tab is current.
  if (!TTavikFile::FileExists(file) || !TavikScriptTabsForm->Open(file, true)) return;
  if (commandLine.Has("compile")) ClickToolButton(&TTavikMainToolBar::Compile);
  if (commandLine.Has("run")) ClickToolButton(&TTavikMainToolBar::Run);
}

void TTavikMainForm::GotoLine() {
  // No question is asked without an editor. An answer that is not a whole number ends it silently.
  if (CurrentEditor() == nullptr) return;
  std::string answer;
  int line = 0;
  if (!TavikInputQuery("Goto line", "Goto line:", answer) || !ParseLineNumber(answer, line)) return;
  // The tab may have gone while the question was open. The caret goes to
  // the line too: the next key types where the user looks.
  if (TTavikScriptTab* tab = TavikCurrentScriptTab()) tab->GotoLine(line);
}

namespace {

// A script that sets its keys in a loop holds the lock for moments only:
// a quit waits that long without a word before it says why it waits.
constexpr std::chrono::milliseconds QUIET_SETTINGS_WAIT{500};

// Builds the text of the waiting dialog. A holder of 0 or less means the process is not known, and
// the wording then does without a number.
std::string SettingsWaitMessage() {
  const std::string folder = TTavikPath::PathExcludeTrailingSep(TavikEnv::DataPath);
  const pid_t holder = TavikSettingsLockHolder();
  std::string message = "Tavik closes once it has saved its settings. ";
  if (holder > 0)
    message += Format("Process %d holds the lock of the data folder \"%s\", as a script of this Tavik folder does while it sets a setting.",
                      holder, folder);
  else
    message += Format("Another process holds the lock of the data folder \"%s\", as a script of this Tavik folder does while it sets a setting.",
                      folder);
  TProcessStat stat;
  // T and t are the stopped and traced states of a Linux process. Such a process will not release
  // the lock by itself, hence the added advice. If its state cannot be read, the message goes
  // without it.
  if (holder > 0 && ReadProcessStat(holder, stat) && (stat.State == 'T' || stat.State == 't'))
    message += Format("\n\nThat process is stopped: continue it (fg in its terminal, or kill -CONT %d) or end it.", holder);
  return message + "\n\nCancel keeps Tavik open; its settings are then saved once the lock is free.";
}

}  // namespace

// Waits for an owed write in two stages. A lock freed after 200 ms goes unnoticed. One freed after
// 2 s brings up the dialog at 500 ms, which then closes by itself. False means that the write
// failed or that the user cancelled, and the caller tells these apart by asking whether it is
// still owed.
bool TTavikMainForm::OwedSettingsWritten(std::string& Error) {
  bool written = false;
  const auto done = [&](bool Written, const std::string& Reason) {
    written = Written;
    Error = Reason;
  };
  {
    // The window goes on answering meanwhile; keys and clicks wait.
    QEventLoop moment;
    // The callback refers to locals of this block, so it has to be taken back before they go out
    // of scope. The same holds for the dialog further down.
    OnTavikSettingsWriteDone([&](bool Written, const std::string& Reason) {
      done(Written, Reason);
      moment.quit();
    });
    // With moment as context, the timer cannot fire into a loop that is already gone.
    QTimer::singleShot(QUIET_SETTINGS_WAIT, &moment, &QEventLoop::quit);
    moment.exec(QEventLoop::ExcludeUserInputEvents);
    OnTavikSettingsWriteDone(nullptr);
  }
  if (TavikSettingsWriteOwed()) {
    TTavikDialog dialog(ETavikDialogIcon::WARNING, DialogButton(ETavikDialogButton::CANCEL),
                        "Tavik is waiting to save its settings", SettingsWaitMessage());
    dialog.setObjectName("TavikSettingsWaitDialog");
    // The callback is set before exec, so a write that ends while the dialog is open closes it.
    OnTavikSettingsWriteDone([&](bool Written, const std::string& Reason) {
      done(Written, Reason);
      dialog.accept();
    });
    dialog.exec();
    OnTavikSettingsWriteDone(nullptr);
  }
  return written;
}

// True means the window may close. That takes settings that are written, or a user who gives them
// up after a failure.
bool TTavikMainForm::SettingsWrittenOrLetGo() {
  std::string error;
  // Success from WriteTavikSettings is not enough: the write can still be owed while another
  // process holds the lock, and only then does the wait begin.
  if (WriteTavikSettings(error) && (!TavikSettingsWriteOwed() || OwedSettingsWritten(error))) return true;
  // Cancelled while it waits: the write stays owed and lands later.
  if (TavikSettingsWriteOwed()) return false;
  // Reached only when nothing is owed any more, so the write really failed and waiting would not
  // help.
  return TavikDialog(ETavikDialogIcon::WARNING,
                     DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::CANCEL), "Tavik",
                     "Tavik cannot save its settings: " + error +
                         "\n\nThe notes and settings of this session were not saved.\nClose Tavik anyway?",
                     // A hasty Return keeps the IDE, and with it the notes still on screen.
                     ETavikDialogButton::CANCEL) == ETavikDialogButton::YES;
}

void TTavikMainForm::closeEvent(QCloseEvent* Event) {
  // Asked before the tabs close, so Cancel leaves the IDE as it was.
  if (!SettingsWrittenOrLetGo()) {
    Event->ignore();
    return;
  }
  // A false result means that not all tabs closed, and the window stays open with those that are
  // left.
  if (TavikScriptTabsForm != nullptr && !TavikScriptTabsForm->CloseAllTabs()) {
    Event->ignore();
    return;
  }
  // The settings were written above, before this value was set. The destructor finishes the
  // writes, so a change made here still has its turn.
  if (!isMinimized()) TavikSettings().General.Layout->SetValue(Docking->SaveLayout());
  Event->accept();
}

// Floating dock sites are windows of their own and would stay on the screen when the main window
// is minimized, so they are taken along and brought back.
void TTavikMainForm::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::WindowStateChange) {
    if (isMinimized())
      Docking->MinimizeFloatingSites();
    else if (windowState() == Qt::WindowNoState)
      Docking->RestoreFloatingSites();
  }
  QMainWindow::changeEvent(Event);
}

void RegisterTavikMainForm() {
  // The static is initialised once, so repeated calls still add the init method a single time.
  static const bool registered = [] {
    AddInitMethod(1, &RunMainFormSetup, "TavikForm", 0);
    return true;
  }();
  (void)registered;
}
