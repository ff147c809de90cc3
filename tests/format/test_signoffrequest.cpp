// The sign-off history asked for in requests the application server accepts,
// and their answers joined in order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appserver/AppServerErrors.h"
#include "appserver/CompanyData.h"
#include "platform/rtl/Variant.h"
#include "src/format/SignOffRequest.h"

namespace {

AnsiString Form(const AnsiString& Type, const AnsiString& Number, const AnsiString& Third = "",
                const AnsiString& Fourth = "") {
  return " <Form wfProgramID=''  wfFormType='" + Type + "'  wfSheetNo ='" + Number + "'  wfParameter3='" + Third +
         "'  wfParameter4='" + Fourth + "' /> \r\n";
}

AnsiString Request(const std::vector<AnsiString>& Forms) {
  AnsiString Text = "<FormSet> ";
  for (const AnsiString& F : Forms) Text += F;
  return Text + "</FormSet> ";
}

static_assert(kSignOffFormsPerRequest == MaxSignOffForms, "the client asks for what the server reads");

// The largest forms the server's columns allow, one more than a request
// holds: two requests, each one the server reads whole, naming every form
// once in order.
TEST(SignOffRequestTexts, EveryRequestIsOneTheServerAccepts) {
  std::vector<AnsiString> Forms;
  for (int i = 0; i <= kSignOffFormsPerRequest; ++i) {
    const AnsiString Number = AnsiString(20 - std::to_string(i).size(), '0') + std::to_string(i);
    Forms.push_back(Form("ABCDEFGHIJ", Number, AnsiString(20, 'x'), AnsiString(20, 'y')));
  }
  const std::vector<AnsiString> Texts = SignOffRequestTexts(Forms, kSignOffFormsPerRequest, kSignOffBytesPerRequest);
  ASSERT_EQ(Texts.size(), 2u);
  std::vector<TSignOffForm> Read;
  for (const AnsiString& Text : Texts) {
    std::vector<TSignOffForm> Part = ParseSignOffRequest(Text, 936);
    Read.insert(Read.end(), Part.begin(), Part.end());
  }
  ASSERT_EQ(Read.size(), Forms.size());
  EXPECT_EQ(Read.front().SheetNo, "00000000000000000000");
  EXPECT_EQ(Read.back().SheetNo, "00000000000000020000");
  EXPECT_THROW(ParseSignOffRequest(Request(Forms), 936), ERequestRefused) << "one request would be refused";
}

// Requests split by the number of forms and by bytes, each in today's text;
// a form sent before is not sent again, and a run without forms still asks
// once (for nothing).
TEST(SignOffRequestTexts, SplitByFormsAndBytes) {
  const AnsiString A = Form("A1", "001"), B = Form("A1", "002"), C = Form("A1", "003"), D = Form("B1", "1", "xyz", "y");
  const std::size_t Frame = Request({}).size();
  struct TCase {
    const char* What;
    std::vector<AnsiString> Forms;
    int MaxForms;
    std::size_t MaxBytes;
    std::vector<AnsiString> Texts;
  } Cases[] = {
      {"under both limits", {A, B, C}, 3, Frame + A.size() * 3, {Request({A, B, C})}},
      {"by forms", {A, B, C, D}, 2, kSignOffBytesPerRequest, {Request({A, B}), Request({C, D})}},
      {"one form each", {A, B, C}, 1, kSignOffBytesPerRequest, {Request({A}), Request({B}), Request({C})}},
      {"by bytes", {A, B, C}, 10, Frame + A.size() * 2, {Request({A, B}), Request({C})}},
      {"a form longer than the bytes alone", {A, D, B}, 10, Frame + A.size(), {Request({A}), Request({D}), Request({B})}},
      {"repeated within a request", {A, B, A}, 3, kSignOffBytesPerRequest, {Request({A, B, A})}},
      {"repeated after a request", {A, B, C, A, D}, 2, kSignOffBytesPerRequest, {Request({A, B}), Request({C, D})}},
      {"no forms", {}, 2, kSignOffBytesPerRequest, {Request({})}},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(SignOffRequestTexts(Case.Forms, Case.MaxForms, Case.MaxBytes), Case.Texts) << Case.What;
}

Variant Entry(const char* Number) {
  return VarArrayOf({Variant(1), Variant("A1"), Variant(Number), Variant(""), Variant(""),
                     VarArrayCreate({0, 0, 0, 12}, varVariant)});
}

// The numbers of a joined list answer, after its count.
std::vector<AnsiString> Numbers(const Variant& List) {
  std::vector<AnsiString> Out;
  for (int e = 1; e <= VarArrayHighBound(List, 1); ++e) Out.push_back(VarToStr(List[e][2]));
  return Out;
}

TEST(JoinSignOffLists, EntriesInRequestOrderUnderOneCount) {
  const Variant First = VarArrayOf({Variant(2), Entry("001"), Entry("002")});
  const Variant Joined = JoinSignOffLists({First, VarArrayOf({Variant(0)}), Variant(), VarArrayOf({Variant(1), Entry("003")})});
  ASSERT_TRUE(VarIsArray(Joined));
  EXPECT_EQ(Joined[0].AsInteger(), 3);
  EXPECT_EQ(Numbers(Joined), (std::vector<AnsiString>{"001", "002", "003"}));
  // The count bounds what is read: an element past it is not an entry.
  EXPECT_EQ(Numbers(JoinSignOffLists({VarArrayOf({Variant(1), Entry("001"), Entry("junk")}), First})),
            (std::vector<AnsiString>{"001", "001", "002"}));
  // One answer stays as the server gave it, whatever it is.
  EXPECT_TRUE(VarIsEmpty(JoinSignOffLists({Variant()})));
  EXPECT_EQ(Numbers(JoinSignOffLists({First})), (std::vector<AnsiString>{"001", "002"}));
}

TEST(JoinSignOffTexts, FormsOfEachAnswerInOrder) {
  const AnsiString One = "<FormSet><Form wfFormType='A1' wfSheetNo='001'>s||Done</Form></FormSet>";
  const AnsiString Two = "<FormSet><Form wfFormType='A1' wfSheetNo='002'>s||Done</Form></FormSet>";
  struct TCase {
    const char* What;
    std::vector<AnsiString> Answers;
    AnsiString Joined;
  } Cases[] = {
      {"one answer as it came", {"anything"}, "anything"},
      {"two answers",
       {One, Two},
       "<FormSet><Form wfFormType='A1' wfSheetNo='001'>s||Done</Form><Form wfFormType='A1' "
       "wfSheetNo='002'>s||Done</Form></FormSet>"},
      {"empty and form-less answers add nothing", {"", One, "<FormSet/>", "<FormSet></FormSet>"},
       "<FormSet><Form wfFormType='A1' wfSheetNo='001'>s||Done</Form></FormSet>"},
      {"a set with attributes", {"<FormSet x='1'><Form/></FormSet>", One},
       "<FormSet><Form/><Form wfFormType='A1' wfSheetNo='001'>s||Done</Form></FormSet>"},
      {"an unreadable answer stays unreadable", {One, "Service unavailable"},
       "<FormSet><Form wfFormType='A1' wfSheetNo='001'>s||Done</Form>Service unavailable</FormSet>"},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(JoinSignOffTexts(Case.Answers), Case.Joined) << Case.What;
}

}  // namespace
