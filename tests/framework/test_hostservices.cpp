// The option window's calls to the host, against the demo host object: the
// sub-objects and what a host lacking one loses, the system information, the
// argument arrays of the pick list and the date picker, help topics, the
// rights data and the code-page conversions on the way to and from the host.

#include <gtest/gtest.h>

#include <set>

#include "basegene_fixture.h"
#include "host/HostManager.h"
#include "platform/com/AutoObject.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "src/controls/GSpdBtn.h"
#include "src/environment/CodeConverter.h"
#include "src/report/LibStrs.h"
#include "src/report/SelectPnl.h"
#include "src/report/SelectPnlParts.h"
#include "tests/environment/environment_fixture.h"

namespace {

using kw_test::OptionWindowTest;

// A host that forwards to the demo host but lacks the members named in
// Missing, and hands out Lookup (when given) as its lookup window.
class TPartialHost : public TAutoObject {
 public:
  TPartialHost(Variant Real, std::set<AnsiString> Missing, Variant Lookup = Variant())
      : FReal(std::move(Real)), FLookup(std::move(Lookup)) {
    for (const char* Name :
         {"Com_Counter", "Com_Validator", "Com_F2Window", "VersionType", "ProductID", "GetMessage", "CallHelp"}) {
      if (Missing.count(Name) != 0) continue;
      const AnsiString Member = Name;
      DefineMethod(Member, 0, -1, [this, Member](TAutoArgs& A) {
        if (Member == "Com_F2Window" && !FLookup.IsEmpty()) return FLookup;
        return OleCall(FReal, Member, std::vector<TOleArg>(A.begin(), A.end()));
      });
    }
  }

 private:
  Variant FReal;
  Variant FLookup;
};

// The demo host's lookup window, with the last argument of each call kept.
class TRecordingLookup : public TAutoObject {
 public:
  explicit TRecordingLookup(Variant Real) : FReal(std::move(Real)) {
    DefineMethod("F2GetData", 1, 1, [this](TAutoArgs& A) {
      F2Arguments = A[0];
      return OleCall(FReal, "F2GetData", {A[0]});
    });
    DefineMethod("ShowInputDay", 1, 1, [this](TAutoArgs& A) {
      DayArguments = A[0];
      return OleCall(FReal, "ShowInputDay", {A[0]});
    });
  }
  Variant F2Arguments;
  Variant DayArguments;

