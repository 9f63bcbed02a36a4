// The import units whose code needs the GUI library (Qt and the widget
// layer), in their registration order. The executable's side of each,
// Import<Unit>, fills the unit's slot (bindings/imports.h; MiscGui is the
// part of the Misc unit that goes through the GUI) and leaves the
// declarations to the first compile that names one of them; the library's
// side, Declare<Unit>, declares them as the unit always did.
#pragma once

#include <cstdint>

class TTavikScript;

#define TAVIK_GUI_UNITS(X) \
  X(LCLBase)               \
  X(LCLGraphics)           \
  X(LCLControls)           \
  X(LCLForms)              \
  X(LCLStdCtrls)           \
  X(LCLExtCtrls)           \
  X(LCLComCtrls)           \
  X(LCLMisc)               \
  X(ImageBox)              \
  X(ShapeBox)              \
  X(MiscGui)

enum class EGuiUnit : uint8_t {
#define TAVIK_GUI_UNIT_ENUM(unit) unit,
  TAVIK_GUI_UNITS(TAVIK_GUI_UNIT_ENUM)
#undef TAVIK_GUI_UNIT_ENUM
};

#define TAVIK_GUI_UNIT_COUNT(unit) +1
inline constexpr int GuiUnitCount = 0 TAVIK_GUI_UNITS(TAVIK_GUI_UNIT_COUNT);
#undef TAVIK_GUI_UNIT_COUNT

#define TAVIK_GUI_UNIT_PROCS(unit)      \
  void Import##unit(TTavikScript& script); \
  void Declare##unit(TTavikScript& script);
TAVIK_GUI_UNITS(TAVIK_GUI_UNIT_PROCS)
#undef TAVIK_GUI_UNIT_PROCS

// What the library gives the executable: one table, looked up by the name
// below once the library is open. Version changes with the table's shape,
// so that a library of another build is refused rather than misread.
struct TGuiModuleEntries {
  static constexpr uint32_t CurrentVersion = 2;
  uint32_t Version;
  void (*Declare[GuiUnitCount])(TTavikScript& script);
  // The IDE: runs it to its end and returns the process's exit code.
  int (*RunIDE)();
};

inline constexpr const char* GuiModuleEntriesSymbol = "TavikGuiModuleEntries";
extern "C" const TGuiModuleEntries* TavikGuiModuleEntries();
