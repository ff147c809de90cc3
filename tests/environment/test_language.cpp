// Language files: applying a document to a window by property paths, the
// controller's life cycle and errors, the language folder by code page and
// the message look-up helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "environment_fixture.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Collection.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Publisher.h"
#include "src/environment/LanguageController.h"

// ---- Small components of our own ---------------------------------------------

class TLangTestPanel : public TCollectionItem {
  // A collection item with one published string, Text, which the Panels.Items_N.Text paths below
  // write into.
  KW_DECLARE_CLASS(TLangTestPanel, TCollectionItem)
  KW_PUBLISHED(TLangTestPanel)
 public:
  using TCollectionItem::TCollectionItem;
  AnsiString Text;
};
KW_REGISTER_CLASS(TLangTestPanel)
void TLangTestPanel::PublishMembers(TPublisher<TLangTestPanel>& P) {
  // Text is published with the same field as both getter and setter, so a path can read it and
  // write it.
  P.Property("Text", &TLangTestPanel::Text, &TLangTestPanel::Text);
}

// A label-like component with a font, a line list and a collection.
class TLangTestLabel : public TComponent {
  // Its published properties cover each path form the reader handles: plain strings and an int by
  // name, Font reached with dots, the Items string list indexed with _N, and the Panels collection
  // walked through Items_N.
  KW_DECLARE_CLASS(TLangTestLabel, TComponent)
  KW_PUBLISHED(TLangTestLabel)
 public:
  // AOwner goes on to TComponent. The font, the line list and the collection are held by
  // unique_ptr and are freed with the label. The collection is given TLangTestPanel as its item
  // class.
  explicit TLangTestLabel(TComponent* AOwner)
      : TComponent(AOwner),
        FFont(std::make_unique<TFont>()),
        FItems(std::make_unique<TStringList>()),
        FPanels(std::make_unique<TCollection>(this, ItemClassOf<TLangTestPanel>())) {}
  AnsiString Caption;
  AnsiString Hint;
  // The starting value 10 lets tests see that a rejected value such as "wide" leaves Width
  // unchanged.
  int Width = 10;
  TFont* Font() const { return FFont.get(); }
  TStrings* Items() const { return FItems.get(); }
  // Copies Value's lines with Assign, so FItems stays the label's own list and Value stays with
  // the caller.
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  TCollection* Panels() const { return FPanels.get(); }
  // Casts without a check, so i must lie in 0..Panels()->Count()-1. The cast holds because the
  // collection makes TLangTestPanel items.
  TLangTestPanel* Panel(int i) const { return static_cast<TLangTestPanel*>(FPanels->Items(i)); }

 private:
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TStringList> FItems;
  std::unique_ptr<TCollection> FPanels;
};
KW_REGISTER_CLASS(TLangTestLabel)
void TLangTestLabel::PublishMembers(TPublisher<TLangTestLabel>& P) {
  P.Property("Caption", &TLangTestLabel::Caption, &TLangTestLabel::Caption);
  P.Property("Hint", &TLangTestLabel::Hint, &TLangTestLabel::Hint);
  P.Property("Width", &TLangTestLabel::Width, &TLangTestLabel::Width);
  // Only a getter is published, so paths change the font's own properties, such as Font.Name, and
  // never replace the font object.
  P.Property("Font", &TLangTestLabel::Font);
  P.Property("Items", &TLangTestLabel::Items, &TLangTestLabel::SetItems);
  // The collection is read-only too. Its items are reached with Panels.Items_N followed by a
  // property name.
  P.Property("Panels", &TLangTestLabel::Panels);
}

