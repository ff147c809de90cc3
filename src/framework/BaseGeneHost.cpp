// The option window's calls to the host: the host object's counter,
// validator and lookup-window sub-objects, the cached system information,
// and the rights data. The argument arrays are the wire format between the
// plug-in and the host. Every call to a sub-object is guarded, so that a host
// lacking one loses only that service.

#include "platform/com/ComObj.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "src/environment/CodeConverter.h"
#include "src/framework/BaseGene.h"
#include "src/report/LibStrs.h"
#include "src/report/SelectPnl.h"
#include "src/report/SelectPnlParts.h"

namespace {

// Connects the option window to an automation host object and wraps each host service in a method
// that hides failures. AttachHostObjects must run first: it creates or keeps the host, reads its
// counter, validator, version and product settings, and fills the system-information cache.
// AttachLookupObject adds the lookup sub-object only when the feature flag is set. The lookup
// calls convert text to database form on the way out and back to window form on the way in, but
// only while the window is converted. A call that fails or finds no sub-object gives an empty or
// unassigned result instead of an error.
constexpr const char* HostManagerClass = "CortanWorkCenter.Manager";
constexpr int F2ArgumentCount = 19;
constexpr int FeatureLookupWindow = 4;
constexpr int PanelListColumns = 4;

// A character of a rights text grants its right unless it is "N"; a missing
// character counts as "N".
bool Granted(const AnsiString& Rights, size_t Position) {
  // Position is 1-based. For example, with a rights text of "YYYYYYN", position 7 is 'N' and so
  // not granted, and position 8 lies past the end and is also not granted.
  return Position <= Rights.size() && Rights[Position - 1] != 'N';
}

// Flattens one result row into texts. A scalar becomes a single text, and an array gives one text
// per element of its first dimension.
std::vector<AnsiString> RowTexts(const Variant& Row) {
  std::vector<AnsiString> Texts;
  if (!Row.IsArray()) {
    Texts.push_back(VarToStrDef(Row, ""));
    return Texts;
  }
  for (int i = VarArrayLowBound(Row, 1); i <= VarArrayHighBound(Row, 1); ++i)
    Texts.push_back(VarToStrDef(Row.GetElement({i}), ""));
  return Texts;
}

}  // namespace

void TfrmBaseGene::AttachHostObjects() {
  // A library build keeps the HostObject it was given. Otherwise a new manager object is created,
  // and a failed creation leaves it unassigned.
  if (!IsLibrary()) {
    try {
      HostObject = CreateOleObject(HostManagerClass);
    } catch (const std::exception&) {
      HostObject = Unassigned();
    }
  }
  try {
    CounterObject = OleGet(HostObject, "Com_Counter");
    // Fills the SysInfo cache through the counter object. It must come before the keyed read
    // below, which only reads that cache.
    GetSysValue("");
    CompanyName = GetSysValue("KWE002");
  } catch (const std::exception&) {
    CounterObject = Unassigned();
  }
  try {
    ValidatorObject = OleGet(HostObject, "Com_Validator");
  } catch (const std::exception&) {
    ValidatorObject = Unassigned();
  }
  // Not guarded: a host without VersionType cannot serve this window.
  ProductVersionType = OleGet(HostObject, "VersionType").AsInteger();
  try {
    ProductID = OleGet(HostObject, "ProductID").AsInteger();
  } catch (const std::exception&) {
    // A host without ProductID falls back to 3.
    ProductID = 3;
  }
}

void TfrmBaseGene::AttachLookupObject() {
  // Without the lookup feature bit, LookupObject stays as it was, and every lookup call returns
  // empty.
  if ((FeatureFlags & FeatureLookupWindow) == 0) return;
  try {
    LookupObject = OleGet(HostObject, "Com_F2Window");
  } catch (const std::exception&) {
    LookupObject = Unassigned();
  }
}

