#include "platform/qr/QRGenerator.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/qr/PageStore.h"
#include "platform/qr/QRCtrls.h"
#include "platform/qr/QRExpr.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/vcl/Bitmap.h"

// One run walks the data set once. Pages are opened lazily: a band that does
// not fit (or follows a completed page) closes the page and opens the next,
// which prints the page header and, when a group continues on it, the group
// headers that repeat. A detail event that steps the data set back one
// record asks for the current record to print on the next page.

class TQRGenerator {
 private:
  TQuickRep& Report;
  TPageStore& Store;
  TQRPageWriter Writer;
  TDataSet* Data = nullptr;

  std::vector<TQRCustomBand*> Bands;
  TQRCustomBand* Title = nullptr;
  TQRCustomBand* PageHeader = nullptr;
  TQRCustomBand* PageFooter = nullptr;
  TQRCustomBand* ColumnHeader = nullptr;
  TQRCustomBand* Detail = nullptr;
  TQRCustomBand* Summary = nullptr;
  std::vector<TQRGroup*> Groups;
  std::vector<bool> GroupStarted;
  std::vector<TQREvResult> GroupValue;
  std::vector<TQRPrintable*> Items;
  // Each band's items, found once a run (the band's controls do not change
  // while it runs).
  std::unordered_map<const TQRCustomBand*, std::vector<TQRPrintable*>> BandItems;

  // Geometry, page units: the sheet, one report page on it (half the sheet
  // in half-page style), and the margins inside a report page.
  TPageUnit SheetWidth = 0, SheetHeight = 0, ReportPageHeight = 0, LeftMargin = 0, TopMargin = 0, BottomMargin = 0;
  bool Half = false;
  int32_t Background = -1;

  std::unique_ptr<TPageMetafile> Sheet;
  bool PageOpen = false;
  bool PageComplete = false;  // the page end band printed
  bool NoBreak = false;       // printing the bands that close a page
  TPageUnit NextTop = 0;      // where the next band starts
  TPageUnit PageBottom = 0;   // where the page footer starts
  int DetailsOnPage = 0;
  int BandsOnPage = 0;
  int AttachDesignHeight = 0;
  bool Stop = false;

 public:
  TQRGenerator(TQuickRep& Report, TPageStore& PageStore) : Report(Report), Store(PageStore), Writer(PageStore, Report.PageUnitsPerPixel()) {}

  // Collects the bands and items, prepares the groups' expressions and works
  // out the page geometry.
  void Setup() {
    Data = Report.DataSet();
    Bands = Report.Bands();
    for (TQRCustomBand* Band : Bands) {
      switch (Band->BandType()) {
        case rbTitle: if (!Title) Title = Band; break;
        case rbPageHeader: if (!PageHeader) PageHeader = Band; break;
        case rbPageFooter: if (!PageFooter) PageFooter = Band; break;
        case rbColumnHeader: if (!ColumnHeader) ColumnHeader = Band; break;
        case rbDetail: if (!Detail) Detail = Band; break;
        case rbSummary: if (!Summary) Summary = Band; break;
        case rbGroupHeader:
          if (auto* Group = dynamic_cast<TQRGroup*>(Band)) Groups.push_back(Group);
          break;
        default: break;
      }
      std::vector<TQRPrintable*>& Own = BandItems[Band] = Band->Items();
      Items.insert(Items.end(), Own.begin(), Own.end());
    }
    if (Report.PageDetailBand()) Detail = Report.PageDetailBand();
    GroupStarted.assign(Groups.size(), false);
    GroupValue.assign(Groups.size(), TQREvResult());
    auto DataSets = Report.ExpressionDataSets();
    for (TQRGroup* Group : Groups) {
      Group->Evaluator().SetDataSets(DataSets);
      Group->Evaluator().SetContext(Report.ExpressionContext());
      Group->Evaluator().Prepare(Group->Expression());
    }
    for (TQRPrintable* Item : Items) Item->StartRun();

    const TQRPage& PageSetup = *Report.Page();
    SheetWidth = PageSetup.SheetWidth();
    SheetHeight = PageSetup.SheetHeight();
    Half = Report.PageStyle() == qpsHalfPage;
    ReportPageHeight = Half ? SheetHeight / 2 : SheetHeight;
    LeftMargin = TenthsMMToPage(PageSetup.LeftMargin());
    TopMargin = TenthsMMToPage(PageSetup.TopMargin());
    BottomMargin = TenthsMMToPage(PageSetup.BottomMargin());
    if (Report.PrintBackground() && Report.FBackground && !Report.FBackground->Empty())
      Background = Store.Resources().AddPicture(Report.FBackground);
    if (Report.PageAttachBand()) AttachDesignHeight = Report.PageAttachBand()->Height();
    Report.FPrinter->SetHalfPage(Half);
  }

