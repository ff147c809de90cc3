#include "src/format/VRFormatF.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/qr/QRCtrls.h"
#include "platform/qr/QRExpr.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/FormClass.h"
#include "src/environment/CodeConverter.h"
#include "src/environment/LangDocument.h"
#include "src/format/GroupLineStatement.h"
#include "src/report/LibStrs.h"
#include "src/report/LibStrsDates.h"

KW_REGISTER_FORM(TfrmVRFormat)

void TfrmVRFormat::PublishMembers(TPublisher<TfrmVRFormat>& P) {
  KW_PUBLISH_FIELD(P, TfrmVRFormat, QRGroup);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblPageNo);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblTotalPage);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblCompany);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblVoucherName);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblCreateDate1);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblPrintDate1);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblPrintTime1);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, QRDetailBand);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblSeq);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, QRGroupFooter);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblNoData);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, GroupFooterChildBand);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblNote1);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblNote2);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblNote3);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblSignIn1);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblSignIn2);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblSignIn3);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblCreateDate2);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblNextPage);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblPrintDate2);
  KW_PUBLISH_FIELD(P, TfrmVRFormat, lblPrintTime2);
  KW_PUBLISH_METHOD(P, TfrmVRFormat, QRGroupBeforePrint);
  KW_PUBLISH_METHOD(P, TfrmVRFormat, QRDetailBandBeforePrint);
  KW_PUBLISH_METHOD(P, TfrmVRFormat, QRDetailBandAfterPrint);
  KW_PUBLISH_METHOD(P, TfrmVRFormat, QRGroupFooterBeforePrint);
  KW_PUBLISH_METHOD(P, TfrmVRFormat, lblCreateDate1Print);
  KW_PUBLISH_METHOD(P, TfrmVRFormat, DreamDesigner1LoadChanges);
}

TfrmVRFormat::TfrmVRFormat(TComponent* AOwner) : TfrmVRBaseFmt(AOwner) {}

void TfrmVRFormat::FormCreate(TObject* Sender) {
  assert(QRGroup && QRDetailBand && QRGroupFooter && GroupFooterChildBand && lblPageNo && lblTotalPage &&
         lblNoData && lblNextPage && lblSignIn1 && lblSignIn2 && lblSignIn3 && lblNote1 && lblNote2 && lblNote3 &&
         "forms/TfrmVRFormat.dfm makes them");
  TfrmVRBaseFmt::FormCreate(Sender);
  RememberDesignFlags();
}

void TfrmVRFormat::DreamDesigner1LoadChanges(TObject*) { RememberDesignFlags(); }

void TfrmVRFormat::RememberDesignFlags() {
  TQRLabel* const Signs[3] = {lblSignIn1, lblSignIn2, lblSignIn3};
  TQRLabel* const Notes[3] = {lblNote1, lblNote2, lblNote3};
  for (int i = 0; i < 3; ++i) {
    FDesignSignIn[i] = Signs[i]->Enabled();
    FDesignNote[i] = Notes[i]->Enabled();
  }
  FDesignNoData = lblNoData->Enabled();
  FDesignNextPage = lblNextPage->Enabled();
}

// ---- What the option window sets --------------------------------------------------------

void TfrmVRFormat::SetCaption(int Kind, const AnsiString& Text) {
  switch (Kind) {
    case vcVoucherName: lblVoucherName->SetCaption(Text); break;
    case vcCreateDate: lblCreateDate1->SetCaption(Text); break;
    case vcNoData: lblNoData->SetCaption(Text); break;
    case vcNextPage: lblNextPage->SetCaption(Text); break;
    default: break;
  }
}

void TfrmVRFormat::ShowLines(const TStrings& Lines, TQRLabel* const (&Labels)[3]) {
  for (int i = 0; i < 3; ++i) Labels[i]->SetCaption(i < Lines.Count() ? Lines.Strings(i) : AnsiString());
}

