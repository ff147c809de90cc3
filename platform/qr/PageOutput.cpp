/*
 * Keeps the process-wide list of page outputs and drives one output over chosen pages. The
 * registry fills itself with the platform's outputs on first use, then serves registration and
 * look-ups under its mutex. Entries live in unique_ptrs that are moved aside rather than freed, so
 * a class pointer handed out earlier outlives its replacement. OutputPages resolves the range,
 * fixes the copies and their order, then calls Begin, Page for each page sent, and Finish.
 */
#include "platform/qr/PageOutput.h"

#include <algorithm>
#include <cassert>
#include <mutex>

#include "platform/qr/PageStore.h"

// The platform's own outputs, defined with them.
std::vector<TPageOutputClass> PictureOutputs();
TPageOutputClass PrinterOutput();
TPageOutputClass VectorPdfOutput();

namespace {

struct TRegistry {
  std::mutex Lock;
  // Entries are never freed while the process runs, so the pointers Find
  // answers stay valid; a replaced entry is kept aside.
  std::vector<std::unique_ptr<TPageOutputClass>> Classes;
  std::vector<std::unique_ptr<TPageOutputClass>> Retired;
};

TRegistry& Registry() {
  static TRegistry registry;
  // A function-local static is initialised once, even when several threads arrive together, so the
  // platform's outputs are listed before any registration or look-up.
  static const bool filled = [] {
    for (TPageOutputClass& c : PictureOutputs())
      registry.Classes.push_back(std::make_unique<TPageOutputClass>(std::move(c)));
    registry.Classes.push_back(std::make_unique<TPageOutputClass>(PrinterOutput()));
    registry.Classes.push_back(std::make_unique<TPageOutputClass>(VectorPdfOutput()));
    return true;
  }();
  (void)filled;
  return registry;
}

}  // namespace

void RegisterPageOutput(TPageOutputClass Class) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  // Create is filled in only when it is missing, so a class that brings its own keeps it.
  if (!Class.Create && Class.SavePicture)
    Class.Create = [Save = Class.SavePicture](const TPageOutputJob& Job) { return MakePictureOutput(Job, Save); };
  auto entry = std::make_unique<TPageOutputClass>(std::move(Class));
  for (auto& c : r.Classes)
    if (c->Name == entry->Name) {
      r.Retired.push_back(std::move(c));
      c = std::move(entry);
      return;
    }
  r.Classes.push_back(std::move(entry));
}

void UnregisterPageOutput(const AnsiString& Name) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  auto it = std::find_if(r.Classes.begin(), r.Classes.end(), [&](const auto& c) { return c->Name == Name; });
  if (it == r.Classes.end()) return;
  r.Retired.push_back(std::move(*it));
  r.Classes.erase(it);
}

const TPageOutputClass* FindPageOutput(const AnsiString& Name) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  for (const auto& c : r.Classes)
    if (c->Name == Name) return c.get();
  return nullptr;
}

const TPageOutputClass* FindPictureKind(int Kind) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  for (const auto& c : r.Classes)
    if (Kind >= 0 && c->PictureKind == Kind) return c.get();
  return nullptr;
}

std::vector<AnsiString> PageOutputNames() {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  std::vector<AnsiString> names;
  for (const auto& c : r.Classes) names.push_back(c->Name);
  return names;
}

std::unique_ptr<TPageOutput> CreatePageOutput(const AnsiString& Name, const TPageOutputJob& Job) {
  const TPageOutputClass* c = FindPageOutput(Name);
  // A registered class without Create raises the same error as a missing name. The lock is
  // released before Create runs, and the class stays valid because replaced entries are retired,
  // not freed.
  if (!c || !c->Create) throw EPageOutput("There is no page output \"" + Name + "\".");
  return c->Create(Job);
}

const TPageOutputClass& PdfDocumentOutput() {
  const TPageOutputClass* c = FindPageOutput("Vector PDF");
  if (!c) c = FindPageOutput("Raster PDF");
  assert(c);  // registered with the platform
  return *c;
}

// With Count 10: 0 and 0 give 1..10; 3 and 0 give 3..10; 8 and 20 give 8..10; 12 and 0 give
// 12..10, which answers false.
bool ResolvePageRange(const TPageSelection& Selection, int Count, int& From, int& To) {
  From = 1;
  To = Count;
  if (Selection.FromPage != 0 || Selection.ToPage != 0) {
    From = std::max(1, Selection.FromPage);
    To = Selection.ToPage == 0 ? Count : std::min(Count, Selection.ToPage);
  }
  return Count > 0 && From <= To;
}

int OutputPages(const TPageStore& Store, const TPageSelection& Selection, TPageOutput& Output) {
  int from = 0, to = 0;
  if (!ResolvePageRange(Selection, Store.PageCount(), from, to)) throw EPageOutput("There are no pages to print");
  // An output that makes copies itself gets one set; otherwise at least one copy is sent, even
  // when Selection asks for 0 or fewer.
  int copies = Output.MakesCopies() ? 1 : std::max(1, Selection.Copies);
  int pages = to - from + 1;
  Output.Begin(pages * copies);
  auto send = [&](int n) {
    TPageRef page = Store.Page(n);
    // The store may no longer have the page; raising here leaves Output begun but not finished.
    if (!page) throw EPageOutput("Page " + std::to_string(n) + " of the report is not there any more.");
    Output.Page(*page, Store.Resources());
  };
  // For three pages and two copies, collated order sends 1 2 3 1 2 3, and uncollated order sends 1
  // 1 2 2 3 3.
  if (Selection.Collate) {
    for (int c = 0; c < copies; ++c)
      for (int n = from; n <= to; ++n) send(n);
  } else {
    for (int n = from; n <= to; ++n)
      for (int c = 0; c < copies; ++c) send(n);
  }
  Output.Finish();
  return pages;
}
