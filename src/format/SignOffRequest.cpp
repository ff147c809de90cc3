/*
 * Packs form lines into request texts of bounded size, and joins the answers to those requests
 * back into one list or one text.
 */
#include "src/format/SignOffRequest.h"

#include <cassert>
#include <unordered_set>

#include "platform/rtl/AnsiText.h"

namespace {

const AnsiString kRequestStart = "<FormSet> ";
const AnsiString kRequestEnd = "</FormSet> ";

}  // namespace

std::vector<AnsiString> SignOffRequestTexts(const std::vector<AnsiString>& Forms, int MaxForms, std::size_t MaxBytes) {
  assert(MaxForms > 0);
  std::vector<AnsiString> Texts;
  AnsiString Text = kRequestStart;
  int InText = 0;
  // The forms of the requests before the one being filled.
  std::unordered_set<AnsiString> Sent, InThisText;
  auto Close = [&] {
    Texts.push_back(Text + kRequestEnd);
    Text = kRequestStart;
    InText = 0;
    // The current request's forms join Sent only when it closes, so a repeat is skipped only once
    // its first request has closed.
    Sent.insert(InThisText.begin(), InThisText.end());
    InThisText.clear();
  };
  for (const AnsiString& Form : Forms) {
    if (Sent.count(Form)) continue;
    // A form starts a new request when the current one holds MaxForms forms or would exceed
    // MaxBytes with the closing tag. A request is only closed here once it has a form, so an
    // oversized form goes alone.
    const bool Full = InText == MaxForms || Text.size() + Form.size() + kRequestEnd.size() > MaxBytes;
    if (InText > 0 && Full) Close();
    Text += Form;
    ++InText;
    InThisText.insert(Form);
  }
  if (InText > 0 || Texts.empty()) Close();
  return Texts;
}

Variant JoinSignOffLists(std::vector<Variant> Answers) {
  if (Answers.size() == 1) return std::move(Answers.front());
  // Slot 0 holds the total. Each answer's first element says how many entries follow, capped at
  // its upper bound: [2,a,b] and [1,c] join to [3,a,b,c], and no answers give [0].
  std::vector<Variant> Joined{Variant(0)};
  for (const Variant& Answer : Answers) {
    if (!VarIsArray(Answer) || VarArrayDimCount(Answer) != 1) continue;
    const int Low = VarArrayLowBound(Answer, 1), High = VarArrayHighBound(Answer, 1);
    if (High < Low) continue;
    const int Count = Answer.GetElement({Low}).AsInteger();
    for (int e = Low + 1; e <= Low + Count && e <= High; ++e) Joined.push_back(Answer.GetElement({e}));
  }
  Joined[0] = Variant(static_cast<int>(Joined.size()) - 1);
  return VarArrayOf(Joined);
}

AnsiString JoinSignOffTexts(const std::vector<AnsiString>& Answers) {
  if (Answers.size() == 1) return Answers.front();
  AnsiString Forms;
  for (const AnsiString& Answer : Answers) {
    if (Trim(Answer).empty()) continue;
    const size_t Open = Answer.find("<FormSet");
    const size_t OpenEnd = Open == AnsiString::npos ? AnsiString::npos : Answer.find('>', Open);
    if (OpenEnd == AnsiString::npos) {
      Forms += Answer;
      continue;
    }
    if (Answer[OpenEnd - 1] == '/') continue;  // <FormSet/>: no forms
    const size_t Close = Answer.rfind("</FormSet>");
    if (Close == AnsiString::npos || Close < OpenEnd) {
      Forms += Answer;
      continue;
    }
    Forms += Answer.substr(OpenEnd + 1, Close - OpenEnd - 1);
  }
  return "<FormSet>" + Forms + "</FormSet>";
}