void TfrmVRFormat::SetSignLines(const TStrings* Lines) {
  FSignLines.Clear();
  if (Lines) FSignLines.Assign(Lines);
  ShowLines(FSignLines, {lblSignIn1, lblSignIn2, lblSignIn3});
}

void TfrmVRFormat::SetNotes(const TStrings* Lines) {
  FNotes.Clear();
  if (Lines) FNotes.Assign(Lines);
  ShowLines(FNotes, {lblNote1, lblNote2, lblNote3});
}

void TfrmVRFormat::BindData() {
  TfrmVRBaseFmt::BindData();
  lblCompany->SetCaption(CompanyInfo && CompanyInfo->Count() >= 2 ? CompanyInfo->Strings(1) : AnsiString());
}

// ---- Print handlers ---------------------------------------------------------------------

void TfrmVRFormat::OnAsteriskPrint(TObject*, AnsiString& Value) {
  try {
    if (!TotalsEveryPage && lblPageNo->Caption() != lblTotalPage->Caption()) {
      Value = "***********";
      return;
    }
    Value = VarToStr(KwConverter->ToDisplay(Variant(Value)));
  } catch (...) {
    // The total prints as it came.
  }
}

void TfrmVRFormat::lblCreateDate1Print(TObject* Sender, AnsiString& Value) { OnDatePrint(Sender, Value); }

// ---- The print pass ---------------------------------------------------------------------
//
// The group footer is the page's attach band: designed (lines per page - 1)
// detail lines high, it shrinks by a detail line for every line after the
// first on a page (the engine does that), so a line that finds it below zero
// belongs on the next page.

void TfrmVRFormat::QuickRep1BeforePrint(TQuickRep* Sender, bool& PrintReport) {
  TfrmVRBaseFmt::QuickRep1BeforePrint(Sender, PrintReport);
  FLangTexts.clear();
  FGroupLines.Clear();
  FGroupLineCount.clear();
  TDataSet* Data = QuickRep1->DataSet();
  // Rows read once, forward, cannot be walked beforehand: the server counts
  // them instead.
  const bool Counted = ForwardOnlyRows && ReadGroupRows([&](TDataSet& Rows, int Lines) {
    TQREvaluator Group;
    Group.SetDataSets({&Rows});
    Group.SetContext(QuickRep1->ExpressionContext());
    Group.Prepare(QRGroup->Expression());
    AddGroupLines(Group.Value().AsString(), Lines);
  });
  if (!Counted && Data && Data->Active() && !Data->IsEmpty()) {
    // One pass over the records: the lines of each run of one group value.
    TQREvaluator& Group = QRGroup->Evaluator();
    Group.Prepare(QRGroup->Expression());
    AnsiString Current;
    int Count = 0;
    for (Data->First(); !Data->Eof(); Data->Next()) {
      const AnsiString Value = Group.Value().AsString();
      if (Count > 0 && Value != Current) {
        AddGroupLines(Current, Count);
        Count = 0;
      }
      Current = Value;
      ++Count;
    }
    AddGroupLines(Current, Count);
    Group.Unprepare();
    Data->First();
  }
  const int Footer = QRGroupFooter->Height();
  const int Detail = QRDetailBand->Height();
  FLinesPerPage = Footer != 0 && Detail != 0 ? Footer / Detail + 1 : 1;
  FVoucherKey.clear();
  FInVoucher = false;
  lblCreateDate2->SetCaption(lblCreateDate1->Caption());
  AnsiString Today;
  FormatDateByType(DateType, DateSeparator, Date8ToDate(FormatDateTime("yyyymmdd", Date())), Today);
  lblPrintDate1->SetCaption(Today);
  lblPrintDate2->SetCaption(Today);
  const AnsiString Time = FormatDateTime("hh:nn", Now());
  lblPrintTime1->SetCaption(Time);
  lblPrintTime2->SetCaption(Time);
}

