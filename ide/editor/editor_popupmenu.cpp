/*
 * Builds the script editor's context menu and keeps its captions and enabled states current. The
 * constructor makes the entries through Item, and most actions look up the tab and its editor
 * through the owner at the moment they are triggered, so no editor pointer is held between uses.
 * Just before the menu appears, aboutToShow runs UpdateItems, which reads the editor's selection,
 * undo state and word at the caret. Exceptions derived from std::exception, from an action or from
 * that update, end as a line in the output.
 */
#include "ide/editor/editor_popupmenu.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QPixmap>

#include "core/base.h"
#include "ide/controls/component_images.h"
#include "ide/controls/ide_images.h"
#include "ide/editor/codetools_debug.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_tab.h"
#include "target/platform/nativeinterface.h"

TTavikTabPopupMenu::TTavikTabPopupMenu(QWidget* Owner) : QMenu(Owner) {
  setStyle(TavikMenuStyle());
  // Editing actions do nothing on a read-only editor even when enabled.
  auto editing = [this](int Command) {
    // Command is captured by value because the returned closure outlives this call; the read-only
    // test runs on each trigger, so a later change of that state is respected.
    return [this, Command] {
      if (!Editor()->isReadOnly()) Editor()->RunCommand(Command);
    };
  };
  FindDeclaration = Item("Find Declaration", -1, {}, [this] { ScriptTab()->ShowDeclarationAtCaret(); });
  addSeparator();
  Undo = Item("Undo", 32, QKeySequence("Ctrl+Z"), editing(ecUndo));
  Redo = Item("Redo", 33, QKeySequence("Ctrl+Shift+Z"), editing(ecRedo));
  addSeparator();
  Cut = Item("Cut", 26, QKeySequence("Ctrl+X"), editing(ecCut));
  Copy = Item("Copy", 25, QKeySequence("Ctrl+C"), [this] { Editor()->RunCommand(ecCopy); });
  Paste = Item("Paste", 27, QKeySequence("Ctrl+V"), editing(ecPaste));
  Delete = Item("Delete", 51, {}, [this] {
    if (!Editor()->isReadOnly()) Editor()->removeSelectedText();
  });
  SelectAll = Item("Select All", 50, QKeySequence("Ctrl+A"), [this] { Editor()->RunCommand(ecSelectAll); });
  addSeparator();
  CopyFileName = Item("Copy Filename", -1, {}, [this] {
    QApplication::clipboard()->setText(QString::fromStdString(ScriptTab()->GetFileName()));
  });
  OpenDirectory = Item("Open Directory", -1, {}, [this] { NativeInterface().OpenDirectory(ScriptTab()->GetFileName()); });
  addSeparator();
  Find = Item("Find", 28, QKeySequence("Ctrl+F"), [this] {
    // Called only for its check: with an invalid owner it raises before OnFind can run.
    ScriptTab();
    if (OnFind) OnFind();
  });
  Replace = Item("Replace", 31, QKeySequence("Ctrl+R"), [this] {
    if (!Editor()->isReadOnly() && OnReplace) OnReplace();
  });
  addSeparator();
  AddDocumentation = Item("Add Documentation Comment", -1, QKeySequence("Ctrl+D"), editing(ecDocumentation));
  addSeparator();
  CodetoolsSymbols = Item("Codetools Symbols", -1, {}, [this] {
    ShowSymbolTable(Editor()->Text(), ScriptTab()->GetFileName(), &TavikIDEImages());
  });
  CodetoolsCache = Item("Codetools Cache", -1, {}, [] { ShowCache(&TavikIDEImages()); });
  connect(this, &QMenu::aboutToShow, this, [this] {
    try {
      UpdateItems();
    } catch (const std::exception& e) {
      OutputLine(e.what());
    }
  });
}

QAction* TTavikTabPopupMenu::Item(const char* Caption, int ImageIndex, const QKeySequence& Shortcut,
                                  std::function<void()> Action) {
  QAction* action = addAction(Caption);
  if (ImageIndex >= 0) {
    const QImage image = TavikIDEImages().Image(ImageIndex, ImageWidthForPPI(logicalDpiY()));
    action->setIcon(QIcon(QPixmap::fromImage(image)));
  }
  if (!Shortcut.isEmpty()) {
    action->setShortcut(Shortcut);
    // Qt's default context is the whole window, where the same key on two menus' actions would be
    // ambiguous and trigger neither.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  // With the menu as context object, Qt drops the connection when the menu is destroyed.
  connect(action, &QAction::triggered, this, [Action = std::move(Action)] {
    // Nothing a menu item does crosses back into Qt as an exception.
    try {
      Action();
    } catch (const std::exception& e) {
      OutputLine(e.what());
    }
  });
  return action;
}

// The cast goes across from QObject to the tab interface, so the menu has to stay parented to the
// tab itself. A tab whose editor is still null raises as well.
TTavikEditorTab* TTavikTabPopupMenu::ScriptTab() const {
  auto* tab = dynamic_cast<TTavikEditorTab*>(parent());
  if (tab == nullptr || tab->GetEditor() == nullptr) RaiseTavikException("TTavikTabPopupMenu.ScriptTab: Invalid owner");
  return tab;
}

TTavikEditor* TTavikTabPopupMenu::Editor() const { return ScriptTab()->GetEditor(); }

void TTavikTabPopupMenu::UpdateItems() {
  TTavikEditor* editor = Editor();
  const std::string word = editor->WordAtCaret();
  FindDeclaration->setText(word.empty() ? QString("Find Declaration")
                                        : QString::fromStdString("Find Declaration of \"" + word + "\""));
  FindDeclaration->setEnabled(!word.empty());
  Undo->setEnabled(editor->isUndoAvailable());
  Redo->setEnabled(editor->isRedoAvailable());
  Paste->setEnabled(editor->SendScintilla(QsciScintillaBase::SCI_CANPASTE) != 0);
  const bool selected = editor->HasSelection();
  Cut->setEnabled(selected);
  Copy->setEnabled(selected);
  Delete->setEnabled(selected);
}
