#pragma once
// The background picture of a layout: the pre-printed form of a voucher,
// drawn under every page when the interface shows a Chinese code page that
// has a picture of its own (interface mode 1 "CHS_", mode 2 "CHT_" for Big5).
// The name comes from the layout's class and page style:
//   ClientPath + "C_DATA\" + prefix + report + letter + tail + ".emf"
// where, in the upper-cased class name, the report is the text before the
// first "FMT" less everything up to and including the first "FRM", the
// letter "H" for half-page and "F" for full-page reports (none otherwise),
// and the tail the text after that "FMT" up to a second one. The voucher
// layout TfrmZKPW31Fmt in full-page style under a Big5 interface reads
// "C_DATA\CHT_ZKPW31F.emf".

#include "platform/qr/QuickRpt.h"
#include "platform/rtl/AnsiStrings.h"

class TfrmVRBaseFmt;

// The picture's file name; empty in interface modes other than 1 and 2.
AnsiString BackgroundFileName(const AnsiString& ClientPath, const AnsiString& ClassName, TQRPageStyle Style,
                              int UIConvertMode);

// In interface modes 1 and 2: sets the window's BackgroundFile and, when the
// file exists, makes it the report's background. A picture that cannot be
// read leaves the report without one. True when a picture was loaded.
bool LoadBackgroundPicture(TfrmVRBaseFmt& Format);
