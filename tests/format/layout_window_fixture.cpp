// The test layout's class registration (one per test program).

#include "tests/format/layout_window_fixture.h"

KW_REGISTER_FORM(TfrmTestFmt)

void TfrmTestFmt::PublishMembers(TPublisher<TfrmTestFmt>& P) {
  KW_PUBLISH_FIELD(P, TfrmTestFmt, QRGroup);
  KW_PUBLISH_FIELD(P, TfrmTestFmt, txtTC001);
  KW_PUBLISH_FIELD(P, TfrmTestFmt, txtTC027);
  KW_PUBLISH_FIELD(P, TfrmTestFmt, txtTC032);
  KW_PUBLISH_METHOD(P, TfrmTestFmt, QRGroupBeforePrint);
  KW_PUBLISH_METHOD(P, TfrmTestFmt, txtTC027Print);
}
