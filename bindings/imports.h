// The 44 import units in the one order every compiler and every dump
// registers them in, each with the dump section it records under. A unit
// may use only what the engine and the units before it declared, so the
// order is load-bearing: a new unit fills its slot, never moves it. The
// units that need the GUI library are here by their executable's side
// (bindings/gui_units.h), which leaves their declarations to first use.
#pragma once

class TTavikScript;

#define TAVIK_IMPORT_UNITS(X)                                                                      \
  X(ImportBase, "Base")                                                                            \
  X(ImportVariant, "Variant")                                                                      \
  X(ImportColorMath, "Color Math")                                                                 \
  X(ImportMatrix, "Matrix")                                                                        \
  X(ImportWindow, "Window")                                                                        \
  X(ImportPolygon, "Polygon")                                                                      \
  X(ImportQuad, "Quad")                                                                            \
  X(ImportCircle, "Circle")                                                                        \
  X(ImportBox, "Box")                                                                              \
  X(ImportPoint, "Point")                                                                          \
  X(ImportTriangle, "Triangle")                                                                    \
  X(ImportLCLBase, "")                                                                             \
  X(ImportLCLGraphics, "")                                                                         \
  X(ImportLCLControls, "")                                                                         \
  X(ImportLCLForms, "")                                                                            \
  X(ImportLCLStdCtrls, "")                                                                         \
  X(ImportLCLExtCtrls, "")                                                                         \
  X(ImportLCLComCtrls, "")                                                                         \
  X(ImportLCLMisc, "")                                                                             \
  X(ImportDTM, "DTM")                                                                              \
  X(ImportImage, "Image")                                                                          \
  X(ImportExternalCanvas, "")                                                                      \
  X(ImportMatchTemplate, "Match Template")                                                         \
  X(ImportJSON, "JSON")                                                                            \
  X(ImportPixelOCR, "")                                                                            \
  X(ImportImageBox, "")                                                                            \
  X(ImportShapeBox, "")                                                                            \
  X(ImportDateTime, "DateTime")                                                                    \
  X(ImportTiming, "Timing")                                                                        \
  X(ImportEncoding, "Encoding")                                                                    \
  X(ImportFile, "File")                                                                            \
  X(ImportProcess, "Process")                                                                      \
  X(ImportTarget, "Target")                                                                        \
  X(ImportMath, "Math")                                                                            \
  X(ImportKDPointTree, "")                                                                         \
  X(ImportKDTree, "")                                                                              \
  X(ImportString, "String")                                                                        \
  X(ImportRandom, "Random")                                                                        \
  X(ImportDebugImage, "Debug Image")                                                               \
  X(ImportWeb, "Web")                                                                              \
  X(ImportMisc, "Misc")                                                                            \
  X(ImportThreading, "Threading")                                                                  \
  X(ImportASync, "ASync")                                                                          \
  X(ImportVector, "Vector")

// One registration procedure per unit (bindings/import_<unit>.cpp). Each
// runs with the script compiler's DumpSection set to its section and has it
// cleared afterwards; a unit that leaves declarations to "!Tavik" clears it
// itself before them (a Section("") row).
#define TAVIK_DECLARE_IMPORT(proc, section) void proc(TTavikScript& script);
TAVIK_IMPORT_UNITS(TAVIK_DECLARE_IMPORT)
#undef TAVIK_DECLARE_IMPORT

// Registers all 44 units on the script's compiler, in order.
void RegisterScriptImports(TTavikScript& script);
