/*
 * Publishes the dictionary and the kind event, and fires OnTextKindChange on each kind set outside
 * loading.
 */
#include "platform/kwext/KWQRDBText.h"

#include "platform/vcl/Publisher.h"

KW_REGISTER_CLASS(TKWQRDBText)

void TKWQRDBText::PublishMembers(TPublisher<TKWQRDBText>& P) {
  P.Property("Dictionary", &TKWQRDBText::Dictionary, &TKWQRDBText::SetDictionary);
  P.Property("OnTextKindChange", &TKWQRDBText::OnTextKindChange, &TKWQRDBText::OnTextKindChange);
}

TKWQRDBText::TKWQRDBText(TComponent* AOwner) : TQRDBText(AOwner) {}

void TKWQRDBText::SetTextKind(int Value) {
  TQRDBText::SetTextKind(Value);
  if (!ComponentState().Contains(csLoading)) OnTextKindChange(this);
}

void TKWQRDBText::Loaded() {
  TQRDBText::Loaded();
  // A plain kind needs no handler, so a text read as plain fires nothing.
  if (TextKind() != tkPlain) OnTextKindChange(this);
}
