#include "ide/editor/editor_registration.h"

#include "ide/editor/editor_commands.h"

void RegisterTavikEditor() { ReserveEditorCommands(); }