void TfrmVRFormat::AddGroupLines(const AnsiString& Value, int Lines) {
  FGroupLineCount.emplace(Value, Lines);
  FGroupLines.Add(Value + "=" + IntToStr(Lines));
}

bool TfrmVRFormat::ReadGroupRows(const std::function<void(TDataSet& Rows, int Lines)>& Group) {
  if (CountGroupRows(Group)) return true;
  // The callers walk the rows instead, which rows read forward do not
  // allow: they are read again whole.
  ReadRowsWhole();
  return false;
}

bool TfrmVRFormat::CountGroupRows(const std::function<void(TDataSet& Rows, int Lines)>& Group) {
  const AnsiString Sql = GroupLineStatement(MainSql(), KeyFields(QRGroup->Expression()));
  if (Sql.empty() || !ClientDataSet2->RemoteServer()) return false;
  // Through the second provider: the first one may still be handing out the
  // report's rows. Named as the report's data set, so that the group
  // expression reads its fields.
  TClientDataSet Rows(nullptr);
  Rows.SetName(ClientDataSet1->Name());
  Rows.SetRemoteServer(ClientDataSet2->RemoteServer());
  Rows.SetProviderName(ClientDataSet2->ProviderName());
  Rows.SetCommandText(Sql);
  try {
    Rows.Open();
  } catch (const std::exception&) {
    return false;
  }
  TField* Lines = Rows.FindField(kGroupLinesColumn);
  if (!Lines) return false;
  for (Rows.First(); !Rows.Eof(); Rows.Next()) Group(Rows, Lines->AsInteger());
  return true;
}

void TfrmVRFormat::QuickRep1StartPage(TQuickRep*) {}

void TfrmVRFormat::QRGroupBeforePrint(TQRCustomBand*, bool&) {
  const AnsiString Value = QRGroup->Evaluator().Value().AsString();
  if (!FInVoucher || Value != FVoucherKey) {
    FInVoucher = true;
    FVoucherKey = Value;
    FLineOfVoucher = 0;
    FPageOfVoucher = 1;
    FLinesOfVoucher = 0;
    if (auto Found = FGroupLineCount.find(Value); Found != FGroupLineCount.end()) FLinesOfVoucher = Found->second;
    FPagesOfVoucher = (FLinesOfVoucher + FLinesPerPage - 1) / FLinesPerPage;
    ++VoucherCount;
  } else {
    ++FPageOfVoucher;
  }
  lblTotalPage->SetCaption(IntToStr(FPagesOfVoucher));
  lblPageNo->SetCaption(IntToStr(FPageOfVoucher));
  lblNextPage->SetEnabled(FDesignNextPage);
  lblNoData->SetEnabled(FDesignNoData);
  ++PageCount;
  const AnsiString& Expression = QRGroup->Expression();
  if (SysParam("Sys060") == "Y" && FSignOffRequested && FSignOffConfigured && !Expression.empty() &&
      lblPageNo->Caption() == "1")
    ShowSignOff(Expression);
}

void TfrmVRFormat::QRDetailBandBeforePrint(TQRCustomBand*, bool& PrintBand) {
  if (QRGroupFooter->Height() >= 0 || FLineOfVoucher <= 1) {
    ++FLineOfVoucher;
  } else {
    // The page is full: the record prints at the top of the next one.
    PrintBand = false;
    QRGroupFooter->SetHeight(QRGroupFooter->Height() + QRDetailBand->Height());
    ClientDataSet1->Prior();
  }
  lblSeq->SetCaption(Format("%.4d", {FLineOfVoucher}));
}

