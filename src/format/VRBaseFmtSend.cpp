// Sending a layout window's registered vouchers: by e-mail through the mail
// client "Outlook.Application", by fax through the fax program "TELRIX.APP";
// each recipient's pages become temporary picture files, the vouchers are
// counted as sent once they really went, and every recipient gets a record
// in the send log.
//
// A failure never ends the run, except attachments that cannot be made and
// Cancel: then the remaining recipients are not sent to. After the first
// failure no later recipient is logged as complete and every later record
// carries "N".

#include <algorithm>
#include <iterator>
#include <memory>

#include "platform/com/ComObj.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ProgressBar.h"
#include "platform/vcl/StdCtrls.h"
#include "src/environment/CodeConverter.h"
#include "src/format/VRBaseFmtF.h"
#include "src/format/VREmailSubjectF.h"
#include "src/format/VRPreviewF.h"
#include "src/format/VRFormatOwner.h"
#include "src/format/VRSendOutF.h"
#include "src/report/LibStrs.h"

namespace {

// Field Index (1-based) of a "|"-separated text.
AnsiString BarField(const AnsiString& Text, int Index) {
  size_t Start = 0;
  for (int i = 1; i < Index; ++i) {
    Start = Text.find('|', Start);
    if (Start == AnsiString::npos) return {};
    ++Start;
  }
  return Text.substr(Start, Text.find('|', Start) - Start);
}

// The text between the first "(" and the next ")".
AnsiString Parenthesised(const AnsiString& Text) {
  const size_t Open = Text.find('(');
  if (Open == AnsiString::npos) return {};
  const size_t Close = Text.find(')', Open + 1);
  return Text.substr(Open + 1, Close == AnsiString::npos ? AnsiString::npos : Close - Open - 1);
}

class TSendModeScope {
 public:
  explicit TSendModeScope(int& Mode) : FMode(Mode), FWas(Mode) { Mode = pcmSend; }
  ~TSendModeScope() { FMode = FWas; }

 private:
  int& FMode;
  int FWas;
};

}  // namespace

bool TfrmVRBaseFmt::Send(int Type, int Kind, const AnsiString& Data) {
  SendFailed = false;
  // Sending counts what it sends; afterwards the window counts as before
  // (a preview that regenerates must not count its pages as sent).
  TSendModeScope Mode(PrintCountMode);
  auto HasPages = [this] {
    const TQRPrinter& Printer = *QuickRep1->QRPrinter();
    return Printer.Status() == mpFinished && Printer.PageCount() > 0;
  };
  if (!HasPages()) {
    Generate();
    if (!HasPages()) return false;
  }
  if (SendList.Count() == 0) return false;
  if (Type == 1)
    SendByEmail(Kind);
  else if (Type == 2)
    SendByFax(Kind, Parenthesised(Data));
  return true;
}

void TfrmVRBaseFmt::SendByEmail(int Kind) {
  Variant Folder;
  try {
    Variant Outlook = CreateOleObject("Outlook.Application");
    Variant Namespace = OleCall(Outlook, "GetNamespace", {"MAPI"});
    Folder = OleCall(Namespace, "GetDefaultFolder", {6});
  } catch (const std::exception&) {
    SendFailed = true;
    LogSend("Email|Create Outlook error!");
    return;
  }
  AnsiString BaseName;
  if (!SendBaseName(BaseName)) return;

  AnsiString Subject;
  {
    std::unique_ptr<TfrmEmailSubject> Dialog(CreateForm<TfrmEmailSubject>(this));
    KwConverter->ConvertForm(Dialog.get(), true);
    IVRFormatOwner* Owner = FormatOwner();
    const AnsiString Report = Owner ? Owner->ReportName() : AnsiString();
    Dialog->edtSubject->SetText(VarToStr(KwConverter->ToDisplay(Variant("Velmo-ERP " + Report))));
    // Closed without OK the mails still go, without a subject.
    if (Dialog->ShowModal() == mrOk) Subject = Dialog->Subject;
  }

  for (int i = 0; i < SendList.Count(); ++i) {
    const AnsiString Name = SendList.Names(i);
    const AnsiString Value = SendList.ValueFromIndex(i);
    const AnsiString Address = Trim(BarField(Value, 1));
    if (Address.empty()) {
      SendFailed = true;
      LogSend(Name + "|Not assign e-Mail address!");
      continue;
    }
    TStringList Files;
    try {
      if (!MakeAttachments(Value, BaseName, Kind, Files)) {
        SendFailed = true;
        LogSend(Name + "|Generate attach file error!");
        break;
      }
      Variant Item = OleCall(OleGet(Folder, "Items"), "Add");
      OleSet(Item, "To", Address);
      OleSet(Item, "Subject", Subject);
      Variant Attachments = OleGet(Item, "Attachments");
      for (int f = 0; f < Files.Count(); ++f) OleCall(Attachments, "Add", {Files.Strings(f)});
      OleCall(Item, "Send");
      DeleteFiles(Files);
      CountSentVouchers();
      if (!SendFailed) LogSend(Name + "|Send e-Mail Complete !");
    } catch (const std::exception&) {
      DeleteFiles(Files);
      FSendCounts.clear();
      SendFailed = true;
      LogSend(Name + "|Send e-Mail error!");
    }
  }
}