namespace {

using kwtest::Lines;
using kwtest::WriteAll;

// A window named frmTest with lblTitle (two lines, two panels) and
// pnlBox owning lblInner.
struct TTestWindow {
  // Each label is created with an owner: Title and Box are owned by the form and Inner by Box.
  // Destroying Form frees them all, and the nesting gives the exclusion test a component that sits
  // inside another one.
  TTestWindow() : Form(std::make_unique<TForm>(nullptr)) {
    Form->SetName("frmTest");
    Form->SetCaption("Old window");
    Title = new TLangTestLabel(Form.get());
    Title->SetName("lblTitle");
    Title->Caption = "Old";
    Title->Hint = "Old hint";
    Title->Items()->Add("zero");
    Title->Items()->Add("one");
    Title->Panels()->Add();
    Title->Panels()->Add();
    Box = new TLangTestLabel(Form.get());
    Box->SetName("pnlBox");
    Box->Caption = "Old box";
    Inner = new TLangTestLabel(Box);
    Inner->SetName("lblInner");
    Inner->Caption = "Old inner";
  }
  // The only owning member. The three pointers below are views into components that the form owns.
  std::unique_ptr<TForm> Form;
  TLangTestLabel* Title;
  TLangTestLabel* Box;
  TLangTestLabel* Inner;
};

// Loads Xml as text and applies it to the window.
void Apply(const std::string& Xml, TTestWindow& W, const std::vector<AnsiString>& Exclude = {}) {
  // Makes a new controller for each call, so no document or reader carries over between cases.
  TKwLangController c(nullptr);
  // Exclude names are added before activation so that the reader made by SetActive sees them.
  for (const auto& name : Exclude) c.ExcludeControls()->Add(name);
  TStringList text;
  text.SetText(Xml);
  // Sets the XML as text, not as a file name. SetActive then parses it.
  c.SetXmlText(&text);
  c.SetActive(true);
  // GetReader works only after a successful SetActive, and ReadComponent applies the document to
  // the form and the components it owns.
  c.GetReader()->ReadComponent(W.Form.get());
}

// Attributes holds raw attribute text that is spliced into a lblTitle element, and Check verifies
// the window afterwards.
struct TPathCase {
  const char* Attributes;  // on the element lblTitle
  std::function<void(const TTestWindow&)> Check;
};

TEST(LanguageReader, AttributePathForms) {
  const std::vector<TPathCase> cases = {
      {R"(Caption="New" Hint="Tip")",
       [](const TTestWindow& w) {
         EXPECT_EQ(w.Title->Caption, "New");
         EXPECT_EQ(w.Title->Hint, "Tip");
       }},
      {R"(Font.Name="Tahoma" Font.Color="clRed")",
       [](const TTestWindow& w) {
         EXPECT_EQ(w.Title->Font()->Name(), "Tahoma");
         EXPECT_EQ(w.Title->Font()->Color(), clRed);
       }},
      {R"(Font.Style="  [fsBold]  ")",
       [](const TTestWindow& w) { EXPECT_TRUE(w.Title->Font()->Style().Contains(fsBold)); }},
      {R"(Items_5="six")",
       [](const TTestWindow& w) {
         // On a two-line list, Items_5 pads with empty lines up to index 5, so the list grows from
         // 2 to 6 lines and the new text lands in the last one.
         EXPECT_EQ(Lines(*w.Title->Items()),
                   (std::vector<AnsiString>{"zero", "one", "", "", "", "six"}));
       }},
      {R"(Items_0="first")",
       [](const TTestWindow& w) {
         // An index inside the list replaces that line and adds none.
         EXPECT_EQ(Lines(*w.Title->Items()), (std::vector<AnsiString>{"first", "one"}));
       }},
      {R"(Panels.Items_1.Text="Ready")",
       [](const TTestWindow& w) {
         // Items_1 selects the second panel. The first panel keeps its empty Text.
         EXPECT_EQ(w.Title->Panel(0)->Text, "");
         EXPECT_EQ(w.Title->Panel(1)->Text, "Ready");
       }},
      // Out of range: the walk stays on the collection, which has no Text.
      {R"(Panels.Items_9.Text="Lost")",
       [](const TTestWindow& w) {
         EXPECT_EQ(w.Title->Panels()->Count(), 2);
         EXPECT_EQ(w.Title->Panel(0)->Text, "");
         EXPECT_EQ(w.Title->Panel(1)->Text, "");
       }},
      // Missing properties, a bad value and indexes that are not numbers are
      // skipped one attribute at a time; the attributes after them still apply.
      // An index far beyond any list would add lines until memory runs out.
      {R"(Missing="x" Font.Missing="x" Nope.Caption="x" Width="wide" Items_x="x" Items_-1="x" Items_999999999="x" Items_10000="x" Caption="Kept going")",
       [](const TTestWindow& w) {
         // Caption comes last in the attribute list, so seeing it set shows that the failures
         // before it did not stop the element.
         EXPECT_EQ(w.Title->Caption, "Kept going");
         // "wide" is not an int, so Width keeps its starting 10.
         EXPECT_EQ(w.Title->Width, 10);
         // Neither the non-numeric nor the negative nor the huge indexes added or changed a line.
         EXPECT_EQ(Lines(*w.Title->Items()), (std::vector<AnsiString>{"zero", "one"}));
       }},
      {R"(Width="42")", [](const TTestWindow& w) { EXPECT_EQ(w.Title->Width, 42); }},
  };
  // Each case gets a new window, so one case's changes cannot leak into the next. SCOPED_TRACE
  // tags failures with the attribute text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attributes);
    TTestWindow w;
    Apply(std::string("<frmTest><lblTitle ") + c.Attributes + "/></frmTest>", w);
    c.Check(w);
  }
}

