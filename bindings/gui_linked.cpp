// For programs that link the GUI units into themselves (the tests): their
// own table serves every compile, and no library is opened.
#include "bindings/gui_loader.h"

namespace {

const bool Linked = (UseLinkedGuiModule(TavikGuiModuleEntries()), true);

}  // namespace