 private:
  Variant FReal;
};

Variant Owned(TAutoObject* Object) { return Variant(DispatchPtr::Attach(Object)); }

class HostServices : public OptionWindowTest {
 protected:
  // The window attached to Host as the controller would give it.
  void Attach(const Variant& Host) {
    Window->CompanyCode = "01";
    Window->HostObject = Host;
    Window->AttachHostObjects();
    Window->FeatureFlags = 4;
    Window->AttachLookupObject();
  }
  // The window's lookup window replaced by a recorder of the demo host's.
  TRecordingLookup* Record() {
    auto* recorder = new TRecordingLookup(OleCall(NewDemoHost(), "Com_F2Window"));
    Window->LookupObject = Owned(recorder);
    return recorder;
  }
};

TEST_F(HostServices, AttachingTakesTheSubObjectsAndTheCompanysSystemInformation) {
  Attach(NewDemoHost());
  EXPECT_TRUE(VarIsDispatch(Window->CounterObject));
  EXPECT_TRUE(VarIsDispatch(Window->ValidatorObject));
  EXPECT_TRUE(VarIsDispatch(Window->LookupObject));
  EXPECT_EQ(Window->CompanyName, Db("示范精密机械有限公司"));
  EXPECT_EQ(Window->GetSysValue("Sys001"), "1");
  EXPECT_EQ(Window->GetSysValue("Sys002"), "/");
  EXPECT_EQ(Window->GetSysValue("NoSuchKey"), "");
  EXPECT_EQ(Window->ProductVersionType, 1);
  EXPECT_EQ(Window->ProductID, 1);

  // The program master gives the name and the log flag.
  EXPECT_EQ(Window->GetProgramName(), Db("资产异动凭证"));
  EXPECT_EQ(Window->ProgramName, Db("资产异动凭证"));
  EXPECT_TRUE(Window->WantLog);

  // Without the lookup-window feature the window asks for no lookup window.
  Window->LookupObject = Unassigned();
  Window->FeatureFlags = 3;
  Window->AttachLookupObject();
  EXPECT_TRUE(Window->LookupObject.IsEmpty());
}

TEST_F(HostServices, TheStandAloneTestProgramMakesItsOwnHost) {
  NewDemoHost();  // registers the host class
  Window->ModulePath = "/opt/kw/ZKPW31CT";
  Window->CompanyCode = "01";
  Window->AttachHostObjects();
  EXPECT_TRUE(VarIsDispatch(Window->HostObject));
  EXPECT_EQ(Window->CompanyName, Db("示范精密机械有限公司"));
}

TEST_F(HostServices, AHostLackingASubObjectLosesOnlyThatService) {
  // No counter: no system information and no numbers, but validation works.
  Attach(Owned(new TPartialHost(NewDemoHost(), {"Com_Counter"})));
  EXPECT_TRUE(Window->CounterObject.IsEmpty());
  EXPECT_EQ(Window->CompanyName, "");
  Variant src = VarArrayOf({"A1", "20240305"});
  Variant number = "stale";
  Window->GetCounterValue("asttc", src, number);
  EXPECT_TRUE(number.IsEmpty());
  EXPECT_EQ(Window->GetProgramName(), Db("资产异动凭证"));

  // No validator: the program name is empty and nothing raises.
  Attach(Owned(new TPartialHost(NewDemoHost(), {"Com_Validator", "ProductID"})));
  EXPECT_TRUE(Window->ValidatorObject.IsEmpty());
  EXPECT_EQ(Window->GetProgramName(), "");
  EXPECT_EQ(Window->ProductID, 3);  // a host that cannot tell its product
  EXPECT_EQ(Window->CompanyName, Db("示范精密机械有限公司"));

  // No lookup window: pick lists, phrases and the date picker answer nothing
  // and ask nobody.
  Attach(Owned(new TPartialHost(NewDemoHost(), {"Com_F2Window"})));
  EXPECT_TRUE(Window->LookupObject.IsEmpty());
  Variant result = "stale";
  Window->F2Lookup("CMSMQ", "06", result, false, "", VarArrayOf({"C1"}));
  EXPECT_TRUE(result.IsEmpty());
  AnsiString date = "stale";
  Window->PickDate("20240305", false, date);
  EXPECT_EQ(date, "");
  Window->PhraseLookup(Window->PrintDate);
  EXPECT_TRUE(ui.Questions().empty());

  // VersionType is what a host cannot do without.
  Window->HostObject = Owned(new TPartialHost(NewDemoHost(), {"VersionType"}));
  EXPECT_THROW(Window->AttachHostObjects(), Exception);
}

TEST_F(HostServices, ThePickListGetsItsNineteenElements) {
  Attach(NewDemoHost());
  Window->CompanyCode = "01";
  Window->CompanyDatabase = "DEMO";
  Window->UserCode = "DS";
  Window->DecodeRights(VarArrayOf({"", "a,Y,N,YYYYYYNY,e,f", "", "", "LIMIT", VarArrayOf({1, "T1"})}));
  TRecordingLookup* recorder = Record();

  ui.ExpectPickList().Choose({2});
  Variant result;
  Window->F2Lookup("CMSMQ", "06", result, false, "A2", VarArrayOf({"C1"}));
  ui.VerifyAllAnswered();
  EXPECT_EQ(ui.Questions()[0].PickList.Selected, std::vector<int>{1});  // the current code

  const Variant& a = recorder->F2Arguments;
  ASSERT_EQ(VarArrayLowBound(a, 1), 0);
  ASSERT_EQ(VarArrayHighBound(a, 1), 18);
  EXPECT_EQ(VarToStr(a[0]), "CMSMQ");
  EXPECT_EQ(VarToStr(a[1]), "06");
  EXPECT_EQ(VarToStr(a[2][0]), "C1");
  EXPECT_EQ(a[3].VarType(), varBoolean);
  EXPECT_FALSE(a[3].AsBoolean());
  EXPECT_EQ(VarToStr(a[4]), "A2");
  EXPECT_EQ(VarToStr(a[5]), "01");
  EXPECT_EQ(VarToStr(a[6]), "DEMO");
  EXPECT_EQ(a[7].AsInt64(), static_cast<int64_t>(Window->Handle()));
  EXPECT_EQ(a[8].AsInteger(), 1);
  EXPECT_EQ(a[9].VarType(), varBoolean);
  EXPECT_FALSE(a[9].AsBoolean());
  EXPECT_EQ(a[10].AsInteger(), 1);
  for (int i : {11, 12, 13}) EXPECT_EQ(a[i].VarType(), varString) << i;
  for (int i : {11, 12, 13}) EXPECT_EQ(VarToStr(a[i]), "") << i;
  EXPECT_EQ(a[14].VarType(), varString);  // narrow
  EXPECT_EQ(VarToStr(a[14]), WideToAnsi(JoinVarList("LIMIT", VarArrayOf({1, "T1"}))));
  EXPECT_TRUE(a[15].AsBoolean());   // eighth character "Y"
  EXPECT_FALSE(a[16].AsBoolean());  // seventh character "N"
  EXPECT_TRUE(VarIsDispatch(a[17]));
  EXPECT_EQ(VarToStr(a[18]), "DS");

  ASSERT_TRUE(result.IsArray());
  EXPECT_EQ(VarToStr(result[0][0]), "A3");

  // Asking for a list of rows.
  ui.ExpectPickList().Choose({0, 1});
  Window->F2Lookup("CMSMQ", "06", result, true, "", VarArrayOf({"C1"}));
  EXPECT_TRUE(recorder->F2Arguments[3].AsBoolean());
  EXPECT_EQ(VarArrayHighBound(result, 1), 1);
}

TEST_F(HostServices, PanelLookupsFillTheListOrTheEdit) {
  SetBitmoraFolders({KW_BITMORA_DIR});
  Attach(NewDemoHost());
  Window->CompanyDatabase = "DEMO";
  auto* panel = NewComponent<TSelectPanel>(Window.get());
  panel->SetName("splTC001");
  panel->SetParent(Window->Basic);

  // The list: every chosen row, at most four columns.
  ui.ExpectPickList().Choose({0, 1});
  Window->PanelF2(panel->ListBox(), "CMSMS", "01", "", VarArrayOf({"1"}));
  ASSERT_EQ(panel->Items()->Count(), 2);
  EXPECT_EQ(panel->ListBox()->Columns()->Count(), 4);
  // The begin edit: the chosen code.
  ui.ExpectPickList().Choose({2});
  Window->PanelF2(panel->edBegin(), "CMSMQ", "06", "", VarArrayOf({"C1"}));
  EXPECT_EQ(panel->edBegin()->Text(), "A3");

  // Another control is a mistake of the calling window: said, then served.
  ui.ExpectMessage(GB("是专门给TSelectPanel元件用的"), mtError).Answer(mrOk);
  ui.ExpectPickList().Choose({0});
  Window->PanelF2(Window->PrintDate, "CMSMQ", "06", "", VarArrayOf({"C1"}));
  EXPECT_EQ(Window->PrintDate->Text(), "A1");
  ui.VerifyAllAnswered();
}

TEST_F(HostServices, TheDatePickerStartsAtTheTextOrTodayAndShowsTheAnswerByDateType) {
  TTestClockGuard clock(EncodeDate(2026, 12, 13));
  Attach(NewDemoHost());
  Window->CompanyDatabase = "DEMO";
  TRecordingLookup* recorder = Record();
  struct TCase {
    const char* Text;
    const char* Sys001;
    const char* Sys002;
    bool Roc;
    const char* Typed;  // nullptr: cancelled
    const char* Start;
    const char* Result;
  };
  const TCase cases[] = {
      {"20240305", "1", "/", false, "20240306", "20240305", "2024/03/06"},
      {"2024030", "1", "/", false, "20240306", "20261213", "2024/03/06"},  // seven characters: today
      {"", "2", "-", false, "20240306", "20261213", "03-06-2024"},
      {"20240305", "4", "/", true, "1130306", "20240305", "113/03/06"},
      {"20240305", "1", "/", false, nullptr, "20240305", "20240305"},  // cancelled: the text stays
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text + std::string(" type ") + c.Sys001);
    ui.Reset();
    Window->SysInfo.SetValues("Sys001", c.Sys001);
    Window->SysInfo.SetValues("Sys002", c.Sys002);
    if (c.Typed)
      ui.ExpectInput().Answer(c.Typed);
    else
      ui.ExpectInput().Cancel();
    AnsiString result;
    Window->PickDate(c.Text, c.Roc, result);
    ui.VerifyAllAnswered();
    EXPECT_EQ(recorder->DayArguments[0].AsBoolean(), c.Roc);
    EXPECT_EQ(VarToStr(recorder->DayArguments[1]), c.Start);
    EXPECT_EQ(VarToStr(recorder->DayArguments[2]), "DEMO");
    EXPECT_EQ(result, c.Result);
  }
}

