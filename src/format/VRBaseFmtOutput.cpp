// Output of a layout window's generated pages: page pictures and PDF pages,
// picture export with progress and cancel, and what sending needs of them:
// the send list that generation fills and the attachments made from it.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/qr/PageOutput.h"
#include "platform/qr/PageRender.h"
#include "platform/qr/PageStore.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/ProgressBar.h"
#include "src/environment/CodeConverter.h"
#include "src/format/PdfPageOutput.h"
#include "src/format/PictureLibrary.h"
#include "src/format/VRBaseFmtF.h"
#include "src/format/VRConvPicF.h"
#include "src/format/VRFormatOwner.h"

namespace {

// Tenths of a millimetre (page values) or hundredths (page units) at Dpi.
int Pixels(double TenthsOfMm, int Dpi) { return static_cast<int>(std::lround(TenthsOfMm / 254.0 * Dpi)); }

// The page groups of a send-list value "email|fax|page,table;column;condition;...".
struct TSendPage {
  int Page = 0;
  AnsiString Table, Column, Condition;
};

std::vector<TSendPage> SendPages(const AnsiString& Value) {
  std::vector<TSendPage> Pages;
  size_t At = Value.find('|');
  if (At == AnsiString::npos) return Pages;
  At = Value.find('|', At + 1);
  if (At == AnsiString::npos) return Pages;
  AnsiString Rest = Value.substr(At + 1);
  auto Take = [&Rest](char Separator, AnsiString& Out) {
    const size_t End = Rest.find(Separator);
    Out = Rest.substr(0, End);
    Rest = End == AnsiString::npos ? AnsiString() : Rest.substr(End + 1);
  };
  while (!Trim(Rest).empty()) {
    TSendPage P;
    AnsiString Number;
    Take(',', Number);
    Take(';', P.Table);
    Take(';', P.Column);
    Take(';', P.Condition);
    P.Page = StrToIntDef(Trim(Number), 0);
    Pages.push_back(P);
  }
  return Pages;
}

// The progress dialog of the window's exports, shown while it lives.
class TConvPicScope {
 public:
  TConvPicScope(TfrmVRBaseFmt& Format, TfrmVRConvPic*& Slot, int Count) : FSlot(Slot) {
    assert(!Slot && "exports do not nest");
    FDialog.reset(CreateForm<TfrmVRConvPic>(&Format));
    FDialog->CancelFlag = &Format.CancelRequested;
    Format.KwConverter->ConvertForm(FDialog.get(), true);
    FDialog->ProgressBar->SetRange(1, std::max(1, Count));
    FDialog->Show();
    FSlot = FDialog.get();
  }
  ~TConvPicScope() { FSlot = nullptr; }
  TfrmVRConvPic* operator->() const { return FDialog.get(); }

 private:
  TfrmVRConvPic*& FSlot;
  std::unique_ptr<TfrmVRConvPic> FDialog;
};

// Disables a window for the length of a long operation and gives it back
// its enabled state, also when the operation raises.
class TDisabledWindow {
 public:
  explicit TDisabledWindow(TCustomForm& Form) : FForm(Form), FWasEnabled(Form.Enabled()) { Form.SetEnabled(false); }
  ~TDisabledWindow() { FForm.SetEnabled(FWasEnabled); }

 private:
  TCustomForm& FForm;
  bool FWasEnabled;
};

}  // namespace

bool TfrmVRBaseFmt::RenderPageImage(AnsiString& Name, int Kind, int N) {
  try {
    if (ImageDpi < 1) ImageDpi = 96;
    const int Dpi = ImageDpi;
    const TQRPage& Page = *QuickRep1->Page();
    // The cuts take away the left and the top margin.
    const int X0 = KeepHorzMargin ? 0 : Pixels(Page.Value(TQRPage::LeftMarginValue), Dpi);
    const int Y0 = KeepVertMargin ? 0 : Pixels(Page.Value(TQRPage::TopMarginValue), Dpi);
    // The sheet as generated (a landscape page is wider than high).
    const int W = Pixels(Page.SheetWidth() / 10.0, Dpi);
    const int L = Pixels(Page.SheetHeight() / 10.0, Dpi);
    int Sheet = N, Height = L, Shift = Y0;
    if (QuickRep1->PageStyle() == qpsHalfPage) {
      Sheet = (N + 1) / 2;
      Height = L / 2;
      if (N % 2 == 1) {
        Shift = Y0;
        Height -= Y0;
      } else {
        Shift = Height;
      }
    }
    const TPageStore& Store = QuickRep1->QRPrinter()->PageStore();
    TPageRef Metafile = N >= 1 ? Store.Page(Sheet) : nullptr;
    if (!Metafile || W <= 0 || Height <= 0) return false;
    TBitmap Picture(W, Height, pf16bit);
    Picture.Canvas()->SetPixelsPerInch(Dpi);  // a PDF page gets the paper's size from it
    Picture.Canvas()->Brush()->SetColor(clWhite);
    Picture.Canvas()->FillRect(TRect{0, 0, W, Height});
    TPageRenderer Renderer;
    Renderer.Draw(*Metafile, Store.Resources(), Picture, TRect{-X0, -Shift, W - X0, L - Shift});

    if (Kind == pkJPG || Kind == pkGIF) return WritePictureFile(ClientPath, Picture, Kind, Name);
    if (Kind == pkPDF) RegisterPdfPageOutput();  // linked in with this file; registering again replaces it
    const TPageOutputClass* Output = Kind == pkBMP || Kind == pkPDF ? FindPictureKind(Kind) : nullptr;
    if (!Output || !Output->SavePicture) return false;
    Name += Output->Extension;
    Output->SavePicture(Picture, Name);
    return FileExists(Name);
  } catch (...) {
    // A page that cannot be drawn or written is a failed page, not a crash
    // of the export or send around it.
    return false;
  }
}