  // Puts back what a run changes on the report, also after an error.
  void Finish() {
    for (TQRGroup* Group : Groups) Group->Evaluator().Unprepare();
    if (Report.PageAttachBand()) Report.PageAttachBand()->SetHeight(AttachDesignHeight);
  }

 private:
  const std::vector<TQRPrintable*>& ItemsOf(TQRCustomBand* Band) {
    auto Found = BandItems.find(Band);
    if (Found == BandItems.end()) Found = BandItems.emplace(Band, Band->Items()).first;
    return Found->second;
  }

  bool AnyGroupStarted() const {
    return std::find(GroupStarted.begin(), GroupStarted.end(), true) != GroupStarted.end();
  }

  // ---- Pages ----

  void OpenPage() {
    ++Report.FPageNumber;
    int HalfIndex = Half ? (Report.FPageNumber - 1) % 2 : 0;
    if (!Sheet) Sheet = std::make_unique<TPageMetafile>(SheetWidth, SheetHeight);
    TPageUnit Offset = HalfIndex * ReportPageHeight;
    if (Background >= 0) Sheet->AddPicture({0, Offset, SheetWidth, Offset + ReportPageHeight}, Background);
    Writer.Page = Sheet.get();
    NextTop = Offset + TopMargin;
    PageBottom = Offset + ReportPageHeight - BottomMargin;
    if (PageFooter && PageFooter->Enabled()) PageBottom -= Writer.Length(PageFooter->Height());
    PageOpen = true;
    PageComplete = false;
    DetailsOnPage = 0;
    BandsOnPage = 0;
    if (Report.PageAttachBand()) Report.PageAttachBand()->SetHeight(AttachDesignHeight);
    Report.OnStartPage(&Report);
    if (PageHeader && (Report.FPageNumber > 1 || Report.Options().Contains(FirstPageHeader))) PrintBand(PageHeader);
    if (Report.FPageNumber == 1 && Title) PrintBand(Title);
    if (ColumnHeader) PrintBand(ColumnHeader);
    // Attach group that goes on here repeats its header.
    for (size_t i = 0; i < Groups.size(); ++i)
      if (GroupStarted[i] && (Groups[i]->ReprintOnNewPage() || Groups[i] == Report.PageStartBand())) PrintBand(Groups[i]);
    BandsOnPage = 0;
  }

  void ClosePage(bool Last) {
    if (!PageOpen) return;
    if (PageFooter && (!Last || Report.Options().Contains(LastPageFooter))) {
      TPageUnit Saved = NextTop;
      NextTop = PageBottom;
      bool SavedNoBreak = NoBreak;
      NoBreak = true;
      PrintBand(PageFooter);
      NoBreak = SavedNoBreak;
      NextTop = Saved;
    }
    Report.OnEndPage(&Report);
    PageOpen = false;
    bool UpperHalf = Half && (Report.FPageNumber % 2) == 1;
    if (!UpperHalf || Last) FlushSheet();
    if (Store.Cancelled()) Stop = true;
  }

  void FlushSheet() {
    if (!Sheet) return;
    Writer.Page = nullptr;
    Store.AddPage(std::move(Sheet));
    Sheet.reset();
  }