AnsiString TfrmBaseGene::GetSysValue(const AnsiString& Key) {
  if (Key.empty()) {
    // An empty key means reload: it fills SysInfo from the counter object and returns an empty
    // text.
    if (!VarIsDispatch(CounterObject)) return AnsiString();
    Variant Company = CompanyCode;
    Variant Info = OleCall(CounterObject, "GetSysInfo", {ByRef(Company)});
    if (Info.IsEmpty() || Info.IsNull()) return AnsiString();
    if (WindowConverted()) Info = Converter().FromDatabase(Info);
    // Info is two-dimensional. Row 0 holds the names and row 1 the values, and columns are walked
    // over dimension 2. So Info[0][i]="K" with Info[1][i]="V" stores K=V.
    for (int i = VarArrayLowBound(Info, 2); i <= VarArrayHighBound(Info, 2); ++i)
      SysInfo.SetValues(VarToStrDef(Info.GetElement({0, i}), ""), VarToStrDef(Info.GetElement({1, i}), ""));
    return AnsiString();
  }
  try {
    return SysInfo.Values(Key);
  } catch (const std::exception&) {
    return AnsiString();
  }
}

bool TfrmBaseGene::ValidateValue(const AnsiString& Table, const AnsiString& Kind, bool Query, Variant& Result,
                                 const Variant& Values) {
  Variant DbValues = Converter().ToDatabase(Values);
  if (!VarIsDispatch(ValidatorObject)) return false;
  // A validator without these settings still looks values up.
  try {
    OleSet(ValidatorObject, "ProductID", ProductID);
  } catch (const std::exception&) {
  }
  try {
    OleSet(ValidatorObject, "BaseLimited", WideToAnsi(DataLimit));
  } catch (const std::exception&) {
  }
  bool Found = false;
  try {
    Variant T = Table;
    Variant K = Kind;
    Variant Database = CompanyDatabase;
    // Query picks QueryData, otherwise CheckValue. Result is passed by reference and filled by the
    // validator, and the return value says whether the value was found.
    Found = OleCall(ValidatorObject, Query ? "QueryData" : "CheckValue",
                    {ByRef(T), ByRef(K), ByRef(Database), ByRef(DbValues), ByRef(Result)})
                .AsBoolean();
  } catch (const std::exception&) {
    return false;
  }
  if (WindowConverted()) Result = Converter().FromDatabase(Result);
  return Found;
}

AnsiString TfrmBaseGene::GetProgramName() {
  AnsiString Name;
  try {
    Variant Row;
    // Row is read by offset from its low bound: element 0 is the name and element 4 sets WantLog
    // when it is "Y". If the lookup fails, Name stays empty and WantLog is unchanged.
    if (ValidateValue("ADMMB", "01", false, Row, VarArrayOf({ProgramCode}))) {
      const int Low = VarArrayLowBound(Row, 1);
      Name = VarToStrDef(Row.GetElement({Low}), "");
      WantLog = VarToStrDef(Row.GetElement({Low + 4}), "") == "Y";
      // A row with more than 7 elements (for example, bounds 0..8) has an alternative name at
      // offset 7, which is used only when the UI code page is "437".
      if (VarArrayHighBound(Row, 1) - Low + 1 > 7 && Converter().UICodePage == "437")
        Name = VarToStrDef(Row.GetElement({Low + 7}), "");
    }
  } catch (const std::exception&) {
    // Any error while reading the row falls back to the program code as the name and turns logging
    // off.
    Name = ProgramCode;
    WantLog = false;
  }
  ProgramName = Name;
  return Name;
}

void TfrmBaseGene::GetCounterValue(const AnsiString& Name, Variant& Src, Variant& Result) {
  Result = Unassigned();
  if (!VarIsDispatch(CounterObject)) return;
  try {
    // The counter name is sent in upper case. Src goes by reference so the host can change it, and
    // the company code and database travel as a pair.
    Result = OleCall(CounterObject, "GetCounter",
                     {UpperCase(Name), ByRef(Src), VarArrayOf({CompanyCode, CompanyDatabase})});
    if (WindowConverted()) Result = Converter().FromDatabase(Result);
  } catch (const std::exception&) {
    Result = Unassigned();
  }
}