TEST_F(HostServices, HelpTopicsFollowTheProgramCode) {
  std::vector<AnsiString> requests;
  THostSettings settings = DemoHostSettings();
  settings.OnServiceRequest = [&requests](const AnsiString& Line) { requests.push_back(Line); };
  RegisterHostManager(settings);
  Window->HostObject = CreateOleObject(HostClassName);
  struct TCase {
    const char* Code;
    const char* Request;  // nullptr: no help
  };
  const TCase cases[] = {
      {"ABCR07", "help: system ABC topic 12070000"}, {"ABCB12", "help: system ABC topic 13120000"},
      {"ASTAR9", "help: system AST topic 62R90000"}, {"CMSMB3", "help: system CMS topic 83B30000"},
      {"ZKPW31", nullptr},                           {"ABCAX1", nullptr},
      {"abcr07", "help: system ABC topic 12070000"}, {"ABC", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    requests.clear();
    Window->ProgramCode = c.Code;
    Window->ShowHelp();
    if (c.Request)
      EXPECT_EQ(requests, std::vector<AnsiString>{c.Request});
    else
      EXPECT_TRUE(requests.empty());
  }
  NewDemoHost();  // the demo settings again for the other tests
}

TEST_F(HostServices, RightsAreDecodedBeforeRightsChanged) {
  struct TCase {
    const char* Line;
    bool Flag2, Flag3, Seventh, Eighth;
  };
  const TCase cases[] = {
      {"u,Y,N,NNNNNNYN,x,y", true, false, true, false},
      {"u,N,Y,YYYYYYNY,x,y", false, true, false, true},
      {"u,Y,Y,YYYYYYY,x,y", true, true, true, false},  // a missing character counts as "N"
      {"", false, false, false, false},
  };
  int calls = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    Window->DecodeRights(VarArrayOf({"0", c.Line, "two", "three", "PRE", VarArrayOf({2, "a", "b"})}));
    EXPECT_EQ(Window->RightsChangedCalls, ++calls);
    EXPECT_EQ(Window->Rights.Flag2, c.Flag2);
    EXPECT_EQ(Window->Rights.Flag3, c.Flag3);
    EXPECT_EQ(Window->Rights.SeventhRight, c.Seventh);
    EXPECT_EQ(Window->Rights.EighthRight, c.Eighth);
  }
  Window->DecodeRights(VarArrayOf({"0", "u,Y,N,RT,x,y", "two", "three", "PRE", VarArrayOf({2, "a", "b"})}));
  EXPECT_EQ(Window->Rights.Field1, "u");
  EXPECT_EQ(Window->Rights.RightsText, "RT");
  EXPECT_EQ(Window->Rights.Field5, "x");
  EXPECT_EQ(Window->Rights.Field6, "y");
  EXPECT_EQ(Window->Rights.Element2, "two");
  EXPECT_EQ(Window->Rights.Element3, "three");
  EXPECT_EQ(Window->DataLimit, JoinVarList("PRE", VarArrayOf({2, "a", "b"})));
}

