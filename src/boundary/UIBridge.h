#pragma once
// The host's UI driver handed to the plug-in. The plug-in links its own copy
// of the component library, with its own UI driver; without this bridge its
// message boxes, questions and modal windows are answered by that copy's
// console driver, whatever driver the host has installed. With it, the
// plug-in's driver passes every question to the host's driver (the
// controller's SetUIDriver, src/boundary/DLLBaseCtrller.h).
//
// Both sides compile this header; only plain data crosses: Variant arrays
// of texts, numbers and booleans (their shapes in
// platform/vcl/UIDriverVariants.h), texts and numbers. Windows never cross:
// a modal window stays in the plug-in's copy, and the host acts on it
// through IUIBridgeWindow for one turn of its modal loop at a time. Nothing
// raises across the bridge: each side answers a failure as a cancel.
// Operations are only ever appended.

#include <cstdint>

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Variant.h"

// A modal window of the plug-in, for one turn of its loop.
class IUIBridgeWindow {
 public:
  // [class name, name, caption] (the shape of a modal window's request).
  virtual void Describe(Variant& Window) = 0;
  // A preview window: "page P/N zoom Z", true. Other windows: false.
  virtual bool DescribePreview(AnsiString& Shown) = 0;
  // A preview window: writes the page shown, at the zoom shown, as a PNG
  // picture; false without a page (or for other windows).
  virtual bool WritePreviewPicture(const AnsiString& FileName) = 0;
  // A preview window: carries out a preview command given as its text
  // (platform/qr/PreviewCommands.h). Why is empty when done, else why
  // nothing happened.
  virtual void PerformPreviewCommand(const AnsiString& Command, AnsiString& Why) = 0;

 protected:
  ~IUIBridgeWindow() = default;
};

// The host's driver as the plug-in asks it. Each operation is the driver
// operation of the same name with its question as a Variant array.
class IUIBridge {
 public:
  // The modal result of the button pressed.
  virtual int32_t MessageDialog(const Variant& Request) = 0;
  // Value holds the default on entry and the answer on return; false when
  // cancelled.
  virtual bool InputQuery(const Variant& Request, AnsiString& Value) = 0;
  // One turn of the window's modal loop: the host acts on the window and
  // answers a modal result to close it with, or 0 (mrNone) to go on.
  virtual int32_t RunModal(IUIBridgeWindow& Window) = 0;
  // Chosen receives the rows chosen (an array of numbers).
  virtual bool PickFromList(const Variant& Request, Variant& Chosen) = 0;
  // Settings holds the printer setup on entry and the chosen one on return.
  virtual bool PrinterSetup(Variant& Settings) = 0;
  virtual bool FileDialog(const Variant& Request, AnsiString& FileName) = 0;
  virtual bool ShellExecute(const Variant& Request) = 0;

 protected:
  ~IUIBridge() = default;
};
