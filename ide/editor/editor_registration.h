// The editor library's one registration: its command numbers and its
// start-up entries. The IDE entry calls it before the start-up stages run.
#pragma once

void RegisterTavikEditor();