// The document element's attributes go to the form whatever its tag. Other elements are matched to
// components by tag name at any depth, and elements that match no component are ignored.
TEST(LanguageReader, DocumentElementAppliesToTheFormAndTagsMatchComponentNames) {
  TTestWindow w;
  Apply(R"(<Root Caption="New window">
             <Group><LBLTITLE Caption="wrong case"/><lblTitle Caption="First"/></Group>
             <lblTitle Caption="Second"/>
             <lblNobody Caption="Nobody"/>
           </Root>)",
        w);
  // Root is not the form's name, but as the document element it still sets the form's caption.
  EXPECT_EQ(w.Form->Caption(), "New window");
  // The first element of the name in document order; tags compare with case.
  EXPECT_EQ(w.Title->Caption, "First");
  // pnlBox and lblInner have no element, so their captions stay as they were. lblNobody names no
  // component and changes nothing.
  EXPECT_EQ(w.Box->Caption, "Old box");
  EXPECT_EQ(w.Inner->Caption, "Old inner");
}

// When an element named after the form also exists, both apply to the form and this one is applied
// later.
TEST(LanguageReader, FormNameElementIsAppliedAfterTheDocumentElement) {
  TTestWindow w;
  Apply(R"(<Root Caption="From root"><frmTest Caption="From element"/></Root>)", w);
  // Both set Caption, and the value from the frmTest element is the one left.
  EXPECT_EQ(w.Form->Caption(), "From element");
}

// Exclusion skips the named component's own attributes but still visits the components it owns.
TEST(LanguageReader, ExcludedComponentKeepsItsTextsButItsComponentsAreRead) {
  TTestWindow w;
  Apply(R"(<frmTest><pnlBox Caption="New box"/><lblInner Caption="New inner"/>
           <lblTitle Caption="New title"/></frmTest>)",
        w, {"  PNLBOX "});
  // The exclude entry "  PNLBOX " still matched pnlBox, so spaces around it and the letter case
  // did not stop the match.
  EXPECT_EQ(w.Box->Caption, "Old box");
  // lblInner is owned by the excluded pnlBox and is still read.
  EXPECT_EQ(w.Inner->Caption, "New inner");
  EXPECT_EQ(w.Title->Caption, "New title");
}

// ReadAttribute takes a Variant: an integer picks an attribute by zero-based position and a string
// picks one by name.
TEST(LanguageReader, AttributesByPositionAndByName) {
  TTestWindow w;
  auto doc = TLangDocument::LoadFromText(R"(<a><lblTitle Caption="C" Hint="H"/></a>)");
  TLangNode* node = doc->SelectSingleNode("//lblTitle");
  ASSERT_NE(node, nullptr);
  auto reader = TReaderFactory::CreateReader(w.Title, node);
  // Position 1 is the second attribute, Hint, so only Hint changes.
  reader->ReadAttribute(Variant(1));
  EXPECT_EQ(w.Title->Caption, "Old");
  EXPECT_EQ(w.Title->Hint, "H");
  // Selecting by name applies Caption regardless of where it sits.
  reader->ReadAttribute(Variant(AnsiString("Caption")));
  EXPECT_EQ(w.Title->Caption, "C");
  // Caption is reset so that the two calls below can be seen to change nothing.
  w.Title->Caption = "Old";
  reader->ReadAttribute(Variant(2.5));  // neither a position nor a name
  reader->ReadAttribute(Variant(7));    // no such attribute
  EXPECT_EQ(w.Title->Caption, "Old");
}

