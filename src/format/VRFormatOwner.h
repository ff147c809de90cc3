#pragma once
// What a layout (format) window needs of the option window that owns it. The
// report option window implements it; a layout window created with such an
// owner fetches its rows through the owner's connection and tells it when
// design mode ends. Kept this narrow so that the layout windows do not depend
// on the option window's class.

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Variant.h"

class TCustomRemoteServer;

// Where the vouchers of an e-mail or fax run go, as the user chose it in the
// options: the columns of the current record that give a recipient's key and
// address (no key column: every voucher goes to TypedAddress, which is then
// the key as well), and the column that counts a voucher as sent.
struct TVRSendWay {
  AnsiString KeyColumn;
  AnsiString AddressColumn;
  AnsiString StatusColumn;
  AnsiString TypedAddress;
};

class IVRFormatOwner {
 public:
  virtual ~IVRFormatOwner() = default;

  // The connection to the application server that the layout window's data
  // sets fetch through (providers "Provider1" and "Provider2").
  virtual TCustomRemoteServer* FormatConnection() = 0;
  // Fetches the application server's object from that connection anew (the
  // option window keeps it as its server object) and returns it. Raises when
  // the connection cannot give one.
  virtual Variant FetchServerObject() = 0;
  // The layout window open for design reports that its designer was
  // switched off: the option window enables itself again and closes it.
  virtual void EndDesign() = 0;

  // Sending. An option window without send options answers the defaults:
  // no key column, nothing typed, no status column.
  virtual TVRSendWay SendWay() const { return {}; }
  // The report's name as users know it (the e-mail subject starts with it).
  virtual AnsiString ReportName() const { return {}; }
  // The group of the logged-in user, recorded with each send-log entry.
  virtual AnsiString UserGroup() const { return {}; }
};