// A line that took more room than designed takes it from the footer, so the
// page still ends where it should. The expansion is counted in lines of the
// printer canvas's font and each line taken as that font's screen height.
void TfrmVRFormat::QRDetailBandAfterPrint(TQRCustomBand*, bool BandPrinted) {
  const double Expanded = QRDetailBand->Expanded();
  if (!BandPrinted || Expanded == 0) return;
  TQRPrinter* Printer = QuickRep1->QRPrinter();
  TCanvas& Canvas = Printer->Canvas();
  const int FontPixels = static_cast<int>(Canvas.Font()->Size() * Screen->PixelsPerInch() / 72.0);
  const double LineHeight = Canvas.TextHeight("W") / Printer->YFactor();
  if (LineHeight <= 0) return;
  const int Shrink = static_cast<int>(std::lround(FontPixels * Expanded / LineHeight));
  QRGroupFooter->SetHeight(QRGroupFooter->Height() - Shrink);
}

void TfrmVRFormat::QRGroupFooterBeforePrint(TQRCustomBand*, bool&) {
  if (QRGroupFooter->Height() < QRDetailBand->Height()) lblNoData->SetEnabled(false);
  // Lines that took more room than counted push the voucher onto one more
  // page than the count said.
  if (FPageOfVoucher == FPagesOfVoucher && FLineOfVoucher != FLinesOfVoucher) ++FPagesOfVoucher;
  const bool LastPage = FPageOfVoucher >= FPagesOfVoucher;
  lblNextPage->SetEnabled(!LastPage && FDesignNextPage);
  TQRLabel* const Signs[3] = {lblSignIn1, lblSignIn2, lblSignIn3};
  TQRLabel* const Notes[3] = {lblNote1, lblNote2, lblNote3};
  for (int i = 0; i < 3; ++i) {
    Signs[i]->SetEnabled(FDesignSignIn[i] && (SignOffEveryPage || LastPage));
    Notes[i]->SetEnabled(FDesignNote[i] && (NotesEveryPage || LastPage));
  }
}

// ---- Sign-off history -------------------------------------------------------------------

AnsiString TfrmVRFormat::LangText(const char* Key, const char* Utf8Default) {
  // Each look-up reads the client configuration for the language folder;
  // the sign-off lines of every voucher ask for the same few texts.
  auto Known = FLangTexts.find(Key);
  if (Known != FLangTexts.end()) return Known->second;
  AnsiString Text;
  GetLangText("TfrmVRFormat", Key, Text, false, Utf8ToGB(Utf8Default));
  FLangTexts.emplace(Key, Text);
  return Text;
}

std::vector<AnsiString> TfrmVRFormat::KeyFields(const AnsiString& GroupExpression) const {
  std::vector<AnsiString> Fields;
  size_t Start = 0;
  while (true) {
    const size_t Plus = GroupExpression.find('+', Start);
    AnsiString Part = GroupExpression.substr(Start, Plus == AnsiString::npos ? AnsiString::npos : Plus - Start);
    const size_t Dot = Part.find('.');
    Fields.push_back(Trim(Dot == AnsiString::npos ? Part : Part.substr(Dot + 1)));
    if (Plus == AnsiString::npos) break;
    Start = Plus + 1;
  }
  return Fields;
}

Variant TfrmVRFormat::VoucherKeys(const AnsiString& GroupExpression) const {
  const std::vector<AnsiString> Fields = KeyFields(GroupExpression);
  std::vector<Variant> Keys{Variant(static_cast<int>(Fields.size()))};
  for (const AnsiString& Field : Fields) {
    TField* F = ClientDataSet1->FindField(Field);
    Keys.emplace_back(F ? F->AsString() : AnsiString());
  }
  return VarArrayOf(Keys);
}

namespace {

// A value inside a quoted SQL literal.
AnsiString SqlQuoted(const AnsiString& Value) {
  AnsiString Out;
  for (char C : Value) {
    Out += C;
    if (C == '\'') Out += '\'';
  }
  return Out;
}

}  // namespace