TEST(LanguageReader, AttributeTextIsTurnedIntoTheProcessCodePage) {
  // The process code page is saved here and restored at the end, so later tests are not affected.
  const unsigned saved = GetACP();
  // The reader has to convert attribute text into this process code page whatever encoding the
  // file declares.
  SetACP(936);
  const AnsiString gb = Utf8ToAnsi("\xe7\xa1\xae\xe5\xae\x9a", 936);  // "OK" in Chinese
  ASSERT_EQ(gb.size(), 4u);
  // mkdtemp fills in the XXXXXX in place, so dir holds the real folder name afterwards.
  char dir[] = "/tmp/kw_language_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string utf8File = std::string(dir) + "/utf8.Lng";
  const std::string gbFile = std::string(dir) + "/gb.Lng";
  const std::string gbkFile = std::string(dir) + "/gbk.Lng";
  // The same text stored as UTF-8. Reading it has to convert it to code page 936 and give gb.
  WriteAll(utf8File, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><lblTitle Caption=\"") +
                         "\xe7\xa1\xae\xe5\xae\x9a" + "\"/></a>");
  // Declared GB2312, with the gb bytes written as they are. Reading must leave them unchanged.
  WriteAll(gbFile, "<?xml version=\"1.0\" encoding=\"GB2312\"?><a><lblTitle Caption=\"" + gb +
                       "\"/></a>");
  // Files declared "gb2312" are written with code page 936 and may hold its
  // characters beyond GB2312 (here one of a person's name).
  const AnsiString beyond = gb + Utf8ToAnsi("\xe9\x95\x95", 936);
  ASSERT_EQ(beyond.size(), 6u);
  // Single quotes in the declaration, a lower-case encoding name and a CRLF before the root all
  // have to be accepted.
  WriteAll(gbkFile, "<?xml version='1.0' encoding='gb2312'?>\r\n<a><lblTitle Caption=\"" + beyond +
                        "\"/></a>");
  // Each file is paired with the caption expected after reading it in the 936 process code page.
  const std::pair<std::string, AnsiString> files[] = {{utf8File, gb}, {gbFile, gb}, {gbkFile, beyond}};
  for (const auto& [file, caption] : files) {
    SCOPED_TRACE(file);
    TTestWindow w;
    // Each file gets its own controller and window. SetFileName followed by SetActive loads and
    // decodes the file.
    TKwLangController c(nullptr);
    c.SetFileName(file);
    c.SetActive(true);
    c.GetReader()->ReadComponent(w.Form.get());
    EXPECT_EQ(w.Title->Caption, caption);
  }
  // Text held by the controller is already in the process code page.
  TTestWindow w;
  Apply("<a><lblTitle Caption=\"" + gb + "\"/></a>", w);
  EXPECT_EQ(w.Title->Caption, gb);
  // The folder is removed before the code page is restored, and these steps run only if no ASSERT
  // above ended the test early.
  std::filesystem::remove_all(dir);
  SetACP(saved);
}

// ---- Controller ---------------------------------------------------------------

class ControllerEvents {
 public:
  // Each handler appends to Log, so the test can compare the order in which the controller raised
  // its events.
  void BeforeOpen(TObject*) { Log.push_back("BeforeOpen"); }
  void AfterOpen(TObject*) { Log.push_back("AfterOpen"); }
  void BeforeClose(TObject*) { Log.push_back("BeforeClose"); }
  void AfterClose(TObject*) { Log.push_back("AfterClose"); }
  // Records the component's name and the tag of the element matched to it. For the form this is
  // the document element's tag.
  void BeforeLoad(TComponent* C, TLangNode* N) {
    Log.push_back("Before " + C->Name() + " " + NodeName(N));
  }
  void AfterLoad(TComponent* C, TLangNode* N) { Log.push_back("After " + C->Name()); }
  std::vector<AnsiString> Log;
};

