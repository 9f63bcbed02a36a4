// The target tools and the windows built on top of the shell: their
// registration fills the shell's slots and adds their start-up entries. The
// IDE's entry calls it once before the IDE's forms are made.
#pragma once

void RegisterTavikShellTools();