TEST_F(HostServices, CountersAndPhrasesComeFromTheHost) {
  Attach(NewDemoHost());
  Window->CompanyCode = "01";
  Window->CompanyDatabase = "DEMO";
  Variant src = VarArrayOf({"A1", "20240305"});
  Variant first, second;
  Window->GetCounterValue("asttc", src, first);
  Window->GetCounterValue("ASTTC", src, second);
  EXPECT_FALSE(VarToStr(first).empty());
  EXPECT_NE(VarToStr(first), VarToStr(second));

  ui.ExpectPickList().Choose({0});
  Window->PhraseLookup(Window->PrintDate);
  ui.VerifyAllAnswered();
  EXPECT_EQ(Window->PrintDate->Text(), ui.Questions()[0].PickList.Items[0]);
}

// A Big5 interface on a GB database: what goes to the host is turned into
// GB, what comes from it into Big5.
class HostServicesInBig5 : public HostServices {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kw_framework_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    Root = pattern;
    kwtest::WriteAll(Root + "/registry.ini",
                     "[HKEY_LOCAL_MACHINE\\Software\\KWE\\Tandril]\nClientPath=" + Root + "/\nServerPath=" + Root + "/\n");
    kwtest::WriteAll(Root + "/TandrilC.ini", std::string("[CodePage]\nUICodePage=950\nDBCodePage=936\n[WorkDLLPath]\nQuillex=") +
                                                 KW_QUILLEX_DIR + "\n");
    Registry.emplace("KWE_REGISTRY", Root + "/registry.ini");
    HostServices::SetUp();
  }
  void TearDown() override {
    HostServices::TearDown();
    Registry.reset();
    std::filesystem::remove_all(Root);
  }
  std::string Root;
  std::optional<kwtest::ScopedEnv> Registry;
};