void TfrmVRBaseFmt::SendByFax(int Kind, const AnsiString& Address) {
  if (SendList.Count() == 0) return;
  CancelRequested = false;
  ImageDpi = 200;
  struct TRestore {
    TfrmVRBaseFmt& F;
    bool WasEnabled;
    ~TRestore() {
      F.SetEnabled(WasEnabled);
      F.ImageDpi = 96;
    }
  } Restore{*this, Enabled()};
  AnsiString BaseName;
  if (!SendBaseName(BaseName)) return;
  SetEnabled(false);
  std::unique_ptr<TfrmVRSendOut> Dialog(CreateForm<TfrmVRSendOut>(this));
  Dialog->CancelFlag = &CancelRequested;
  KwConverter->ConvertForm(Dialog.get(), true);
  Dialog->ProgressBar1->SetRange(1, std::max(1, PageCount));
  Dialog->ProgressBar1->SetPosition(0);
  Dialog->Show();
  FSendOut = Dialog.get();
  struct TForget {
    TfrmVRSendOut*& Slot;
    ~TForget() { Slot = nullptr; }
  } Forget{FSendOut};

  const AnsiString Server = Trim(Address) == "127.0.0.1" ? AnsiString() : Address;
  for (int i = 0; i < SendList.Count(); ++i) {
    const AnsiString Name = SendList.Names(i);
    const AnsiString Value = SendList.ValueFromIndex(i);
    TStringList Files;
    Variant Job;
    bool Connected = false;
    try {
      Variant Fax = CreateOleObject("TELRIX.APP");
      Job = OleCall(Fax, "SendFax");
      const AnsiString Number = Trim(BarField(Value, 2));
      if (Number.empty()) {
        SendFailed = true;
        LogSend(Name + "|Not assign fax number!");
        continue;
      }
      Dialog->txtReceiver->SetCaption(Name);
      Dialog->txtReceiveCnt->SetCaption(Format("%d/%d", {i + 1, SendList.Count()}));
      if (!MakeAttachments(Value, BaseName, Kind, Files)) {
        SendFailed = true;
        LogSend(Name + "|Generate attach file error!");
        break;
      }
      // A server that does not answer sent nothing: a failure, not a
      // completed fax.
      Connected = OleCall(Job, "ConnectFaxServer", {Server}).AsBoolean();
      bool Cancelled = false, Sent = false;
      if (Connected) {
        for (int j = 0; j < Files.Count() && !Cancelled; ++j) {
          Dialog->ProgressBar1->StepBy(1);
          Dialog->txtPageCnt->SetCaption(Format("%d/%d", {j + 1, Files.Count()}));
          OleCall(Job, "AddFaxFile", {Files.Strings(j)});
          OutputProgress(j + 1, Files.Count());
          Cancelled = CancelRequested;
        }
        if (!Cancelled) {
          OleCall(Job, "SendFax", {Number, Name, UserCode, AnsiString()});
          Sent = true;
        }
      }
      DeleteFiles(Files);
      OleCall(Job, "DisconnectFaxServer");
      Connected = false;
      if (Cancelled) {
        // Nothing went to this recipient, and the run ends here.
        FSendCounts.clear();
        break;
      }
      if (!Sent) {
        FSendCounts.clear();
        SendFailed = true;
        LogSend(Name + "|Send Fax error!");
        continue;
      }
      CountSentVouchers();
      if (!SendFailed) LogSend(Name + "|Send Fax Complete !");
    } catch (const std::exception&) {
      DeleteFiles(Files);
      FSendCounts.clear();
      if (Connected) {
        try {
          OleCall(Job, "DisconnectFaxServer");
        } catch (const std::exception&) {
        }
      }
      SendFailed = true;
      LogSend(Name + "|Send Fax error!");
    }
  }
}

