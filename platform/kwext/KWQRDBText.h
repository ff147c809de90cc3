#pragma once
// TKWQRDBText: the layouts' data text. Besides what a data text prints it
// carries a print kind, by which the layout window binds a print handler
// (plain, date, percent, capital amount, asterisk, dictionary), a dictionary
// of code meanings for the dictionary kind, and an event that tells the
// layout window that the kind changed so that it binds the handler anew.

#include "platform/qr/QRCtrls.h"

// The print kinds, by ordinal value.
enum : int { tkPlain = 0, tkDate = 1, tkPercent = 2, tkCapital = 3, tkAsterisk = 4, tkDictionary = 5 };

class TKWQRDBText : public TQRDBText {
  KW_DECLARE_CLASS(TKWQRDBText, TQRDBText)
 public:
  static void PublishMembers(TPublisher<TKWQRDBText>& P);
  explicit TKWQRDBText(TComponent* AOwner);

  // Setting the kind fires OnTextKindChange (also when it is set again to
  // the same kind, so that a handler is bound whatever was there before).
  void SetTextKind(int Value) override;

  // Entries "code" #3 "meaning", each followed by "||".
  const AnsiString& Dictionary() const { return FDictionary; }
  void SetDictionary(const AnsiString& Value) { FDictionary = Value; }

  // The kind changed; Sender is the text.
  TNotifyEvent OnTextKindChange;

  // Read from a form description: the kind was perhaps set before the
  // event was, so the event hears of it once the whole text is read.
  void Loaded() override;

 private:
  AnsiString FDictionary;
};
