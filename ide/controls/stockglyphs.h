// The shared glyph list buttons take their stock images from: eight small
// pictures drawn in code at 16, 24 and 32 pixels.
#pragma once

#include <string>

#include "ide/controls/imagelist.h"

enum class ETavikStockGlyph : int {
  OK = 1, CANCEL, FILTER_CANCEL, SELECT_DIR, SELECT_FILE, TIME, CALCULATOR, CALENDAR
};

// Made on first use, never freed.
TTavikImageList& TavikStockGlyphs();
// The index in the list of a glyph kind 1 .. 8 ("btn_ok" .. "btncalendar");
// -1 for any other kind.
int StockGlyphIndex(int Kind);
// The glyph's name, '' for another kind.
std::string StockGlyphName(int Kind);
