#include "bindings/gui_loader.h"
#include "host/entry.h"

int main(int argc, char** argv) { return TavikMain(TStringArray(argv + 1, argv + argc), &RunGuiModuleIDE); }
