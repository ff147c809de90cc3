#pragma once
// Bitmaps as JPEG and GIF files (BMP and PNG are TBitmap's own). Report pages
// leave the program as pictures in these formats; the bitmap may have any
// pixel format. Raise EInvalidGraphic for an empty bitmap or an encoder
// failure, EFCreateError when the file cannot be written.

#include "platform/rtl/AnsiStrings.h"

class TBitmap;

// Baseline JPEG of the bitmap's colours, Quality 1..100.
AnsiString SaveBitmapToJpegBytes(const TBitmap& Bitmap, int Quality = 90);
void SaveBitmapToJpegFile(const TBitmap& Bitmap, const AnsiString& FileName, int Quality = 90);

// GIF 89a with a palette of at most 256 colours: exact when the bitmap has
// no more colours than that, otherwise the closest a median cut finds.
AnsiString SaveBitmapToGifBytes(const TBitmap& Bitmap);
void SaveBitmapToGifFile(const TBitmap& Bitmap, const AnsiString& FileName);