// The request names each voucher of the rows once, in the order the rows
// come, by the values of the group expression's fields:
//   "<FormSet> " then for each voucher
//   " <Form wfProgramID='' " " wfFormType='k1' " " wfSheetNo ='k2' "
//   " wfParameter3='k3' " " wfParameter4='k4' " "/> " CR LF
// and "</FormSet> " (parameters 3 and 4 empty where the expression has fewer
// parts; parts past the fourth are not sent).
void TfrmVRFormat::RequestSignOff(const AnsiString& ProgramCode) {
  FLangTexts.clear();
  FSignOffRequested = true;
  FSignOffConfigured = false;
  FSignOffRequest.clear();
  FSignOffRequestsSent.clear();
  const bool SignOffOn = SysParam("Sys060") == "Y";
  const bool WebService = SysParam("Sys174") == "Y";
  if (!SignOffFormCode.empty() && SignOffOn) {
    Variant Sql = WebService ? "SELECT * FROM $$SGSMC WHERE MC002='" + SqlQuoted(SignOffFormCode) + "'"
                             : "SELECT * FROM $$ADMMQ WHERE MQ002='" + SqlQuoted(SignOffFormCode) + "'";
    const Variant Found = OleCall(AppServer, "RunFreeSQL", {ByRef(Sql)});
    FSignOffConfigured = !VarIsEmpty(Found) && !VarIsNull(Found) && Found.AsInteger() > 0;
  }
  if (!SignOffOn || !FSignOffConfigured) return;

  const std::vector<AnsiString> Fields = KeyFields(QRGroup->Expression());
  const size_t N = Fields.size();
  if (N < 2) return;
  std::vector<TField*> KeyColumns;
  for (const AnsiString& Field : Fields) KeyColumns.push_back(ClientDataSet1->FindField(Field));
  auto ReadKeys = [&] {
    std::vector<AnsiString> Keys;
    for (TField* F : KeyColumns) Keys.push_back(F ? F->AsString() : AnsiString());
    return Keys;
  };
  std::vector<AnsiString> Forms;
  auto AddForm = [&](const std::vector<AnsiString>& K) {
    if (K[0].empty() || K[1].empty()) return;
    AnsiString Parameters;
    if (N == 2) Parameters = " wfParameter3='' " + AnsiString(" wfParameter4='' ");
    else if (N == 3) Parameters = " wfParameter3='" + K[2] + "' " + " wfParameter4='' ";
    else Parameters = " wfParameter3='" + K[2] + "' " + " wfParameter4='" + K[3] + "' ";
    Forms.push_back(AnsiString(" <Form wfProgramID='' ") + " wfFormType='" + K[0] + "' " + " wfSheetNo ='" + K[1] +
                    "' " + Parameters + "/> " + "\r\n");
  };
  bool HasRecords = false;
  std::vector<AnsiString> Previous;
  auto AddKeys = [&](std::vector<AnsiString> Keys) {
    HasRecords = true;
    if (!Previous.empty() && Keys != Previous) AddForm(Previous);
    Previous = std::move(Keys);
  };
  // Rows read once, forward: the vouchers come from the server's count of
  // them, in the rows' order.
  const bool Counted = ForwardOnlyRows && ReadGroupRows([&](TDataSet& Rows, int) {
    std::vector<AnsiString> Keys;
    for (const AnsiString& Field : Fields) {
      TField* F = Rows.FindField(Field);
      Keys.push_back(F ? F->AsString() : AnsiString());
    }
    AddKeys(std::move(Keys));
  });
  if (!Counted && ClientDataSet1->Active()) {
    for (ClientDataSet1->First(); !ClientDataSet1->Eof(); ClientDataSet1->Next()) AddKeys(ReadKeys());
    ClientDataSet1->First();
  }
  if (!Previous.empty()) AddForm(Previous);
  if (!HasRecords) return;

  FSignOffRequest = SignOffRequestTexts(Forms, std::numeric_limits<int>::max(),
                                       std::numeric_limits<std::size_t>::max()).front();
  std::vector<Variant> Lists;
  std::vector<AnsiString> Texts;
  for (const AnsiString& Text : SignOffRequestTexts(Forms, SignOffFormsPerRequest, SignOffBytesPerRequest)) {
    FSignOffRequestsSent.push_back(Text);
    WriteAlertLog("SGWebservice", "mPara:" + Text);
    try {
      Variant Request = Text;
      if (WebService) {
        Variant Program = ProgramCode;
        Texts.push_back(VarToStr(OleCall(AppServer, "GetWebserviceSGData", {ByRef(Request), ByRef(Program)})));
      } else {
        Lists.push_back(OleCall(AppServer, "GetSGData", {ByRef(Request)}));
      }
    } catch (const std::exception&) {
      ShowMsg(LangText("sDefine0",
                       "无法Create GetSGData取得Signara 的签核资料,可能後端未更新,请更新Brannok.exe!!"),
              mtWarning, TMsgDlgButtons{mbYes, mbNo});
      break;
    }
  }
  if (!Texts.empty()) FSignOffText = JoinSignOffTexts(Texts);
  if (!Lists.empty()) {
    FSignOffList = JoinSignOffLists(std::move(Lists));
    FSignOffIndexed = false;
  }
}

