/*
 * Loads a language file or text into a libxml2 tree and answers lookups on it. Both loaders go
 * through Parse, which hooks a fresh parser context so that only the first real error is kept. On
 * any failure the tree is freed, FDoc stays null, and FErrorCode and FErrorReason say why. Files
 * that declare a Chinese encoding are first converted to UTF-8 through the system code page; all
 * other files are read by libxml2 itself. Nodes handed out by SelectSingleNode and the free
 * functions point into FDoc, so they live only as long as the TLangDocument that owns it.
 */
#include "src/environment/LangDocument.h"

#include <fstream>
#include <iterator>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"

namespace {

// Network access off (language files are local) and no entity substitution,
// so a hostile file cannot make the parser read other files.
constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

AnsiString FromUtf8(const xmlChar* Text) {
  if (!Text) return AnsiString();
  return Utf8ToAnsi(reinterpret_cast<const char*>(Text));
}

// Keeps the first error of a parse (the one that made the document not
// well-formed; later ones are its consequences) and keeps the parser quiet.
struct TFirstError {
  // 0 means nothing has been captured yet. CaptureFirstError stores -1 for an error without a
  // code, so once set the field never returns to 0.
  int Code = 0;
  AnsiString Message;
};

// Finds the TFirstError through the context's _private pointer set by Parse. Warnings, which sit
// below XML_ERR_ERROR, are dropped, and so is every error after the first.
void CaptureFirstError(void* Data, xmlErrorPtr Error) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(Data);
  auto* first = ctxt ? static_cast<TFirstError*>(ctxt->_private) : nullptr;
  if (!first || !Error || first->Code != 0) return;
  if (Error->level < XML_ERR_ERROR) return;
  first->Code = Error->code ? Error->code : -1;
  first->Message = Error->message ? Error->message : "";
}

void IgnoreError(void*, xmlErrorPtr) {}

// Strips the trailing newline, carriage return and space characters that can end a parser message
// before converting it.
AnsiString ReasonOf(const AnsiString& Message) {
  AnsiString reason = Message;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
    reason.pop_back();
  return Utf8ToAnsi(reason);
}

}  // namespace

namespace {

template <class TRead>
void Parse(_xmlDoc*& Doc, int& ErrorCode, AnsiString& ErrorReason, TRead Read) {
  xmlInitParser();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    ErrorCode = -1;
    ErrorReason = "Out of memory";
    return;
  }
  TFirstError first;
  ctxt->_private = &first;
  // The structured handler receives userData as its Data, so pointing userData at the context lets
  // CaptureFirstError reach _private.
  ctxt->userData = ctxt;
  ctxt->sax->serror = CaptureFirstError;
  Doc = Read(ctxt);
  // A tree can still come back when the input was not well-formed, so any of the three conditions
  // counts as failure. The code comes from the first captured error, else from the context's last
  // error, else it is -1. For example, with no captured error and a last error of code 0, the
  // result is -1.
  if (!Doc || !ctxt->wellFormed || first.Code != 0) {
    const xmlError* last = xmlCtxtGetLastError(ctxt);
    ErrorCode = first.Code ? first.Code : (last && last->code ? last->code : -1);
    ErrorReason = ReasonOf(first.Code ? first.Message
                                      : (last && last->message ? AnsiString(last->message) : AnsiString()));
    if (ErrorReason.empty()) ErrorReason = "The document could not be read";
    if (Doc) xmlFreeDoc(Doc);
    Doc = nullptr;
  }
  // The context is freed on both paths; the tree in Doc outlives it.
  xmlFreeParserCtxt(ctxt);
}

}  // namespace

namespace {

// The encoding named by the document's XML declaration, or "" without one.
std::string DeclaredEncoding(const std::string& Head) {
  // Only the text up to "?>" is searched. For example, the head <?xml version="1.0"
  // encoding='gbk'?> finds the quote ' after "encoding", then the next ', and returns gbk.
  if (Head.compare(0, 5, "<?xml") != 0) return std::string();
  const size_t end = Head.find("?>");
  const std::string decl = Head.substr(0, end);
  size_t pos = decl.find("encoding");
  if (pos == std::string::npos) return std::string();
  pos = decl.find_first_of("\"'", pos);
  if (pos == std::string::npos) return std::string();
  const size_t close = decl.find(decl[pos], pos + 1);
  if (close == std::string::npos) return std::string();
  return decl.substr(pos + 1, close - pos - 1);
}

// Chinese encodings are read as the system reads them: "gb2312" files are
// written by editors of code page 936 and hold its characters beyond
// GB2312, and "big5" files those of code page 950. 0 for any other name.
unsigned SystemCodePageOf(const std::string& Encoding) {
  for (const char* name : {"gb2312", "gbk", "cp936", "x-gbk"})
    if (SameText(Encoding, name)) return 936;
  for (const char* name : {"big5", "cp950"})
    if (SameText(Encoding, name)) return 950;
  return 0;
}

}  // namespace

