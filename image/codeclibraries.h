// libpng, libjpeg and giflib, opened on their first use: a script that
// reads or writes no image file loads none of them.
//
// A call reads PngLibrary().png_image_free(...); the types are the headers'
// own.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "core/dynlibrary.h"

#define TAVIK_PNG_FUNCTIONS(X) \
  X(png_image_begin_read_from_memory) X(png_image_finish_read) X(png_image_free) X(png_image_write_to_memory)

#define TAVIK_JPEG_FUNCTIONS(X)                                                                              \
  X(jpeg_std_error) X(jpeg_CreateDecompress) X(jpeg_destroy_decompress) X(jpeg_mem_src) X(jpeg_read_header)  \
  X(jpeg_start_decompress) X(jpeg_read_scanlines) X(jpeg_finish_decompress) X(jpeg_CreateCompress)          \
  X(jpeg_destroy_compress) X(jpeg_mem_dest) X(jpeg_set_defaults) X(jpeg_start_compress)                     \
  X(jpeg_write_scanlines) X(jpeg_finish_compress)

#define TAVIK_GIF_FUNCTIONS(X) X(DGifOpen) X(DGifSlurp) X(DGifCloseFile) X(DGifSavedExtensionToGCB) X(GifErrorString)

// Raise "<name> is missing: ..." when the library or one of its functions is
// not there.
TAVIK_LIBRARY(TPngLibrary, PngLibrary, "libpng", "libpng16.so.16", TAVIK_PNG_FUNCTIONS)
TAVIK_LIBRARY(TJpegLibrary, JpegLibrary, "libjpeg", "libjpeg.so.62", TAVIK_JPEG_FUNCTIONS)
TAVIK_LIBRARY(TGifLibrary, GifLibrary, "giflib", "libgif.so.7", TAVIK_GIF_FUNCTIONS)