void TfrmVRFormat::ShowSignOff(const AnsiString& GroupExpression) {
  const Variant Keys = VoucherKeys(GroupExpression);
  for (TQRLabel* Label : {lblSignIn1, lblSignIn2, lblSignIn3}) Label->SetCaption(AnsiString());
  if (Keys[0].AsInteger() < 2) return;
  const Variant Lines = ReadSignOff(Keys);
  if (Lines[0].AsInteger() == 0) return;
  lblSignIn1->SetCaption(VarToStr(Lines[1]));
  lblSignIn2->SetCaption(VarToStr(Lines[2]));
  lblSignIn3->SetCaption(VarToStr(Lines[3]));
}

Variant TfrmVRFormat::ReadSignOff(const Variant& Keys) {
  if (SysParam("Sys060") == "Y" && SysParam("Sys174") == "Y") return ReadSignOffText(Keys);
  return ReadSignOffList(Keys);
}

// The web service's answer: "<FormSet><Form wfFormType=.. wfSheetNo=..>step||
// ...||final result</Form>...</FormSet>", each step's fields joined by two
// blanks.
Variant TfrmVRFormat::ReadSignOffText(const Variant& Keys) {
  AnsiString Lines[3];
  int Found = 0;
  if (!FSignOffText.empty()) {
    try {
      auto Document = TLangDocument::LoadFromText("<?xml version=\"1.0\" encoding=\"GB2312\"?>" + FSignOffText);
      if (Document->ParseErrorCode() != 0) throw Exception(Document->ParseErrorReason());
      const AnsiString Path = "//FormSet/Form[@wfFormType='" + VarToStr(Keys[1]) + "' and @wfSheetNo='" +
                              VarToStr(Keys[2]) + "']";
      TLangNode* Node = Document->SelectSingleNode(Path);
      if (!Node) throw Exception("No sign-off history for " + Path);
      const AnsiString Body = NodeText(Node);
      std::vector<AnsiString> Parts;
      for (size_t Start = 0;;) {
        const size_t Bar = Body.find("||", Start);
        Parts.push_back(Body.substr(Start, Bar == AnsiString::npos ? AnsiString::npos : Bar - Start));
        if (Bar == AnsiString::npos) break;
        Start = Bar + 2;
      }
      AnsiString Steps;
      for (size_t i = 0; i + 1 < Parts.size(); ++i) Steps += (i ? "\r\n" : "") + Parts[i];
      static const char* const kHeader[][2] = {{"sDefine19", "关号"},   {"sDefine20", "支号"},
                                               {"sDefine21", "签核人"}, {"sDefine22", "职称"},
                                               {"sDefine23", "签核结果"}, {"sDefine24", "签核日期"},
                                               {"sDefine25", "签核意见"}};
      AnsiString Header;
      for (size_t i = 0; i < std::size(kHeader); ++i) Header += (i ? "  " : "") + LangText(kHeader[i][0], kHeader[i][1]);
      Lines[0] = VarToStr(KwConverter->ToDisplay(Variant(Header)));
      Lines[1] = VarToStr(KwConverter->ToDisplay(Variant(Steps + LangText("sDefine26", "签核最终结果:") + Parts.back())));
      Found = 1;
    } catch (const std::exception& E) {
      WriteAlertLog("SGWebservice", "c_SGWebserviceData:" + FSignOffText);
      WriteAlertLog("SGWebservice", "GetSGSignin Error:" + AnsiString(E.what()));
      Lines[0].clear();
      Lines[1].clear();
    }
  }
  return VarArrayOf({Variant(Found), Variant(Lines[0]), Variant(Lines[1]), Variant(Lines[2])});
}

