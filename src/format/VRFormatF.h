#pragma once
// TfrmVRFormat: the layout window of every voucher report. One group a
// voucher: the group header QRGroup heads every page of the voucher, the
// detail band QRDetailBand prints one line a record, the group footer
// QRGroupFooter keeps the page's height (it shrinks by one detail line for
// each line printed after the first) and its child GroupFooterChildBand
// closes the page with the notes, the sign-off lines and the dates. Pages
// are numbered per voucher; a page the voucher goes on after shows the
// next-page mark and asterisks in its totals, the last page the totals and
// the blank-below mark. The sign-off lines may come from the sign-off
// workflow's history, fetched through the application server. Its layout is
// forms/TfrmVRFormat.dfm (half-page style).
//
// What the option window sets after OpenData: SetCaption, SetSignLines,
// SetNotes, SignOffEveryPage, NotesEveryPage, TotalsEveryPage,
// SignOffFormCode, and, when the sign-off lines come from the workflow,
// RequestSignOff(program code).

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/format/SignOffRequest.h"
#include "src/format/VRBaseFmtF.h"

class TDataSet;
class TQRBand;
class TQRChildBand;
class TQRCustomBand;
class TQRGroup;
class TQRLabel;

// What SetCaption sets.
enum : int { vcVoucherName = 0, vcCreateDate = 1, vcNoData = 2, vcNextPage = 3 };

class TfrmVRFormat : public TfrmVRBaseFmt {
  KW_DECLARE_CLASS(TfrmVRFormat, TfrmVRBaseFmt)
  KW_PUBLISHED(TfrmVRFormat)
 public:
  explicit TfrmVRFormat(TComponent* AOwner);

  // ---- Components of the form description -----------------------------------------
  TQRGroup* QRGroup = nullptr;
  TQRLabel* lblPageNo = nullptr;
  TQRLabel* lblTotalPage = nullptr;
  TQRLabel* lblCompany = nullptr;
  TQRLabel* lblVoucherName = nullptr;
  TQRLabel* lblCreateDate1 = nullptr;
  TQRLabel* lblPrintDate1 = nullptr;
  TQRLabel* lblPrintTime1 = nullptr;
  TQRBand* QRDetailBand = nullptr;
  TQRLabel* lblSeq = nullptr;
  TQRBand* QRGroupFooter = nullptr;
  TQRLabel* lblNoData = nullptr;
  TQRChildBand* GroupFooterChildBand = nullptr;
  TQRLabel* lblNote1 = nullptr;
  TQRLabel* lblNote2 = nullptr;
  TQRLabel* lblNote3 = nullptr;
  TQRLabel* lblSignIn1 = nullptr;
  TQRLabel* lblSignIn2 = nullptr;
  TQRLabel* lblSignIn3 = nullptr;
  TQRLabel* lblCreateDate2 = nullptr;
  TQRLabel* lblNextPage = nullptr;
  TQRLabel* lblPrintDate2 = nullptr;
  TQRLabel* lblPrintTime2 = nullptr;

  // ---- Set by the option window ----------------------------------------------------
  // The sign-off lines, the notes and the totals on every page of a voucher
  // (otherwise: sign-off lines and notes on its last page only, asterisks
  // in its totals before the last page).
  bool SignOffEveryPage = false;
  bool NotesEveryPage = false;
  bool TotalsEveryPage = false;
  // The voucher kind code of the sign-off workflow.
  AnsiString SignOffFormCode;

  // Kind vcVoucherName: the voucher's name; vcCreateDate: the create date
  // ("yyyymmdd"); vcNoData: the blank-below text; vcNextPage: the next-page
  // text. Other kinds do nothing.
  void SetCaption(int Kind, const AnsiString& Text);
  // Keep the lines and show lines 0..2 in lblSignIn1..3 (lblNote1..3);
  // missing lines leave the label empty.
  void SetSignLines(const TStrings* Lines);
  void SetNotes(const TStrings* Lines);
  const TStringList& SignLines() const { return FSignLines; }
  const TStringList& Notes() const { return FNotes; }

  // ---- Sign-off history ------------------------------------------------------------
  // Asks the application server for the sign-off history of every voucher
  // of the fetched rows (see the .cpp for the request text) and keeps the
  // answer for ShowSignOff. Nothing is asked unless "Sys060" is "Y" and the
  // sign-off workflow knows SignOffFormCode. Sys174 "Y" asks the web service
  // form (a text answer), otherwise the list form.
  //
  // The server answers at most SignOffFormsPerRequest forms, or
  // SignOffBytesPerRequest bytes, a request: the vouchers of a larger run
  // are asked for in several requests and their answers joined. A request
  // that fails shows the warning once and asks no more; the answers of the
  // requests before it are kept.
  void RequestSignOff(const AnsiString& ProgramCode);
  int SignOffFormsPerRequest = kSignOffFormsPerRequest;
  std::size_t SignOffBytesPerRequest = kSignOffBytesPerRequest;
  // The request text naming every voucher of the last RequestSignOff (empty
  // when nothing was asked), and the texts sent, in order.
  const AnsiString& SignOffRequest() const { return FSignOffRequest; }
  const std::vector<AnsiString>& SignOffRequestsSent() const { return FSignOffRequestsSent; }
  bool SignOffConfigured() const { return FSignOffConfigured; }
  bool SignOffRequested() const { return FSignOffRequested; }
  // The sign-off lines of the current record's voucher (the keys named by
  // GroupExpression) from the kept answer; the lines stay empty when the
  // answer does not name the voucher.
  void ShowSignOff(const AnsiString& GroupExpression);
  // Keys: [count, key1, ..., keyn]. Answers [found, line1, line2, line3],
  // found 1 when the kept answer holds the voucher, else 0.
  Variant ReadSignOff(const Variant& Keys);
  // The kept answers (tests and the report layouts read them).
  const Variant& SignOffList() const { return FSignOffList; }
  const AnsiString& SignOffText() const { return FSignOffText; }
  void SetSignOffAnswers(const Variant& List, const AnsiString& Text) {
    FSignOffList = List;
    FSignOffText = Text;
    FSignOffIndexed = false;
    FLangTexts.clear();
  }

