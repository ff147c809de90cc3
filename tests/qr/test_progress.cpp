// The engine's progress window during a run: it follows the pages, keeps the
// page store's own handler, and Esc typed while it shows stops the run at the
// next page.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QRProgress.h"
#include "platform/qr/QuickRpt.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WindowSystem.h"

namespace {

TEST(ProgressWindow, FollowsThePagesAndCancelsOnEscape) {
  auto Owner = std::make_unique<TComponent>(nullptr);
  auto* DS = new TClientDataSet(Owner.get());
  DS->SetName("ClientDataSet1");
  DS->FieldDefs().Add("ID", ftInteger);
  DS->CreateDataSet();
  for (int i = 1; i <= 6; ++i) DS->AppendRecord({i});
  DS->First();
  auto* Report = new TQuickRep(Owner.get());
  Report->SetDataSet(DS);
  Report->Page()->SetPaperSize(TQRPaperSize::A4);
  Report->SetZoom(100);
  // One detail band a page.
  auto* Detail = new TQRBand(Owner.get());
  Detail->SetParent(Report);
  Detail->SetBandType(rbDetail);
  Detail->SetBounds(0, 0, 700, 600);

  TPageStore& Store = Report->QRPrinter()->PageStore();
  std::vector<int> Seen;
  Store.OnPageAvailable = [&](int Count) { Seen.push_back(Count); };

  std::unique_ptr<TQRProgressForm> Progress(CreateForm<TQRProgressForm>(nullptr));
  Progress->Show();
  Progress->Link(Report->QRPrinter());
  ASSERT_TRUE(Report->Prepare());
  EXPECT_EQ(Progress->PagesDone(), 6);
  EXPECT_EQ(Progress->lblInfo->Caption(), "Page 6");
  EXPECT_EQ(Seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));

  // Esc typed after page 2 is seen when the window lets messages run.
  Seen.clear();
  Progress->Link(Report->QRPrinter());
  Store.OnPageAvailable = [&, Previous = Store.OnPageAvailable](int Count) {
    Previous(Count);
    if (Count == 2) PressKey(VK_ESCAPE);
  };
  EXPECT_FALSE(Report->Prepare());
  EXPECT_TRUE(Progress->CancelPressed());
  EXPECT_EQ(Report->QRPrinter()->PageCount(), 3);
  EXPECT_TRUE(Report->QRPrinter()->Cancelled());

  // Unlinked, the store has its own handler back.
  Progress.reset();
  Seen.clear();
  ASSERT_TRUE(Report->Prepare());
  EXPECT_EQ(Seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
