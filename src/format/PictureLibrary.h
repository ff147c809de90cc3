#pragma once
// The picture library "Pictavo.dll" as the page export uses it: JPG and GIF
// files are written by the library in the installation's C_KWBIN folder,
// loaded for each picture and freed again.

#include "platform/rtl/AnsiStrings.h"

class TBitmap;

// The longest file name (without extension) handed to the library: its name
// buffer holds 256 bytes, and the extension it appends must fit.
constexpr int PictureLibraryNameLimit = 250;

// The library's path for an installation folder: ClientPath + "C_KWBIN\" +
// "Pictavo.dll" (the stand-in libPictavo.so beside that name is loaded).
AnsiString PictureLibraryPath(const AnsiString& ClientPath);

// Writes Bitmap as picture Kind (1 JPG, 2 GIF) to FileName, which the
// library may rewrite (it appends the extension); FileName then names the
// file written. False without calling the library for a name longer than
// PictureLibraryNameLimit or an empty bitmap; false with an error message "Can't found DLL
// file " + path when the library is not there, "Load DLL Error %d" (the
// system's code) when it does not load or lacks its entry; false when the
// library answers anything but 0.
bool WritePictureFile(const AnsiString& ClientPath, const TBitmap& Bitmap, int Kind, AnsiString& FileName);
