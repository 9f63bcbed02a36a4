#include "bindings/binding.h"
#include "bindings/imports.h"

// Its declarations come with the unit's own work; the slot keeps the order.
void ImportColorMath(TTavikScript&) {}
