// The run request and its answer as the Variant arrays that cross the
// plug-in boundary. Compiled into the plug-in and into hosts that send runs.

#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Numbers.h"
#include "src/boundary/UserRun.h"

namespace {

// Reads element Index as text, or "" when the array ends before it, so a shorter request from an
// older host reads the missing fields as defaults.
AnsiString Element(const Variant& Array, int Index) {
  return Index <= VarArrayHighBound(Array, 1) ? VarToStr(Array.GetElement({Index})) : AnsiString();
}

// Packs a list of texts as a Variant array with one text per element, which Texts below reads
// back.
Variant TextArray(const std::vector<AnsiString>& Texts) {
  std::vector<Variant> Items;
  for (const AnsiString& Text : Texts) Items.push_back(Variant(Text));
  return VarArrayOf(Items);
}

// Anything that is not an array, an empty Variant for example, reads as an empty list rather than
// failing; the array's own bounds are walked, so it need not start at 0.
std::vector<AnsiString> Texts(const Variant& Array) {
  std::vector<AnsiString> Result;
  if (!Array.IsArray()) return Result;
  for (int i = VarArrayLowBound(Array, 1); i <= VarArrayHighBound(Array, 1); ++i)
    Result.push_back(VarToStr(Array.GetElement({i})));
  return Result;
}

}  // namespace

// Only the settings and the action are required: a one-dimensional array starting at 0 with at
// least two elements; every later field that is missing keeps its TUserRunRequest default, and
// settings that are not an array read as none.
TUserRunRequest UserRunRequestFromVariant(const Variant& Request) {
  if (!Request.IsArray() || VarArrayDimCount(Request) != 1 || VarArrayLowBound(Request, 1) != 0 ||
      VarArrayHighBound(Request, 1) < 1)
    throw EConvertError("A run request is [settings, action, kind, folder, dpi, progress, target, count prints, "
                        "cancel flag]");
  TUserRunRequest Result;
  const Variant Settings = Request.GetElement({0});
  if (Settings.IsArray())
    for (int i = VarArrayLowBound(Settings, 1); i <= VarArrayHighBound(Settings, 1); ++i) {
      const Variant Pair = Settings.GetElement({i});
      // A pair must hold exactly two elements whatever its low bound; the name is read at the low
      // bound and the value at the next index.
      if (!Pair.IsArray() || VarArrayHighBound(Pair, 1) - VarArrayLowBound(Pair, 1) != 1)
        throw EConvertError("A setting is [name, value]");
      const int Low = VarArrayLowBound(Pair, 1);
      Result.Settings.push_back({VarToStr(Pair.GetElement({Low})), VarToStr(Pair.GetElement({Low + 1}))});
    }
  Result.Action = Element(Request, 1);
  // Lowercased, so "PDF" and "pdf" choose the same export.
  Result.Kind = LowerCase(Element(Request, 2));
  Result.Folder = Element(Request, 3);
  int Dpi = 0;
  // A missing, non-numeric, zero or negative dpi keeps the default 96; "300" gives 300.
  if (TryStrToInt(Element(Request, 4), Dpi) && Dpi > 0) Result.Dpi = Dpi;
  const int High = VarArrayHighBound(Request, 1);
  Result.Progress = High >= 5 && Request.GetElement({5}).AsBoolean();
  Result.Target = Element(Request, 6);
  Result.CountPrints = High >= 7 && Request.GetElement({7}).AsBoolean();
  // The cancel flag crosses as a 64-bit whole number and only here becomes a pointer again; 0
  // stands for no flag.
  if (High >= 8)
    Result.CancelFlag =
        reinterpret_cast<const std::atomic<bool>*>(static_cast<uintptr_t>(Request.GetElement({8}).AsInt64()));
  return Result;
}

// Always writes all nine fields, in the order UserRunRequestFromVariant reads them; a request
// without a cancel flag sends 0.
Variant UserRunRequestToVariant(const TUserRunRequest& Request) {
  std::vector<Variant> Settings;
  for (const TUserRunSetting& S : Request.Settings) Settings.push_back(VarArrayOf({Variant(S.Name), Variant(S.Value)}));
  return VarArrayOf({VarArrayOf(Settings), Variant(Request.Action), Variant(Request.Kind), Variant(Request.Folder),
                     Variant(Request.Dpi), Variant(Request.Progress), Variant(Request.Target),
                     Variant(Request.CountPrints),
                     Variant(static_cast<int64_t>(reinterpret_cast<uintptr_t>(Request.CancelFlag)))});
}

// Always writes all nine answer fields, in the order UserRunResultFromVariant reads them.
Variant UserRunResultToVariant(const TUserRunResult& Result) {
  return VarArrayOf({Variant(Result.Done), Variant(Result.Reason), TextArray(Result.Messages),
                     Variant(Result.Statement), Variant(Result.Pages), TextArray(Result.Files),
                     Variant(Result.Vouchers), Variant(Result.Bytes), Variant(Result.Cancelled)});
}

TUserRunResult UserRunResultFromVariant(const Variant& Answer) {
  TUserRunResult Result;
  // No array, or fewer than six fields, reads as a run not done with a fixed reason instead of
  // raising.
  if (!Answer.IsArray() || VarArrayHighBound(Answer, 1) < 5) {
    Result.Reason = "the plug-in gave no answer to the run";
    return Result;
  }
  Result.Done = Answer.GetElement({0}).AsBoolean();
  Result.Reason = VarToStr(Answer.GetElement({1}));
  Result.Messages = Texts(Answer.GetElement({2}));
  Result.Statement = VarToStr(Answer.GetElement({3}));
  Result.Pages = Answer.GetElement({4}).AsInteger();
  Result.Files = Texts(Answer.GetElement({5}));
  const int High = VarArrayHighBound(Answer, 1);
  // The three bulk fields are read only when all of them are present; an answer that ends at files
  // leaves vouchers and bytes at 0 and cancelled false.
  if (High >= 8) {
    Result.Vouchers = Answer.GetElement({6}).AsInteger();
    Result.Bytes = Answer.GetElement({7}).AsInt64();
    Result.Cancelled = Answer.GetElement({8}).AsBoolean();
  }
  return Result;
}