// Open events bracket activation and close events bracket deactivation. Each component that has an
// element is bracketed by a load pair.
TEST(LanguageController, EventsAroundOpenCloseAndEachComponentRead) {
  ControllerEvents e;
  TKwLangController c(nullptr);
  c.BeforeOpen = Bind<&ControllerEvents::BeforeOpen>(&e);
  c.AfterOpen = Bind<&ControllerEvents::AfterOpen>(&e);
  c.BeforeClose = Bind<&ControllerEvents::BeforeClose>(&e);
  c.AfterClose = Bind<&ControllerEvents::AfterClose>(&e);
  c.BeforeLoadComponent = Bind<&ControllerEvents::BeforeLoad>(&e);
  c.AfterLoadComponent = Bind<&ControllerEvents::AfterLoad>(&e);
  TStringList text;
  text.SetText(R"(<Root Caption="x"><lblInner Caption="y"/></Root>)");
  c.SetXmlText(&text);
  c.SetActive(true);
  TTestWindow w;
  c.GetReader()->ReadComponent(w.Form.get());
  c.SetActive(false);
  // lblTitle and pnlBox have no element and leave no entries. The form is paired with Root, and
  // lblInner with its own element.
  EXPECT_EQ(e.Log, (std::vector<AnsiString>{"BeforeOpen", "AfterOpen", "Before frmTest Root",
                                            "After frmTest", "Before lblInner lblInner",
                                            "After lblInner", "BeforeClose", "AfterClose"}));
}

// Load handlers are handed to the reader when SetActive creates it. Setting them later does not
// reach a reader that already exists.
TEST(LanguageController, LoadHandlersReachTheReaderOnlyWhenItIsMade) {
  ControllerEvents e;
  TKwLangController c(nullptr);
  TStringList text;
  text.SetText(R"(<Root/>)");
  c.SetXmlText(&text);
  c.SetActive(true);
  // Set after activation, so the existing reader keeps the empty handler it got when it was made.
  c.BeforeLoadComponent = Bind<&ControllerEvents::BeforeLoad>(&e);
  TTestWindow w;
  c.GetReader()->ReadComponent(w.Form.get());
  EXPECT_TRUE(e.Log.empty());
  // Deactivating and activating again builds a new reader, which picks up the handler now set.
  c.SetActive(false);
  c.SetActive(true);
  c.GetReader()->ReadComponent(w.Form.get());
  EXPECT_EQ(e.Log, (std::vector<AnsiString>{"Before frmTest Root"}));
}

