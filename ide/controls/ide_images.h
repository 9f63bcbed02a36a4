// The IDE's image list: tool bar, menu, tab and list images by index
// (0 compile, 1 run, 2 pause, 3 stop, 4 exit, ... 65 example), each at 16,
// 24 and 32 pixels, drawn at the width the screen's density asks for.
#pragma once

#include "ide/controls/imagelist.h"

// Every index up to this one exists (unnamed ones show a small dot).
inline constexpr int TavikIDEImageCount = 66;

// The one list, made on first use; never freed, as controls may paint
// from it until the process ends.
TTavikImageList& TavikIDEImages();
