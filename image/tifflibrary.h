// libtiff, opened on its first use: it brings webp, lzma, Lerc, jbig,
// deflate and zstd along, about 2 ms of every start for a script that never
// reads or writes a TIFF.
//
// A call reads TiffLibrary().TIFFClose(...); the types are the header's own.
#pragma once

#include <tiffio.h>

#include "core/dynlibrary.h"

#define TAVIK_TIFF_FUNCTIONS(X)                                                                       \
  X(TIFFClientOpen) X(TIFFClose) X(TIFFSetErrorHandler) X(TIFFSetWarningHandler)                      \
  X(TIFFGetField) X(TIFFGetFieldDefaulted) X(TIFFSetField) X(TIFFIsTiled) X(TIFFScanlineSize)          \
  X(TIFFDefaultStripSize) X(TIFFReadScanline) X(TIFFWriteScanline) X(TIFFReadRGBAImageOriented)

// Raises "libtiff is missing: ..." when it or one of its functions is not
// there.
TAVIK_LIBRARY(TTiffLibrary, TiffLibrary, "libtiff", "libtiff.so.6", TAVIK_TIFF_FUNCTIONS)
