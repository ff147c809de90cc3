#pragma once
// Pictavo: writes a bitmap as a JPG or GIF picture file.
//
// The caller describes its bitmap (BitmapHandle points at a PictavoBitmap)
// and passes the file name in a buffer of its own. When the name does not
// already end in the kind's extension (".jpg" or ".gif", in any case), the
// extension is appended and the buffer rewritten, so the caller learns the
// name of the file written; a name that would not fit the buffer (with its
// terminating NUL) is refused before anything is written. A file that cannot
// be finished is removed, so a failure never leaves half a picture behind.
//
// JPG: baseline, quality 90, RGB. GIF: one image with one palette; a picture of
// at most 256 colours keeps its colours exactly, a richer one is reduced to
// 256 colours by median cut.

#ifdef __cplusplus
extern "C" {
#endif

// Picture kinds (the caller's numbering of picture files).
enum { PICTAVO_JPG = 1, PICTAVO_GIF = 2 };

// Results of BMPToFile.
enum {
  PICTAVO_OK = 0,
  PICTAVO_BAD_ARGUMENT = 1,   // no bitmap, no buffer, an unknown kind or pixel layout
  PICTAVO_PATH_TOO_LONG = 2,  // the name with its extension does not fit the buffer
  PICTAVO_CANNOT_WRITE = 3,   // the file cannot be created or written
  PICTAVO_ENCODER_FAILED = 4  // the picture library refused the picture
};

// The pixels of a bitmap: rows from the top, BytesPerLine apart.
// BitsPerPixel 24 (B, G, R), 32 (B, G, R, unused), 16 (5-6-5, little-endian),
// 15 (5-5-5 in 16 bits, little-endian) or 1 (most significant bit first;
// a 0 bit has the colour MonoColors[0], a 1 bit MonoColors[1]). Colours are
// 0x00BBGGRR.
typedef struct PictavoBitmap {
  int Width;
  int Height;
  int BytesPerLine;
  int BitsPerPixel;
  const unsigned char* Bits;
  unsigned int MonoColors[2];
} PictavoBitmap;

// Writes the bitmap BitmapHandle points at as a picture of Kind to the file
// named in Path (PathSize bytes, NUL-terminated). 0 on success.
int BMPToFile(const void* BitmapHandle, int Kind, char* Path, int PathSize);

// The reason of the calling thread's last failure ("" after a success).
const char* PictavoLastError(void);

#ifdef __cplusplus
}
#endif
