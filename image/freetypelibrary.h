// FreeType, opened on its first use (with brotli and bz2): only scripts
// that draw text with system fonts need it.
//
// A call reads FreeTypeLibrary().FT_New_Face(...); the types are the
// headers' own.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "core/dynlibrary.h"

#define TAVIK_FREETYPE_FUNCTIONS(X)                                                              \
  X(FT_Init_FreeType) X(FT_Done_FreeType) X(FT_New_Face) X(FT_Done_Face) X(FT_Set_Char_Size)     \
  X(FT_Load_Char) X(FT_Render_Glyph) X(FT_Outline_Embolden) X(FT_Outline_Transform)

// Raises "libfreetype is missing: ..." when it or one of its functions is
// not there.
TAVIK_LIBRARY(TFreeTypeLibrary, FreeTypeLibrary, "libfreetype", "libfreetype.so.6", TAVIK_FREETYPE_FUNCTIONS)
