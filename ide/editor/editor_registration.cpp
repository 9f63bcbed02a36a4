/*
 * Reserves the editor's command numbers and registers the caret history's create and free entries,
 * once however often it is called.
 */
#include "ide/editor/editor_registration.h"

#include "core/initializations.h"
#include "ide/editor/editor_carethistory.h"
#include "ide/editor/editor_commands.h"

void RegisterTavikEditor() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  ReserveEditorCommands();
  AddInitMethod(1, &CreateTavikEditorCaretHistory, "TavikEditorCaretHistory", 0);
  AddInitMethod(3, &FreeTavikEditorCaretHistory, "TavikEditorCaretHistory", 0);
}
