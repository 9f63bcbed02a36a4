// For programs that link the GUI units into themselves (the tests, the
// benchmarks): their own table serves every compile, no library is opened,
// and every script they make declares the whole library, as the program
// entry arranges for the executable.
#include "bindings/gui_loader.h"
#include "bindings/imports.h"
#include "host/script.h"

namespace {

const bool Linked = (UseLinkedGuiModule(TavikGuiModuleEntries()), SetScriptImports(&RegisterScriptImports), true);

}  // namespace
