#include "ide/shell/shell_slots.h"

TTavikShellSlots& ShellSlots() {
  static TTavikShellSlots slots;
  return slots;
}

void RunShellAction(EShellAction Action) {
  const auto& action = ShellSlots().Actions[int(Action)];
  if (action) action();
}