std::shared_ptr<TLangDocument> TLangDocument::LoadFromFile(const AnsiString& FileName) {
  std::shared_ptr<TLangDocument> doc(new TLangDocument());
  std::ifstream in(FileName.c_str(), std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Only the first 256 bytes are searched for the declaration. When the file cannot be opened, the
  // code page is 0, and xmlCtxtReadFile reports the error.
  if (const unsigned codePage = in ? SystemCodePageOf(DeclaredEncoding(bytes.substr(0, 256))) : 0) {
    const std::string utf8 = AnsiToUtf8(bytes, codePage);
    Parse(doc->FDoc, doc->FErrorCode, doc->FErrorReason, [&](xmlParserCtxtPtr ctxt) {
      // XML_PARSE_IGNORE_ENC makes the parser take the converted bytes as UTF-8 despite their
      // "gb2312" or "big5" declaration.
      return xmlCtxtReadMemory(ctxt, utf8.data(), static_cast<int>(utf8.size()), FileName.c_str(),
                               "UTF-8", ParseOptions | XML_PARSE_IGNORE_ENC);
    });
    return doc;
  }
  Parse(doc->FDoc, doc->FErrorCode, doc->FErrorReason, [&](xmlParserCtxtPtr ctxt) {
    return xmlCtxtReadFile(ctxt, FileName.c_str(), nullptr, ParseOptions);
  });
  return doc;
}

std::shared_ptr<TLangDocument> TLangDocument::LoadFromText(const AnsiString& Text) {
  std::shared_ptr<TLangDocument> doc(new TLangDocument());
  // The text is converted with the default ANSI code page, and no file name is passed as base.
  const std::string utf8 = AnsiToUtf8(Text);
  Parse(doc->FDoc, doc->FErrorCode, doc->FErrorReason, [&](xmlParserCtxtPtr ctxt) {
    return xmlCtxtReadMemory(ctxt, utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                             ParseOptions);
  });
  return doc;
}

TLangDocument::~TLangDocument() {
  if (FDoc) xmlFreeDoc(FDoc);
}

// Null when loading failed.
TLangNode* TLangDocument::DocumentElement() const {
  return FDoc ? xmlDocGetRootElement(FDoc) : nullptr;
}

TLangNode* TLangDocument::SelectSingleNode(const AnsiString& XPath) const {
  if (!FDoc) return nullptr;
  xmlXPathContextPtr context = xmlXPathNewContext(FDoc);
  if (!context) return nullptr;
  // A key that is no XPath step simply selects nothing.
  context->error = IgnoreError;
  const std::string expr = AnsiToUtf8(XPath);
  xmlXPathObjectPtr result =
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr.c_str()), context);
  TLangNode* found = nullptr;
  // Only node-set results count; a number or string result, or an empty set, gives null. The
  // chosen node belongs to FDoc, so it outlives the freed result.
  if (result && result->type == XPATH_NODESET && result->nodesetval &&
      result->nodesetval->nodeNr > 0) {
    // "//" results come sorted in document order.
    found = result->nodesetval->nodeTab[0];
  }
  if (result) xmlXPathFreeObject(result);
  xmlXPathFreeContext(context);
  return found;
}

int NodeType(const TLangNode* Node) { return Node ? static_cast<int>(Node->type) : 0; }

AnsiString NodeName(const TLangNode* Node) { return Node ? FromUtf8(Node->name) : AnsiString(); }

AnsiString NodeText(const TLangNode* Node) {
  if (!Node) return AnsiString();
  // For an attribute this is its value, for an element all its text concatenated. The copy is the
  // caller's to free.
  xmlChar* content = xmlNodeGetContent(Node);
  AnsiString text = FromUtf8(content);
  if (content) xmlFree(content);
  return text;
}

int AttributeCount(const TLangNode* Element) {
  if (!Element || Element->type != XML_ELEMENT_NODE) return 0;
  int count = 0;
  for (xmlAttrPtr a = Element->properties; a; a = a->next) ++count;
  return count;
}

// Index counts down along the attribute list, so Index 2 returns the third attribute; an Index
// past the end gives null.
TLangNode* AttributeItem(const TLangNode* Element, int Index) {
  if (!Element || Element->type != XML_ELEMENT_NODE || Index < 0) return nullptr;
  for (xmlAttrPtr a = Element->properties; a; a = a->next)
    if (Index-- == 0) return reinterpret_cast<TLangNode*>(a);
  return nullptr;
}

// Names are compared byte for byte after converting Name to UTF-8, so case matters; the first
// match is returned.
TLangNode* NamedAttribute(const TLangNode* Element, const AnsiString& Name) {
  if (!Element || Element->type != XML_ELEMENT_NODE) return nullptr;
  const std::string name = AnsiToUtf8(Name);
  for (xmlAttrPtr a = Element->properties; a; a = a->next)
    if (a->name && name == reinterpret_cast<const char*>(a->name))
      return reinterpret_cast<TLangNode*>(a);
  return nullptr;
}