// Every failure to activate throws LanguageControllerError, leaves the controller inactive, and
// makes GetReader throw as well.
TEST(LanguageController, ErrorsAsLanguageControllerError) {
  char dir[] = "/tmp/kw_language_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string bad = std::string(dir) + "/bad.Lng";
  // lblTitle is never closed, so the parser rejects the file.
  WriteAll(bad, "<frmTest><lblTitle Caption=\"x\"></frmTest>");
  struct TCase {
    const char* What;
    std::function<void(TKwLangController&)> Setup;
    std::function<void(const std::string&)> CheckMessage;
  };
  // Each case sets up one way for activation to fail, and checks part of the message the
  // controller passes on from the parser or the file lookup.
  const std::vector<TCase> cases = {
      {"no file and no text", [](TKwLangController&) {},
       [](const std::string& m) { EXPECT_EQ(m, "Cannot Find File !"); }},
      {"not well-formed file", [&](TKwLangController& c) { c.SetFileName(bad); },
       [](const std::string& m) { EXPECT_NE(m.find("Opening and ending tag mismatch"), std::string::npos); }},
      {"not well-formed text",
       [](TKwLangController& c) {
         TStringList t;
         t.SetText("<a b=></a>");
         c.SetXmlText(&t);
       },
       [](const std::string& m) { EXPECT_NE(m.find("AttValue"), std::string::npos) << m; }},
      {"missing file", [&](TKwLangController& c) { c.SetFileName(std::string(dir) + "/none.Lng"); },
       [](const std::string& m) { EXPECT_FALSE(m.empty()); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.What);
    TKwLangController c(nullptr);
    k.Setup(c);
    try {
      c.SetActive(true);
      // Reached only if SetActive returned without throwing.
      ADD_FAILURE() << "no exception";
    } catch (const LanguageControllerError& e) {
      k.CheckMessage(e.Message);
    }
    // A failed activation must not leave the controller marked active.
    EXPECT_FALSE(c.Active());
    try {
      // GetReader on an inactive controller throws rather than returning anything.
      c.GetReader();
      ADD_FAILURE() << "no exception";
    } catch (const LanguageControllerError& e) {
      EXPECT_EQ(e.Message, "No active LanguageController!");
    }
  }
  std::filesystem::remove_all(dir);
}

// FileName and XmlText are two sources that exclude each other. Choosing one clears the other, and
// any change drops the active document until SetActive is called again.
TEST(LanguageController, FileNameAndXmlTextReplaceEachOtherAndDeactivate) {
  char dir[] = "/tmp/kw_language_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/a.Lng";
  WriteAll(file, "<a/>");
  TKwLangController c(nullptr);
  c.SetFileName(file);
  c.SetActive(true);
  EXPECT_TRUE(c.Active());
  c.SetFileName(file);  // the same name keeps the document
  EXPECT_TRUE(c.Active());

  c.XmlText()->Add("<b/>");  // an edit in place counts as a change
  EXPECT_FALSE(c.Active());
  // Changing the text cleared the file name, so the next activation reads the text.
  EXPECT_EQ(c.FileName(), "");
  c.SetActive(true);
  // The new activation parsed the edited text, so its root is b.
  EXPECT_EQ(NodeName(c.Document()->DocumentElement()), "b");

  // Setting the file name again is a change now, because the text was the source.
  c.SetFileName(file);
  EXPECT_FALSE(c.Active());
  // Choosing a file empties the text list.
  EXPECT_EQ(c.XmlText()->Count(), 0);
  c.SetActive(true);
  EXPECT_EQ(NodeName(c.Document()->DocumentElement()), "a");

  TStringList text;
  text.Add("<c/>");
  // Assigning a whole list works like an edit: it deactivates and clears the file name.
  c.SetXmlText(&text);
  EXPECT_FALSE(c.Active());
  EXPECT_EQ(c.FileName(), "");
  c.SetActive(true);
  EXPECT_EQ(NodeName(c.Document()->DocumentElement()), "c");
  std::filesystem::remove_all(dir);
}

// The exclude list is shared with the reader that already exists. Setting it or clearing it in
// place takes effect on the next ReadComponent with no reactivation.
TEST(LanguageController, ExcludeControlsReachTheActiveReaderAtOnce) {
  TKwLangController c(nullptr);
  TStringList text;
  text.SetText(R"(<a><lblTitle Caption="New"/></a>)");
  c.SetXmlText(&text);
  c.SetActive(true);
  TStringList exclude;
  exclude.Add("lblTitle");
  // Set after activation, yet the reader made earlier skips lblTitle on the next read.
  c.SetExcludeControls(&exclude);
  TTestWindow w;
  c.GetReader()->ReadComponent(w.Form.get());
  EXPECT_EQ(w.Title->Caption, "Old");
  // Clearing the controller's list in place reaches the same reader, so lblTitle is now applied.
  c.ExcludeControls()->Clear();
  c.GetReader()->ReadComponent(w.Form.get());
  EXPECT_EQ(w.Title->Caption, "New");
}

// While csLoading is set, SetActive(true) is held back. Loaded then performs the activation.
TEST(LanguageController, ActiveStoredWithTheFormAppliesWhenLoadingEnds) {
  TKwLangController c(nullptr);
  TStringList text;
  text.SetText("<a/>");
  c.SetXmlText(&text);
  c.SetComponentStateFlag(csLoading, true);
  c.SetActive(true);
  // Still inactive, because the request waits for loading to end.
  EXPECT_FALSE(c.Active());
  c.Loaded();
  EXPECT_TRUE(c.Active());
}

TEST(LanguageController, PublishedProperties) {
  TKwLangController c(nullptr);
  std::vector<AnsiString> names;
  // Collects the names of all published properties so each expected one can be checked by name.
  for (const TPropInfo* p : GetPropList(&c)) names.push_back(p->Name);
  for (const char* n : {"Active", "AfterClose", "AfterOpen", "BeforeClose", "BeforeOpen",
                        "AfterLoadComponent", "BeforeLoadComponent", "ExcludeControls",
                        "LangPackageName", "DesignType"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  // The enum property is set from its identifier text through the same published interface.
  SetPropText(&c, "DesignType", "dtServer");
  EXPECT_EQ(c.DesignType(), dtServer);
}

// ---- Language folder and messages ------------------------------------------------

class LanguageFiles : public kwtest::Installation {
 protected:
  // Writes the client ini file. An empty code page writes only a [Server] section, so no
  // UICodePage entry exists.
  void ClientCodePage(const std::string& CodePage) {
    WriteAll(Install + "TandrilC.ini",
             CodePage.empty() ? "[Server]\n" : "[CodePage]\nUICodePage=" + CodePage + "\n");
  }
  // create_directories also makes MultiLanguage itself when it is missing.
  void Folder(const std::string& Code) {
    std::filesystem::create_directories(Install + "MultiLanguage/" + Code);
  }
};

TEST_F(LanguageFiles, LanguageFolderByInterfaceCodePage) {
  struct TCase {
    unsigned SystemCodePage;
    const char* UICodePage;  // in TandrilC.ini; empty: not given
    const char* Folder;      // expected below Install; empty: ""
  };
  // A UICodePage in the ini file decides the folder when given, and otherwise the system code page
  // does. With system 936, UICodePage 950 gives CHT and 437 gives ENG. Without one, 936 gives CHS,
  // 950 CHT and 1252 ENG. UICodePage 1252 or 65001 gives no folder.
  const std::vector<TCase> cases = {
      {936, "936", "MultiLanguage/CHS/"}, {936, "950", "MultiLanguage/CHT/"},
      {936, "437", "MultiLanguage/ENG/"}, {936, "", "MultiLanguage/CHS/"},
      {950, "", "MultiLanguage/CHT/"},    {1252, "", "MultiLanguage/ENG/"},
      {936, "1252", ""},                  {936, "65001", ""},
  };
  // The folders are made once. Each case only rewrites the code page and the ini file before
  // looking the folder up.
  RegisterInstall();
  Folder("CHS");
  Folder("CHT");
  Folder("ENG");
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.SystemCodePage) + " / " + k.UICodePage);
    SetACP(k.SystemCodePage);
    ClientCodePage(k.UICodePage);
    // An empty Folder means GetLanguageFolder must return the empty string, not Install alone.
    const AnsiString expected = *k.Folder ? Install + k.Folder : "";
    EXPECT_EQ(GetLanguageFolder(dtClient), expected);
  }
}