namespace {

// Right-aligned in Width bytes (longer texts are kept whole).
AnsiString RightAligned(const AnsiString& Text, size_t Width) {
  return Text.size() >= Width ? Text : AnsiString(Width - Text.size(), ' ') + Text;
}

const char* const kStepColumns[] = {"关号",       "支号",     "流水号",     "流程角色", "收件时间",
                                    "签核时间",   "签核状态", "收件人ID",   "收件人姓名", "签核人ID",
                                    "签核人姓名", "部门职位代号", "签核人职称"};
constexpr int kStepColumnCount = 13;
constexpr int kSignedColumn = 5, kNameColumn = 10, kTitleColumn = 12;

}  // namespace

namespace {

// The elements of a one-dimensional array of Variants, read in place. The
// const operator[] of a Variant copies the element, and an element that is
// itself an array is copied whole, which made every voucher's look-up copy
// the whole answer. Not an array of Variants: no elements.
class TVariantElements {
 public:
  explicit TVariantElements(Variant& Array) {
    if (!VarIsArray(Array) || VarArrayDimCount(Array) != 1 || (VarType(Array) & varTypeMask) != varVariant) return;
    FLow = VarArrayLowBound(Array, 1);
    FHigh = VarArrayHighBound(Array, 1);
    FItems = static_cast<Variant*>(VarArrayLock(Array));
    FArray = &Array;
  }
  ~TVariantElements() {
    if (FArray) VarArrayUnlock(*FArray);
  }
  TVariantElements(const TVariantElements&) = delete;
  TVariantElements& operator=(const TVariantElements&) = delete;

  bool Has(int Index) const { return FArray && Index >= FLow && Index <= FHigh; }
  int Low() const { return FLow; }
  int High() const { return FArray ? FHigh : FLow - 1; }
  Variant& operator[](int Index) const {
    assert(Has(Index));
    return FItems[Index - FLow];
  }

 private:
  Variant* FArray = nullptr;
  Variant* FItems = nullptr;
  int FLow = 0;
  int FHigh = -1;
};

// The look-up text of trimmed keys (each with its length, so no key's text
// can run into the next).
AnsiString SignOffKey(const std::vector<AnsiString>& Keys) {
  AnsiString Text;
  for (const AnsiString& Key : Keys) Text += IntToStr(static_cast<int>(Key.size())) + ":" + Key;
  return Text;
}

}  // namespace

// The entries of the list answer by their first KeyCount keys, made once per
// answer and key count: a run looks up every voucher, and scanning the
// answer for each one grew with the square of the vouchers.
const std::vector<int>& TfrmVRFormat::SignOffEntries(int KeyCount, const AnsiString& Key) {
  if (!FSignOffIndexed || FSignOffIndexKeys != KeyCount) {
    FSignOffIndexed = false;
    FSignOffIndex.clear();
    std::unordered_map<AnsiString, std::vector<int>> Index;
    TVariantElements Answer(FSignOffList);
    if (Answer.Has(0)) {
      const int Entries = Answer[0].AsInteger();
      for (int e = 1; e <= Entries && Answer.Has(e); ++e) {
        Variant& Entry = Answer[e];
        if (!VarIsArray(Entry)) continue;
        const int High = VarArrayHighBound(Entry, 1);
        if (KeyCount > High) continue;
        std::vector<AnsiString> Keys;
        for (int k = 1; k <= KeyCount; ++k) Keys.push_back(Trim(VarToStr(Entry.GetElement({k}))));
        Index[SignOffKey(Keys)].push_back(e);
      }
    }
    FSignOffIndex = std::move(Index);
    FSignOffIndexKeys = KeyCount;
    FSignOffIndexed = true;
  }
  static const std::vector<int> kNone;
  const auto Found = FSignOffIndex.find(Key);
  return Found == FSignOffIndex.end() ? kNone : Found->second;
}