TEST_F(HostServicesInBig5, TextsAreConvertedOnTheWayToAndFromTheHost) {
  TCodeConverter conv(nullptr);
  ASSERT_EQ(conv.UIConvertMode, 2);
  Attach(NewDemoHost());
  Window->CompanyDatabase = "DEMO";

  // From the host: the catalogue text in Big5.
  const AnsiString gb = Catalogue("E", "000037");
  const AnsiString big5 = VarToStr(conv.FromDatabase(gb));
  ASSERT_NE(big5, gb);
  EXPECT_EQ(Window->GetMessageText("E", "000037"), big5);
  // The message box's buttons speak Big5 too.
  ui.ExpectMessage(big5, mtError).Answer(mrOk);
  Window->ReportMessage("E;000037");
  EXPECT_EQ(ui.Questions().back().Message.Buttons[0].Caption, VarToStr(conv.ToDisplay(GB("确定"))));
  EXPECT_EQ(ui.Questions().back().Message.FontCharset, 136);

  // To the host: values and the current code in GB.
  TRecordingLookup* recorder = Record();
  const AnsiString typed = Utf8ToAnsi("資產", 950);
  ui.ExpectPickList().Cancel();
  Variant result;
  Window->F2Lookup("CMSMQ", "06", result, false, typed, VarArrayOf({typed}));
  EXPECT_EQ(VarToStr(recorder->F2Arguments[2][0]), Db("资产"));
  EXPECT_EQ(VarToStr(recorder->F2Arguments[4]), Db("资产"));
  EXPECT_TRUE(result.IsEmpty());
}

}  // namespace