TEST_F(LanguageFiles, MissingFolderOrInstallationGivesEmptyFolder) {
  SetACP(1252);
  EXPECT_EQ(GetLanguageFolder(dtClient), "");  // no registry key at all
  RegisterInstall();
  ClientCodePage("");
  // The installation is known and the code page leads to ENG, but without the folder the result is
  // still empty.
  EXPECT_EQ(GetLanguageFolder(dtClient), "");  // ENG folder does not exist
  Folder("ENG");
  EXPECT_EQ(GetLanguageFolder(dtClient), Install + "MultiLanguage/ENG/");
}

TEST_F(LanguageFiles, ServerDesignTypeFollowsTheServerConfiguration) {
  SetACP(936);
  // The registry gives separate client and server paths. Each design type reads its own ini file
  // and looks for its folder below its own path.
  WriteRegistry("ClientPath=" + Install + "\nServerPath=" + Root + "/server/\n");
  ClientCodePage("936");
  WriteAll(Root + "/server/TandrilS.ini", "[CodePage]\nUICodePage=950\n");
  Folder("CHS");
  std::filesystem::create_directories(Root + "/server/MultiLanguage/CHT");
  EXPECT_EQ(GetLanguageFolder(dtClient), Install + "MultiLanguage/CHS/");
  // The server ini chooses 950, so dtServer gives CHT below the server path while the client stays
  // on CHS.
  EXPECT_EQ(GetLanguageFolder(dtServer), Root + "/server/MultiLanguage/CHT/");
}

TEST_F(LanguageFiles, PackageNameResolvesTheFileAndTheSameNameKeepsItActive) {
  SetACP(936);
  RegisterInstall();
  ClientCodePage("936");
  Folder("CHS");
  WriteAll(Install + "MultiLanguage/CHS/TfrmBaseGene.Lng", "<TfrmBaseGene Caption=\"Base\"/>");
  TKwLangController c(nullptr);
  c.SetLangPackageName("TfrmBaseGene");
  // Setting the package name resolves FileName at once, to the language folder followed by the
  // name and ".Lng".
  EXPECT_EQ(c.FileName(), Install + "MultiLanguage/CHS/TfrmBaseGene.Lng");
  c.SetActive(true);
  // The same name again leaves the loaded document active.
  c.SetLangPackageName("TfrmBaseGene");
  EXPECT_TRUE(c.Active());
  // A different name deactivates the controller and points FileName at the new file, which does
  // not have to exist yet.
  c.SetLangPackageName("TfrmOther");
  EXPECT_FALSE(c.Active());
  EXPECT_EQ(c.FileName(), Install + "MultiLanguage/CHS/TfrmOther.Lng");
}