bool TfrmVRBaseFmt::SendBaseName(AnsiString& BaseName) {
  try {
    BaseName = MakeTempBaseName();
    return true;
  } catch (const std::exception&) {
    // No folder for the attachments: no recipient can get any.
    SendFailed = true;
    LogSend("|Generate attach file error!");
    return false;
  }
}

void TfrmVRBaseFmt::CountSentVouchers() {
  std::vector<Variant> Requests;
  Requests.swap(FSendCounts);
  for (const Variant& Request : Requests) CountPrint(Request);
}

AnsiString TfrmVRBaseFmt::SendLogStatement(const AnsiString& Message) const {
  const size_t Bar = Message.find('|');
  const AnsiString Recipient = Message.substr(0, Bar);
  const AnsiString Text = Bar == AnsiString::npos ? AnsiString() : Message.substr(Bar + 1);
  const TDateTime Stamp = Now();
  const AnsiString Today = FormatDateTime("yyyymmdd", Stamp);
  IVRFormatOwner* Owner = FormatOwner();
  const AnsiString Values[] = {CompanyCode, UserCode,  Owner ? Owner->UserGroup() : AnsiString(),
                               Today,       "1",       ProgramCode,
                               Recipient,   SendFailed ? "N" : "Y",
                               Text,        FormatDateTime("hh:nn:ss", Stamp), Today};
  AnsiString Sql =
      "INSERT INTO $$ADMTA (COMPANY,CREATOR,USR_GROUP,CREATE_DATE,FLAG,TA001,TA002,TA003,TA004,TA005,TA006) VALUES(";
  for (size_t i = 0; i < std::size(Values); ++i) {
    // Quotes are doubled: a recipient such as "O'Neil" must not end the text.
    Sql += (i ? "," : "") + QuotedStr(Values[i]);
  }
  return Sql + ")";
}

void TfrmVRBaseFmt::LogSend(const AnsiString& Message) {
  Variant Sql = SendLogStatement(Message);
  try {
    OleCall(AppServer, "RunFreeSQL", {ByRef(Sql)});
  } catch (const std::exception& E) {
    // The remaining recipients are still sent to; the lost record is kept
    // in the alert log.
    WriteAlertLog("VRSEND", "Send log not written: " + Message + ": " + E.what());
  }
}

void TfrmVRBaseFmt::SetupSendButtons(TfrmVRPreview& Preview) {
  const bool Email = (SendModes & 1) != 0, Fax = (SendModes & 2) != 0;
  Preview.btnEmail->SetVisible(SendModes != 0);
  Preview.btnFax->SetVisible(SendModes != 0);
  Preview.btnEmail->SetEnabled(Email);
  Preview.btnFax->SetEnabled(Fax);
  if (!Fax) return;
  try {
    Variant Program = CreateOleObject("TELRIX.APP");
    OleCall(Program, "RefreshFaxServerInfo");
    const int Count = OleGet(Program, "FaxServerCount").AsInteger();
    for (int i = 0; i < Count; ++i) {
      Variant Name, Address;
      OleCall(Program, "GetFaxServerInfo", {i, ByRef(Name), ByRef(Address)});
      auto* Item = new TMenuItem(&Preview);
      Item->SetCaption(VarToStr(KwConverter->ConvertVariant(UIConvertMode, Name)) + "(" + VarToStr(Address) + ")");
      Item->OnClick = Bind<&TfrmVRPreview::FaxServerClick>(&Preview);
      Preview.PopupMenuSendFax->Items()->Add(Item);
    }
  } catch (const std::exception&) {
    Preview.btnEmail->SetEnabled(false);
    Preview.btnFax->SetEnabled(false);
  }
}