// The list answer: [count, entry1, ...]; an entry holds its keys as scalars
// 1..4 and its steps as a two-dimensional table [step, column]. Each step
// goes in front of the lines, so the last step ends up leftmost.
Variant TfrmVRFormat::ReadSignOffList(const Variant& Keys) {
  AnsiString Lines[3];
  int Found = 0;
  const int KeyCount = std::min(Keys[0].AsInteger(), 4);
  bool KeysLogged = false;
  auto LogKeys = [&] {
    if (KeysLogged) return;
    KeysLogged = true;
    for (int i = 1; i <= Keys[0].AsInteger(); ++i)
      WriteAlertLog("Signara_ReturnValue", "Key " + IntToStr(i) + "=" + VarToStr(Keys[i]));
  };
  try {
    std::vector<AnsiString> Wanted;
    for (int k = 1; k <= KeyCount; ++k) Wanted.push_back(Trim(VarToStr(Keys[k])));
    TVariantElements Answer(FSignOffList);
    for (const int e : SignOffEntries(KeyCount, SignOffKey(Wanted))) {
      TVariantElements Entry(Answer[e]);
      for (int i = Entry.Low(); i <= Entry.High(); ++i) {
        const Variant& Table = Entry[i];
        if (!VarIsArray(Table) || VarArrayDimCount(Table) != 2) continue;
        Found = 1;
        for (int Step = VarArrayLowBound(Table, 1); Step <= VarArrayHighBound(Table, 1); ++Step) {
          auto Cell = [&](int Column) {
            return Column <= VarArrayHighBound(Table, 2) ? Trim(VarToStr(Table.GetElement({Step, Column})))
                                                         : AnsiString();
          };
          const AnsiString Title = Cell(kTitleColumn);
          const AnsiString Name = Cell(kNameColumn);
          AnsiString Signed = Cell(kSignedColumn);
          if (!Signed.empty()) {
            // A date that cannot be read prints as stored.
            if (TDateTime D = Date8ToDate(Signed); D.Value != 0) FormatDateByType(DateType, DateSeparator, D, Signed);
          }
          if (Title.empty() || Name.empty() || Signed.empty()) {
            LogKeys();
            for (int c = 0; c < kStepColumnCount; ++c)
              WriteAlertLog("Signara_ReturnValue", IntToStr(c) + ":" + Utf8ToGB(kStepColumns[c]) + "=" + Cell(c));
            if (Signed.empty()) WriteAlertLog("Signara_ReturnValue", "Warrning:" + GB("签核时间为空"));
            continue;
          }
          Lines[0] = RightAligned(Title, 14) + Lines[0];
          Lines[1] = RightAligned(Name, 14) + Lines[1];
          Lines[2] = RightAligned(Signed, 14) + Lines[2];
        }
      }
    }
  } catch (const std::exception& E) {
    WriteAlertLog("Signara_ReturnValue", "GetSGSignin Error:" + AnsiString(E.what()));
    Found = 0;
  }
  Lines[0] = LangText("sDefine16", "职      称:") + Lines[0];
  Lines[1] = LangText("sDefine17", "签核人姓名:") + Lines[1];
  Lines[2] = LangText("sDefine18", "签核  时间:") + Lines[2];
  return VarArrayOf({Variant(Found), Variant(Lines[0]), Variant(Lines[1]), Variant(Lines[2])});
}