TEST_F(LanguageFiles, MessageLookUpWithDefaults) {
  SetACP(936);
  RegisterInstall();
  ClientCodePage("936");
  Folder("CHS");
  const std::string dir = Install + "MultiLanguage/CHS/";
  // sCount sits under Deep, yet it is found, so keys are looked up at any depth below the root.
  WriteAll(dir + "TfrmBaseGene.Lng",
           R"(<TfrmBaseGene><sOption Msg="Options"/><sNoMsg Text="x"/>)"
           R"(<Deep><sCount Msg="%d rows in %s"/></Deep></TfrmBaseGene>)");
  // sOption is never closed, so this file fails to parse and every look-up in it falls back to the
  // default.
  WriteAll(dir + "TfrmBroken.Lng", R"(<TfrmBroken><sOption Msg="Options"></TfrmBroken>)");
  struct TCase {
    const char* Package;
    const char* Key;
    const char* Expected;
  };
  const std::vector<TCase> cases = {
      {"TfrmBaseGene", "sOption", "Options"},
      {"TfrmBaseGene", "sAbsent", "default"},
      {"TfrmBaseGene", "sNoMsg", "default"},   // element without a Msg attribute
      {"TfrmBaseGene", "sCount", "%d rows in %s"},
      {"TfrmBaseGene", "bad key[", "default"},  // not an XPath step
      {"TfrmBaseGene", "", "default"},
      {"TfrmMissing", "sOption", "default"},
      {"TfrmBroken", "sOption", "default"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.Package) + "/" + k.Key);
    // Both helpers must agree: one goes by package name through the language folder, the other by
    // full path.
    EXPECT_EQ(GetPackageMessage(dtClient, k.Package, k.Key, "default"), k.Expected);
    EXPECT_EQ(GetLangMessage(dir + k.Package + ".Lng", k.Key, "default"), k.Expected);
  }
  // The message found, "%d rows in %s", is used as the format, so 3 and T1 give "3 rows in T1".
  EXPECT_EQ(FormatPackageMessage(dtClient, "TfrmBaseGene", "sCount", {3, "T1"}, "%d of %s"),
            "3 rows in T1");
  // sNone is missing, so the default format "%d of %s" is filled in instead.
  EXPECT_EQ(FormatPackageMessage(dtClient, "TfrmBaseGene", "sNone", {3, "T1"}, "%d of %s"),
            "3 of T1");
}

TEST(LanguageHelpers, AttributeTextAndObjectProperty) {
  auto doc = TLangDocument::LoadFromText(R"(<a><b Msg="text">inner</b></a>)");
  // Gives an attribute node's value. An element node or nullptr gives the empty string.
  EXPECT_EQ(GetAttributeText(doc->SelectSingleNode("//b/@Msg")), "text");
  EXPECT_EQ(GetAttributeText(doc->SelectSingleNode("//b")), "");  // an element
  EXPECT_EQ(GetAttributeText(nullptr), "");

  TLangTestLabel label(nullptr);
  // Gives the object behind an object-typed property. A string property or an unknown name gives
  // nullptr.
  EXPECT_EQ(GetObjectProperty(&label, "Font"), label.Font());
  EXPECT_EQ(GetObjectProperty(&label, "Caption"), nullptr);
  EXPECT_EQ(GetObjectProperty(&label, "Missing"), nullptr);
  // For a bad value, SetPropertyByPath throws and TrySetPropertyByPath reports it by returning
  // false.
  EXPECT_THROW(SetPropertyByPath(&label, "Width", "wide"), Exception);
  EXPECT_FALSE(TrySetPropertyByPath(&label, "Width", "wide"));
  EXPECT_TRUE(TrySetPropertyByPath(&label, "Missing", "x"));  // nothing to do is no error
  // The value's surrounding spaces are dropped before the colour name is read.
  EXPECT_TRUE(TrySetPropertyByPath(&label, "Font.Color", " clBlue "));
  EXPECT_EQ(label.Font()->Color(), clBlue);
}

}  // namespace