  // Ends the page in the middle of the report: a page-level layout closes it
  // with its attach and end bands first.
  void BreakPage() {
    if (!PageOpen) return;
    if (!PageComplete && AnyGroupStarted()) {
      bool Saved = NoBreak;
      NoBreak = true;
      if (TQRCustomBand* Attach = Report.PageAttachBand()) PrintBand(Attach);
      if (TQRCustomBand* End = Report.PageEndBand(); End && !PageComplete) PrintBand(End);
      NoBreak = Saved;
    }
    ClosePage(false);
  }

  // Makes room for a band of Height; answers true when a new page was opened.
  bool EnsureSpace(TPageUnit Height) {
    if (NoBreak) return false;
    if (!PageOpen) {
      OpenPage();
      return true;
    }
    if (PageComplete || (NextTop + Height > PageBottom && BandsOnPage > 0)) {
      BreakPage();
      if (Stop) return false;
      OpenPage();
      return true;
    }
    return false;
  }

  // ---- Bands ----

  TPageUnit Measure(TQRCustomBand* Band) {
    TPageUnit Height = Writer.Length(std::max(0, Band->Height()));
    for (TQRPrintable* Item : ItemsOf(Band)) {
      if (!Item->Printable()) continue;
      Item->PrepareOutput(Writer);
      if (Item->AutoStretch()) Height = std::max(Height, Writer.Length(Item->Top()) + Item->OutputHeight(Writer));
    }
    Band->FExpanded = (Height - Writer.Length(std::max(0, Band->Height()))) / Writer.UnitsPerPixel();
    return Height;
  }

  // The page a band is about to print on exists before its events run, so
  // that they see the page number and the page-level band heights of it.
  bool StartBand(bool ForceNew) {
    if (NoBreak) return !Stop;
    if (!PageOpen) {
      OpenPage();
    } else if (PageComplete || (ForceNew && BandsOnPage > 0)) {
      BreakPage();
      if (Stop) return false;
      OpenPage();
    }
    return !Stop;
  }

  // Draws a band that is to print where it fits, after room for it and
  // KeepWith more was made; false when generation stopped meanwhile.
  bool PlaceBand(TQRCustomBand* Band, TPageUnit KeepWith) {
    TPageUnit Height = Measure(Band);
    if (EnsureSpace(Height + KeepWith)) {
      if (Stop) return false;
      Height = Measure(Band);  // page-dependent texts read the new page
    }
    if (!PageOpen || Stop) return false;
    DrawItems(Band);
    NextTop += Height;
    ++BandsOnPage;
    return true;
  }

  // The band's items at the current position. The printer's canvas keeps
  // the font of the text drawn last (what a band's AfterPrint measures with).
  void DrawItems(TQRCustomBand* Band) {
    Writer.OriginX = LeftMargin;
    Writer.OriginY = NextTop;
    const TQRCustomLabel* Last = nullptr;
    for (TQRPrintable* Item : ItemsOf(Band)) {
      if (!Item->Printable()) continue;
      Item->Draw(Writer);
      if (auto* Label = dynamic_cast<const TQRCustomLabel*>(Item)) Last = Label;
    }
    if (Last) Report.FPrinter->Canvas().SetFont(Last->Font());
  }

  // KeepWith: room the next band needs on the same page (a group header
  // is not left alone at the foot of a page).
  bool PrintBand(TQRCustomBand* Band, TPageUnit KeepWith = 0) {
    if (!Band || !Band->Enabled() || Stop) return false;
    if (!StartBand(Band->ForceNewPage())) return false;
    bool Print = true;
    Band->BeforePrint(Band, Print);
    if (!Print) {
      Band->AfterPrint(Band, false);
      return false;
    }
    if (!PlaceBand(Band, KeepWith)) return false;
    Band->AfterPrint(Band, true);
    if (Band == Report.PageEndBand()) PageComplete = true;
    if (TQRCustomBand* Child = Band->ChildBand(); Child && Child != Band) PrintBand(Child);
    return true;
  }

