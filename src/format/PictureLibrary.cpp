/*
 * Writes a bitmap to a picture file through an external library that is loaded for each call and
 * freed after it. The library path, or a name LibraryFileNames derives from it, must exist on disk
 * first. The bitmap is then described by its size, row stride, bit depth, first scan line and two
 * palette entries. That description goes to the BMPToFile entry with a name buffer the library may
 * rewrite.
 */
#include "src/format/PictureLibrary.h"

#include <cstring>

#include "outside/Pictavo/Pictavo.h"
#include "platform/rtl/DynLib.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Dialogs.h"

namespace {

using TBMPToFile = int (*)(const void* Bitmap, int Kind, char* Path, int PathSize);
constexpr int kNameBuffer = 256;

// The library is there when its own name is, or the stand-in that loads for
// it lies beside that name.
bool LibraryPresent(const AnsiString& WindowsPath) {
  const AnsiString path = NormalizePath(WindowsPath);
  if (FileExists(path)) return true;
  const AnsiString folder = ExtractFilePath(path);
  for (const AnsiString& name : LibraryFileNames(ExtractFileName(path)))
    if (FileExists(folder + name)) return true;
  return false;
}

// The description points into the bitmap's own pixels, so it is only valid while Bitmap lives.
PictavoBitmap Describe(const TBitmap& B) {
  return PictavoBitmap{B.Width(), B.Height(), B.BytesPerScanLine(), B.PixelFormat() == pf15bit ? 15 : B.BitsPerPixel(),
                       B.ScanLine(0),
                       {static_cast<unsigned>(B.MonoPalette()[0]), static_cast<unsigned>(B.MonoPalette()[1])}};
}

}  // namespace

AnsiString PictureLibraryPath(const AnsiString& ClientPath) { return ClientPath + "C_KWBIN\\" + "Pictavo.dll"; }

bool WritePictureFile(const AnsiString& ClientPath, const TBitmap& Bitmap, int Kind, AnsiString& FileName) {
  if (static_cast<int>(FileName.size()) > PictureLibraryNameLimit || Bitmap.Empty()) return false;
  const AnsiString library = PictureLibraryPath(ClientPath);
  if (!LibraryPresent(library)) {
    MessageDlg("Can't found DLL file " + library, mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  HMODULE module = LoadLibrary(library);
  auto write = module ? reinterpret_cast<TBMPToFile>(GetProcAddress(module, "BMPToFile")) : nullptr;
  if (!write) {
    // A library without its entry counts as one that does not load: calling
    // a missing entry would crash.
    const int code = GetLastOSError();
    if (module) FreeLibrary(module);
    MessageDlg(Format("Load DLL Error %d", {code}), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  // At most 250 name bytes go into the zeroed buffer, so a zero byte follows them. FileName takes
  // back the text up to the first zero.
  char name[kNameBuffer] = {};
  std::memcpy(name, FileName.data(), FileName.size());
  const PictavoBitmap described = Describe(Bitmap);
  const int result = write(&described, Kind, name, kNameBuffer);
  FreeLibrary(module);
  FileName = name;
  return result == PICTAVO_OK;
}
