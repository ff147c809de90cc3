/*
 * Builds the file name of a layout's background picture from the installation folder, class name,
 * page style and interface mode. It then loads that picture into the report when the file is
 * there.
 */
#include "src/format/VRBackground.h"

#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Files.h"
#include "platform/vcl/Bitmap.h"
#include "src/format/VRBaseFmtF.h"

AnsiString BackgroundFileName(const AnsiString& ClientPath, const AnsiString& ClassName, TQRPageStyle Style,
                              int UIConvertMode) {
  const char* Prefix = UIConvertMode == 1 ? "CHS_" : UIConvertMode == 2 ? "CHT_" : nullptr;
  if (!Prefix) return {};
  const AnsiString Name = UpperCase(ClassName);
  const size_t Fmt = Name.find("FMT");
  // Without any FMT, the whole upper-cased name is the report part and the tail stays empty; FRM
  // is only looked for before the first FMT. TFRMABCFMTXFMTY in half-page style and mode 1 gives
  // CHS_ABCHX.emf.
  AnsiString Report = Name.substr(0, Fmt);
  if (const size_t Frm = Report.find("FRM"); Frm != AnsiString::npos) Report.erase(0, Frm + 3);
  AnsiString Tail;
  if (Fmt != AnsiString::npos) {
    const size_t Start = Fmt + 3;
    const size_t Next = Name.find("FMT", Start);
    Tail = Name.substr(Start, Next == AnsiString::npos ? AnsiString::npos : Next - Start);
  }
  const char* Letter = Style == qpsHalfPage ? "H" : Style == qpsFullPage ? "F" : "";
  return ClientPath + "C_DATA\\" + Prefix + Report + Letter + Tail + ".emf";
}

bool LoadBackgroundPicture(TfrmVRBaseFmt& Format) {
  // Other modes return before BackgroundFile is set, so it keeps its earlier value.
  if (Format.UIConvertMode != 1 && Format.UIConvertMode != 2) return false;
  Format.BackgroundFile = BackgroundFileName(Format.ClientPath, Format.ClassName(),
                                             Format.QuickRep1->PageStyle(), Format.UIConvertMode);
  // The name keeps the installation's separators; the file is looked up
  // with this system's.
  const AnsiString File = NormalizePath(Format.BackgroundFile);
  if (!FileExists(File)) return false;
  try {
    TBitmap Picture;
    Picture.LoadFromFile(File);
    Format.QuickRep1->SetBackground(&Picture);
    return true;
  } catch (const std::exception&) {
    // The pages print without the form.
    return false;
  }
}