  // ---- The print pass ----------------------------------------------------------------
  // "group value=lines" for each run of records of one voucher, made by the
  // last pass.
  const TStringList& GroupLines() const { return FGroupLines; }
  int LinesPerPage() const { return FLinesPerPage; }
  int PageOfVoucher() const { return FPageOfVoucher; }
  int PagesOfVoucher() const { return FPagesOfVoucher; }
  int LineOfVoucher() const { return FLineOfVoucher; }

  // ---- Event handlers of the form description -------------------------------------
  void FormCreate(TObject* Sender) override;
  void QuickRep1BeforePrint(TQuickRep* Sender, bool& PrintReport) override;
  // Voucher layouts count voucher pages in QRGroupBeforePrint instead.
  void QuickRep1StartPage(TQuickRep* Sender) override;
  virtual void QRGroupBeforePrint(TQRCustomBand* Sender, bool& PrintBand);
  virtual void QRDetailBandBeforePrint(TQRCustomBand* Sender, bool& PrintBand);
  virtual void QRDetailBandAfterPrint(TQRCustomBand* Sender, bool BandPrinted);
  virtual void QRGroupFooterBeforePrint(TQRCustomBand* Sender, bool& PrintBand);
  void lblCreateDate1Print(TObject* Sender, AnsiString& Value);
  // A stored layout was read into the window: its enabled states of the
  // sign-off, note, blank-below and next-page labels are what the pages
  // switch them back to.
  virtual void DreamDesigner1LoadChanges(TObject* Sender);

  // ---- Operations ------------------------------------------------------------------
  // Totals before a voucher's last page print as eleven asterisks unless
  // TotalsEveryPage is set.
  void OnAsteriskPrint(TObject* Sender, AnsiString& Value) override;
  // The base binding, then the company's name (CompanyInfo line 1) in
  // lblCompany.
  void BindData() override;

 private:
  void RememberDesignFlags();
  // The keys the parts of a group expression name ("A.TC001+A.TC002" names
  // TC001 and TC002), read from the current record: [n, key1, ..., keyn].
  Variant VoucherKeys(const AnsiString& GroupExpression) const;
  std::vector<AnsiString> KeyFields(const AnsiString& GroupExpression) const;
  Variant ReadSignOffText(const Variant& Keys);
  Variant ReadSignOffList(const Variant& Keys);
  // The entries (indexes into the list answer) whose first KeyCount keys
  // make Key.
  const std::vector<int>& SignOffEntries(int KeyCount, const AnsiString& Key);
  // The language text of Key in section "TfrmVRFormat", read once a print
  // pass (or sign-off request, or answer).
  AnsiString LangText(const char* Key, const char* Utf8Default);
  static void ShowLines(const TStrings& Lines, TQRLabel* const (&Labels)[3]);
  // Calls Group for each group of the rows of MainSql, in the rows' order,
  // with a data set whose current record holds the group's fields (named as
  // in the group expression) and the group's number of rows; the rows
  // themselves are not fetched. False (and nothing called) when the
  // statement cannot be counted that way or the server refuses it; the
  // rows are then read again whole when they were read forward, so that
  // the caller can walk them instead.
  bool ReadGroupRows(const std::function<void(TDataSet& Rows, int Lines)>& Group);
  bool CountGroupRows(const std::function<void(TDataSet& Rows, int Lines)>& Group);
  void AddGroupLines(const AnsiString& Value, int Lines);

  TStringList FGroupLines;
  // Group value -> lines, of the value's first run (a text may hold "=").
  std::unordered_map<AnsiString, int> FGroupLineCount;
  TStringList FSignLines;
  TStringList FNotes;
  // The enabled states as designed.
  bool FDesignSignIn[3] = {true, true, true};
  bool FDesignNote[3] = {true, true, true};
  bool FDesignNoData = true;
  bool FDesignNextPage = true;
  bool FSignOffConfigured = false;
  bool FSignOffRequested = false;
  AnsiString FSignOffRequest;
  std::vector<AnsiString> FSignOffRequestsSent;
  Variant FSignOffList;
  // The list answer's entries by their keys, for FSignOffIndexKeys keys.
  std::unordered_map<AnsiString, std::vector<int>> FSignOffIndex;
  int FSignOffIndexKeys = 0;
  bool FSignOffIndexed = false;
  std::unordered_map<std::string, AnsiString> FLangTexts;
  AnsiString FSignOffText;
  // The print pass.
  bool FInVoucher = false;
  AnsiString FVoucherKey;
  int FPageOfVoucher = 0;
  int FLineOfVoucher = 0;
  int FLinesPerPage = 1;
  int FPagesOfVoucher = 0;
  int FLinesOfVoucher = 0;
};