bool TfrmVRBaseFmt::ExportPageImages(const AnsiString& BaseName, int Kind) {
  TDisabledWindow Disabled(*this);
  CancelRequested = false;
  TConvPicScope Dialog(*this, FConvPic, PageCount);
  const int Digits = static_cast<int>(IntToStr(PageCount).size());
  bool Result = false;
  for (int i = 1; i <= PageCount; ++i) {
    Dialog->ShowPage(i, PageCount);
    AnsiString Number = IntToStr(i);
    AnsiString Name = BaseName + AnsiString(Digits - Number.size(), '0') + Number;
    Result = RenderPageImage(Name, Kind, i);
    if (!Result) break;
    OutputProgress(i, PageCount);
    // A cancelled export did not write every page: it is no success.
    if (CancelRequested) {
      Result = false;
      break;
    }
  }
  return Result;
}

void TfrmVRBaseFmt::OutputProgress(int Done, int Count) {
  if (OnOutputProgress) OnOutputProgress(Done, Count);
  Application->ProcessMessages();
}

AnsiString TfrmVRBaseFmt::MakeTempBaseName() {
  AnsiString Folder = GetTempPath();
  if (!DirectoryExists(Folder)) {
    Folder = NormalizePath(ClientPath + "C_DATA\\" + "C_TEMP\\");
    if (!DirectoryExists(Folder) && !ForceDirectories(Folder))
      throw Exception("Can not create directory :" + Folder);
  }
  return IncludeTrailingPathDelimiter(Folder) + ProgramCode + "_" + FormatDateTime("yyyymmddhhnnss", Now()) + "_";
}

// ---- The send list -------------------------------------------------------------------------

void TfrmVRBaseFmt::RegisterVoucher(const AnsiString& Table, const AnsiString& Condition) {
  if (SendModes != 1 && SendModes != 2) return;
  IVRFormatOwner* Owner = FormatOwner();
  const TVRSendWay Way = Owner ? Owner->SendWay() : TVRSendWay{};
  AnsiString Key = Way.TypedAddress, Address = Way.TypedAddress;
  if (!Way.KeyColumn.empty()) {
    Key = ClientDataSet1->FieldByName(Way.KeyColumn)->AsString();
    if (!Way.AddressColumn.empty()) Address = ClientDataSet1->FieldByName(Way.AddressColumn)->AsString();
  }
  if (SendModes == 1)
    AddSendEntry(Key, Address, "", PageCount, Table, Way.StatusColumn, Condition);
  else
    AddSendEntry(Key, "", Address, PageCount, Table, Way.StatusColumn, Condition);
}

void TfrmVRBaseFmt::AddSendEntry(const AnsiString& Key, const AnsiString& Email, const AnsiString& Fax, int Page,
                                 const AnsiString& Table, const AnsiString& Column, const AnsiString& Condition) {
  const AnsiString Group = IntToStr(Page) + "," + Table + ";" + Column + ";" + Condition + ";";
  const int Line = SendList.IndexOfName(Key);
  if (Line < 0)
    SendList.Add(Key + "=" + Email + "|" + Fax + "|" + Group);
  else
    SendList.SetStrings(Line, SendList.Strings(Line) + Group);
}

bool TfrmVRBaseFmt::MakeAttachments(const AnsiString& Value, const AnsiString& BaseName, int Kind, TStrings& Files) {
  Files.Clear();
  FSendCounts.clear();
  CancelRequested = false;
  const std::vector<TSendPage> Pages = SendPages(Value);
  const int Count = static_cast<int>(Pages.size());
  bool Made = Count > 0;
  {
    TConvPicScope Dialog(*this, FConvPic, Count);
    for (int i = 0; i < Count && Made; ++i) {
      const TSendPage& P = Pages[i];
      Dialog->ShowPage(i + 1, Count);
      AnsiString Name = BaseName + IntToStr(P.Page);
      Made = RenderPageImage(Name, Kind, P.Page);
      if (!Made) break;
      Files.Add(Name);
      if (!Trim(P.Table).empty() && !Trim(P.Column).empty() && !Trim(P.Condition).empty())
        FSendCounts.push_back(VarArrayOf({Variant(P.Table), Variant(P.Column), Variant(P.Condition)}));
      OutputProgress(i + 1, Count);
      if (CancelRequested) Made = false;
    }
  }
  if (!Made) {
    DeleteFiles(Files);
    FSendCounts.clear();
  }
  return Made;
}

void TfrmVRBaseFmt::DeleteFiles(TStrings& Files) {
  for (int i = 0; i < Files.Count(); ++i) DeleteFile(Files.Strings(i));
  Files.Clear();
}
