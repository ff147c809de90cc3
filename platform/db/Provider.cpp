/*
 * Maps provider names to provider objects and exposes them as automation methods. Each method
 * finds its provider by name, ignoring case, and returns either a data packet built by a fresh
 * writer or the provider's own answer.
 */
#include "platform/db/Provider.h"

#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Format.h"

Variant TDataProvider::DataRequest(const Variant& Data) {
  FStatement = VarToStr(Data);
  return Variant();
}

TProviderServer::TProviderServer() {
  DefineMethod("AS_GetProviderNames", 0, 0, [this](TAutoArgs&) {
    std::vector<Variant> names(FNames.begin(), FNames.end());
    return VarArrayOf(names);
  });
  // Arguments after the provider name are optional. Without a positive Count (absent, 0 or -1),
  // every row comes through GetRecords; only Count > 0 opens a statement for AS_GetNextRecords.
  DefineMethod("AS_GetRecords", 1, 4, [this](TAutoArgs& A) {
    TDataProvider& provider = Provider(A[0].AsString());
    TDataPacketWriter writer;
    const AnsiString command = A.size() > 1 ? VarToStr(A[1]) : AnsiString();
    const Variant params = A.size() > 2 ? A[2] : Variant();
    const int count = A.size() > 3 ? A[3].AsInteger() : -1;
    if (count > 0)
      provider.OpenRecords(command, params, count, writer);
    else
      provider.GetRecords(command, params, writer);
    return writer.FinishObject();
  });
  DefineMethod("AS_GetNextRecords", 2, 2, [this](TAutoArgs& A) {
    TDataProvider& provider = Provider(A[0].AsString());
    const int count = A[1].AsInteger();
    if (count < 0) DatabaseError("The number of records to fetch must not be negative");
    TDataPacketWriter writer;
    provider.NextRecords(count, writer);
    return writer.FinishObject();
  });
  DefineMethod("AS_DataRequest", 2, 2, [this](TAutoArgs& A) {
    return Provider(A[0].AsString()).DataRequest(A[1]);
  });
}

TProviderServer::~TProviderServer() = default;

void TProviderServer::AddProvider(const AnsiString& Name, std::unique_ptr<TDataProvider> Provider) {
  const AnsiString key = UpperCase(Name);
  // The listed name keeps the spelling and position of the first add. Adding "ORDERS" after
  // "Orders" replaces the provider but still lists "Orders".
  if (!FProviders.count(key)) FNames.push_back(Name);
  FProviders[key] = std::move(Provider);
}

TDataProvider& TProviderServer::Provider(const AnsiString& Name) const {
  auto it = FProviders.find(UpperCase(Name));
  if (it == FProviders.end()) DatabaseError(Format("Provider not exported: %s", {Name}));
  return *it->second;
}