void TfrmBaseGene::PhraseLookup(TControl* Control) {
  AnsiString Text;
  if (VarIsDispatch(LookupObject)) {
    try {
      Variant User = UserCode;
      Variant Database = CompanyDatabase;
      Text = VarToStrDef(OleCall(LookupObject, "GetPhrase",
                                 {ByRef(User), ByRef(Database), static_cast<int64_t>(Handle())}),
                         "");
    } catch (const std::exception&) {
      Text.clear();
    }
  }
  if (WindowConverted()) Text = VarToStr(Converter().FromDatabase(Text));
  // A failed or empty phrase lookup leaves the control's text as it was.
  if (!Text.empty() && Control != nullptr) Control->SetText(Text);
}

void TfrmBaseGene::F2Lookup(const AnsiString& Name, const AnsiString& Param, Variant& Result, bool Multi,
                            const AnsiString& Current, const Variant& Values) {
  if (!VarIsDispatch(LookupObject)) {
    Result = Unassigned();
    return;
  }
  TCodeConverter& Conv = Converter();
  // This 19-slot array is the argument layout the host's F2GetData expects. Slot 7 carries the
  // window handle widened to 64 bits, and slots 15 and 16 carry the eighth and seventh rights.
  Variant A = VarArrayCreate({0, F2ArgumentCount - 1}, varVariant);
  A[0] = Name;
  A[1] = Param;
  A[2] = Conv.ToDatabase(Values);
  A[3] = Multi;
  A[4] = Conv.ToDatabase(Current);
  A[5] = CompanyCode;
  A[6] = CompanyDatabase;
  A[7] = static_cast<int64_t>(Handle());
  A[8] = 1;
  A[9] = false;
  A[10] = ProductID;
  A[11] = AnsiString();
  A[12] = AnsiString();
  A[13] = AnsiString();
  A[14] = WideToAnsi(DataLimit);
  A[15] = Rights.EighthRight;
  A[16] = Rights.SeventhRight;
  A[17] = HostObject;
  A[18] = UserCode;
  try {
    Result = OleCall(LookupObject, "F2GetData", {A});
    if (WindowConverted()) Result = Conv.FromDatabase(Result);
  } catch (const std::exception&) {
    Result = Unassigned();
  }
}

void TfrmBaseGene::PanelF2(TControl* Control, const AnsiString& Name, const AnsiString& Param,
                           const AnsiString& Current, const Variant& Values, bool AllColumns) {
  auto* Panel = Control != nullptr ? dynamic_cast<TSelectPanel*>(Control->Owner()) : nullptr;
  // After the message, a control outside a select panel still falls through to the single-value
  // lookup below.
  if (Panel == nullptr) {
    // A programming error of the calling window, told in the window's words.
    Converter().MessageDialog(
        LangText("sBBM", GB("同学, 你吗帮帮忙, 这个 Procedure 是专门给TSelectPanel元件用的!")), mtError,
        TMsgDlgButtons{mbOK});
  }
  Variant Result;
  // For the panel's list box, a multi-select lookup adds one list row per result row. Rows are cut
  // to the first 4 texts unless AllColumns is set, so a 6-text row adds only its first 4.
  if (Panel != nullptr && Control == Panel->ListBox()) {
    F2Lookup(Name, Param, Result, true, Current, Values);
    if (!Result.IsArray()) return;
    for (int i = VarArrayLowBound(Result, 1); i <= VarArrayHighBound(Result, 1); ++i) {
      std::vector<AnsiString> Row = RowTexts(Result.GetElement({i}));
      if (!AllColumns && Row.size() > PanelListColumns) Row.resize(PanelListColumns);
      Panel->ListBox()->AddRow(Row);
    }
    return;
  }
  F2Lookup(Name, Param, Result, false, Current, Values);
  if (Result.IsEmpty() || Result.IsNull() || Control == nullptr) return;
  // For a single choice, the first text of the first row is used. A scalar result is used whole,
  // and an empty array changes nothing.
  if (Result.IsArray()) {
    if (VarArrayHighBound(Result, 1) < VarArrayLowBound(Result, 1)) return;
    const std::vector<AnsiString> First = RowTexts(Result.GetElement({VarArrayLowBound(Result, 1)}));
    Control->SetText(First.empty() ? AnsiString() : First[0]);
  } else {
    Control->SetText(VarToStrDef(Result, ""));
  }
}