  // Answers false when the record is to print again on the next page.
  bool PrintDetail() {
    if (!Detail || !Detail->Enabled() || Stop) return true;
    if (!StartBand(Detail->ForceNewPage())) return true;
    TQRCustomBand* Attach = Report.PageAttachBand();
    if (Attach && Detail == Report.PageDetailBand() && DetailsOnPage > 0)
      Attach->SetHeight(Attach->Height() - Detail->Height());
    int Before = Data ? Data->RecNo() : 0;
    bool Print = true;
    Detail->BeforePrint(Detail, Print);
    if (Data && Data->RecNo() < Before) {
      Data->MoveBy(Before - Data->RecNo());
      if (DetailsOnPage > 0) {
        // Stepped back: the record goes to the next page.
        Detail->AfterPrint(Detail, false);
        BreakPage();
        return false;
      }
      // Already at the top of a page, the next page would refuse it again:
      // it prints here rather than loop or be lost.
      Print = true;
    }
    if (!Print) {
      Detail->AfterPrint(Detail, false);
      return true;
    }
    if (!PlaceBand(Detail, 0)) return true;
    ++DetailsOnPage;
    for (TQRPrintable* Item : Items) Item->RecordPrinted();
    Detail->AfterPrint(Detail, true);
    if (TQRCustomBand* Child = Detail->ChildBand(); Child && Child != Detail) PrintBand(Child);
    return true;
  }

  void PrintGroupFooters(size_t From) {
    for (size_t i = Groups.size(); i-- > From;) {
      if (!GroupStarted[i]) continue;
      if (TQRCustomBand* Footer = Groups[i]->FooterBand()) PrintBand(Footer);
      GroupStarted[i] = false;
    }
  }

  // Outermost group whose value differs from the one printed; Groups.size()
  // when none.
  size_t ChangedGroup() {
    for (size_t i = 0; i < Groups.size(); ++i) {
      if (!GroupStarted[i]) return i;
      if (!(Groups[i]->Evaluator().Value() == GroupValue[i])) return i;
    }
    return Groups.size();
  }

 public:
  // Walks the data set and writes the pages.
  void Run() {
    bool Empty = Data ? (!Data->Active() || Data->IsEmpty()) : false;
    if (Empty && !Report.PrintIfEmpty()) return;
    if (Data && !Empty) Data->First();
    OpenPage();
    if (!Empty) {
      bool Single = Data == nullptr;  // without a data set the detail prints once
      while (!Stop && (Single || !Data->Eof())) {
        size_t Changed = ChangedGroup();
        for (size_t i = Changed; i < Groups.size() && !Stop; ++i) {
          // Started once its header printed, so that a page opened for the
          // header itself does not repeat it.
          GroupValue[i] = Groups[i]->Evaluator().Value();
          GroupStarted[i] = false;
          PrintBand(Groups[i], Detail && Detail->Enabled() ? Writer.Length(std::max(0, Detail->Height())) : 0);
          GroupStarted[i] = true;
        }
        if (Stop) break;
        if (!PrintDetail()) continue;  // the same record again, on the next page
        if (Single) break;
        // Footers of the groups that end with this record print while it is
        // still current.
        Data->Next();
        size_t Ending = Data->Eof() ? 0 : ChangedGroup();
        if (Ending < Groups.size()) {
          bool AtEnd = Data->Eof();
          if (!AtEnd) Data->Prior();
          PrintGroupFooters(Ending);
          if (!AtEnd) Data->Next();
        }
      }
    }
    if (!Stop) {
      PrintGroupFooters(0);
      if (Summary) PrintBand(Summary);
    }
    if (PageOpen) ClosePage(true);
    FlushSheet();
  }
};

void GenerateReportPages(TQuickRep& Report, TPageStore& Store) {
  TQRGenerator generator(Report, Store);
  try {
    generator.Setup();
    generator.Run();
  } catch (...) {
    generator.Finish();
    throw;
  }
  generator.Finish();
}
