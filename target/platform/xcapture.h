// Window capture into BGRA pixels. Through MIT-SHM when the server offers it
// (the server writes into memory shared with us, no copy through the socket),
// else through XGetImage; both give the same pixels.
#pragma once

#include <cstdint>

#include "target/platform/xlib.h"

// Copies the top-left Width x Height pixels of an image of any layout (depth,
// masks, byte order, padded rows) into packed BGRA rows, reading each row
// only as far as the image's bytes per line says.
void ConvertXImageToBGRA(const XImage* Image, int32_t Width, int32_t Height, uint8_t* Dest);

enum class ECaptureMethod { AUTO, SHM, GET_IMAGE };

// Copies the Width x Height rectangle at (X, Y) of Window into Dest, 4 bytes a
// pixel (blue, green, red, fourth byte), rows packed. Any depth and stride the
// server uses is converted. False (after the error handler's line) when the
// server refuses the request; SHM falls back to GET_IMAGE when unusable.
bool XCaptureBGRA(const TTavikXLib& Lib, Window Window, int32_t X, int32_t Y, int32_t Width,
                  int32_t Height, uint8_t* Dest, ECaptureMethod Method = ECaptureMethod::AUTO);