void TfrmBaseGene::PickDate(const AnsiString& Text, bool RocYear, AnsiString& Result) {
  if (!VarIsDispatch(LookupObject)) {
    Result.clear();
    return;
  }
  // Only an 8-character text is taken as a yyyymmdd start date. Anything else starts from today's
  // date.
  const AnsiString Start = Text.size() == 8 ? Text : FormatDateTime("yyyymmdd", Date());
  AnsiString Answer;
  try {
    Answer = Trim(VarToStrDef(
        OleCall(LookupObject, "ShowInputDay", {VarArrayOf({RocYear, Start, CompanyDatabase})}), ""));
  } catch (const std::exception&) {
    Answer.clear();
  }
  // A cancelled or failed pick keeps the caller's text unchanged.
  if (Answer.empty()) {
    Result = Text;
    return;
  }
  Result = Answer;
  // The picked yyyymmdd answer is reformatted into the window's date type and separator.
  FormatDateByType(DateType(), DateSeparator(), Date8ToDate(Answer), Result);
}

void TfrmBaseGene::ShowHelp() {
  // The help topic comes from the program code. For "ABCB12": char 4 is 'B', giving "1" then "13",
  // and the last two chars give "13120000". For "ABCAR05": 'A' gives "6" and char 5 'R' gives
  // "62", so the topic is "62050000". The first three characters are passed along with the topic.
  const AnsiString P = UpperCase(ProgramCode);
  if (P.size() < 4) return;
  AnsiString Topic;
  size_t Kind = 3;  // the fourth character
  if (P[3] == 'A') {
    Topic = "6";
    Kind = 4;
  } else if (P[3] == 'M') {
    Topic = "8";
    Kind = 4;
  } else {
    Topic = "1";
  }
  if (Kind >= P.size()) return;
  if (P[Kind] == 'B')
    Topic += "3";
  else if (P[Kind] == 'R')
    Topic += "2";
  else
    return;
  Topic += RightStr(P, 2) + "0000";
  try {
    OleCall(HostObject, "CallHelp", {VarArrayOf({P.substr(0, 3), Topic})});
  } catch (const std::exception&) {
    // A host without help loses only the help.
  }
}

void TfrmBaseGene::DecodeRights(const Variant& Data) {
  // Data[1] is a comma-separated line whose tokens 1 to 6 fill the rights fields. Tokens 2 and 3
  // are flags that are true only for "Y", and token 4 is the per-character rights text.
  const AnsiString Line = VarToStrDef(Data[1], "");
  Rights.Field1 = GetToken(Line, ",", 1);
  Rights.Flag2 = GetToken(Line, ",", 2) == "Y";
  Rights.Flag3 = GetToken(Line, ",", 3) == "Y";
  Rights.RightsText = GetToken(Line, ",", 4);
  Rights.Field5 = GetToken(Line, ",", 5);
  Rights.Field6 = GetToken(Line, ",", 6);
  Rights.Element2 = VarToStrDef(Data[2], "");
  Rights.Element3 = VarToStrDef(Data[3], "");
  Rights.SeventhRight = Granted(Rights.RightsText, 7);
  Rights.EighthRight = Granted(Rights.RightsText, 8);
  // The data limit is built from Data[4] and Data[5] and later passed to the validator and to
  // lookups.
  DataLimit = JoinVarList(VarToStrDef(Data[4], ""), Data[5]);
  // Always called last, after every rights field and the data limit are set.
  RightsChanged();
}

// Empty at this level. It runs after every DecodeRights call.
void TfrmBaseGene::RightsChanged() {}
