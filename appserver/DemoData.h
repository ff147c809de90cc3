#pragma once
// A demo company full of realistic fixed-asset vouchers, and a demo
// installation folder around it.
//
// The generator is deterministic: the same options give the same database,
// byte for byte in its values. Texts are simplified Chinese (company,
// voucher types, assets with models, suppliers, users, remarks);
// amounts are whole cents and add up: a voucher's totals are the sums of
// its detail lines, local amounts are foreign amounts times the rate.

#include <cstdint>

#include "appserver/SqlBackend.h"
#include "platform/rtl/AnsiStrings.h"

struct TDemoOptions {
  AnsiString CompanyDatabase = "DEMO";
  AnsiString CompanyCode = "01";
  // Number of vouchers (each with 1 to 30 detail lines).
  int Vouchers = 2000;
  // When above 0: vouchers are made until there are exactly this many detail
  // lines (the last voucher is cut short), whatever Vouchers says.
  int DetailRows = 0;
  // When not empty: every voucher is of this voucher type (one of the asset
  // types, IsDemoVoucherType), so that a run for the type selects them all.
  AnsiString VoucherType;
  uint64_t Seed = 20240301;
};

struct TDemoSummary {
  int Vouchers = 0;
  int DetailRows = 0;
  int Assets = 0;
  int Suppliers = 0;
  int Users = 0;
};

// The program code of the voucher report, the demo's administrator and the
// voucher type category of asset vouchers.
constexpr const char* kDemoProgram = "ZKPW31";
constexpr const char* kDemoAdmin = "DS";
constexpr const char* kDemoCategory = "C1";
// The stored layouts of the voucher report (kind kDemoLayoutKind, names in
// UTF-8): the standard one, which most voucher types and the program name,
// and a compact one with a smaller preview that one type fixes.
constexpr const char* kDemoLayoutKind = "TfrmZKPW31Fmt";
constexpr const char* kDemoLayout = "标准格式";
constexpr const char* kDemoCompactLayout = "紧凑格式";

// Whether Code names one of the demo's asset voucher types (A1 to A6).
bool IsDemoVoucherType(const AnsiString& Code);

// Fills an empty company database (as CreateCompanyDatabase leaves it) in
// one transaction.
TDemoSummary FillDemoCompany(TSqlBackend& Backend, const TDemoOptions& Options);

struct TDemoInstallation {
  AnsiString Folder;        // with a trailing "/"
  AnsiString RegistryFile;  // set KWE_REGISTRY to this file to use the installation
  AnsiString DataFolder;
  TDemoSummary Summary;
};

// The port both configuration files of a demo installation name: one that
// needs no administrator's rights to listen on.
constexpr int kDemoServerPort = 2110;

// Creates (or refreshes) a demo installation in Folder: "TandrilC.ini"
// (code pages, the in-process server address 127.0.0.1:2110, client
// components), "TandrilS.ini" (the database settings and the same port),
// "registry.ini" with
// [HKEY_LOCAL_MACHINE\Software\KWE\Tandril] ClientPath, ServerPath and
// ProfileType=0, the client's "C_DATA" folder and the company database: a
// SQLite file in the "DATA" folder, or, when PostgresConnection is given, a
// schema of that PostgreSQL database.
TDemoInstallation CreateDemoInstallation(const AnsiString& Folder, const TDemoOptions& Options,
                                         const AnsiString& PostgresConnection = "");
