/*
 * Builds an outgoing multipart MIME message from texts in the caller's code page. ParseRecipients
 * and SubjectText decode to UTF-8, refusing or blanking control characters, and FileNameText
 * tidies attachment names. ComposeMessage then writes the headers and parts with CR LF line ends.
 * Names and subjects that are not plain ASCII go through EncodedWords, which base64-encodes with
 * Base64Lines and strips its line breaks; attachment bodies use Base64Lines as it is. The only
 * state kept between calls is RandomHex's per-thread engine, which supplies the boundary and
 * message id when none is given.
 */
#include "outside/Outlook/MimeMessage.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <random>

#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"

namespace mailclient {

namespace {

// The atext set of RFC 5322: letters and digits plus the listed marks, one byte at a time.
bool IsAtext(unsigned char C) {
  return std::isalnum(C) || std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(C)) != std::string_view::npos;
}

// The text decoded from the code page, or false when a byte sequence is not
// a character of it.
bool Decode(const AnsiString& Text, unsigned CodePage, std::string& Utf8) {
  // AnsiToWide counts undecodable sequences in bad; any count above zero refuses the whole text,
  // and Utf8 is then left as it was.
  int bad = 0;
  const WideString wide = AnsiToWide(Text, CodePage, bad);
  if (bad != 0) return false;
  Utf8 = WideToUtf8(wide);
  return true;
}

bool HasControl(const std::string& S) {
  // Compared as unsigned, so the high bytes of multibyte code page characters pass and only bytes
  // below 0x20 and DEL count.
  return std::any_of(S.begin(), S.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// A phrase that may stand in a header as it is: letters, digits, blanks
// and a few marks that mean nothing in an address.
bool IsPlainPhrase(const std::string& S) {
  return !S.empty() && std::all_of(S.begin(), S.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_';
         });
}

std::string Mailbox(const TRecipient& R) {
  if (R.Name.empty()) return R.Address;
  return (IsPlainPhrase(R.Name) ? R.Name : EncodedWords(R.Name)) + " <" + R.Address + ">";
}

const char* ContentTypeOf(const std::string& FileName) {
  // The extension is what follows the last dot, lowercased: "Report.PDF" gives "pdf" and
  // application/pdf, "a.tar.gz" gives "gz", and a name with no dot gives "" and so
  // application/octet-stream.
  const size_t dot = FileName.rfind('.');
  std::string ext = dot == std::string::npos ? "" : FileName.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "bmp") return "image/bmp";
  if (ext == "png") return "image/png";
  if (ext == "tif" || ext == "tiff") return "image/tiff";
  if (ext == "pdf") return "application/pdf";
  if (ext == "txt") return "text/plain";
  return "application/octet-stream";
}

// The file name parameters: a quoted ASCII name as it is, any other name
// per RFC 2231 (percent-encoded UTF-8), which no quote can break.
std::string FileNameParameter(const char* Parameter, const std::string& Name) {
  // An empty name is not plain, so it takes the extended form with nothing after the two quotes.
  const bool plain = !Name.empty() && std::all_of(Name.begin(), Name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == ' ';
  });
  if (plain) return std::string(Parameter) + "=\"" + Name + "\"";
  std::string out = std::string(Parameter) + "*=UTF-8''";
  static const char hex[] = "0123456789ABCDEF";
  // Each byte outside the safe set becomes %XX in upper-case hex, so one multibyte UTF-8 character
  // gives several triplets and a blank gives %20: "a b#.txt" is not plain because of '#' and
  // becomes filename*=UTF-8''a%20b%23.txt.
  for (unsigned char c : Name) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-')
      out += static_cast<char>(c);
    else
      out += '%', out += hex[c >> 4], out += hex[c & 15];
  }
  return out;
}

std::string RandomHex(int Bytes) {
  // One engine per thread, seeded once on first use, so no locking is needed.
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < Bytes; ++i) {
    // Each random byte gives two lowercase hex digits, so the result is 2 * Bytes characters long:
    // 12 bytes give 24.
    const unsigned v = static_cast<unsigned>(engine() & 255);
    out += hex[v >> 4], out += hex[v & 15];
  }
  return out;
}

// RFC 5322 date in local time, with English names whatever the locale.
std::string DateHeader() {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC; in minutes 28800 s becomes 480, printed as "+0800", and
  // -330 becomes "-0530".
  const long offset = local.tm_gmtoff / 60;
  char text[64];
  // For example "Tue, 05 Mar 2024 14:07:09 +0800"; the 64-byte buffer is far larger than this
  // fixed layout needs.
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[local.tm_wday], local.tm_mday,
                months[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
  return text;
}

}  // namespace

bool IsPlainAddress(const std::string& Address) {
  const size_t at = Address.find('@');
  // find takes the first '@', so a second one lands in the domain and fails the label check; the
  // '@' may be neither first nor last, and the whole address stays within 254 bytes.
  if (at == std::string::npos || at == 0 || at + 1 >= Address.size() || Address.size() > 254) return false;
  const std::string local = Address.substr(0, at);
  const std::string domain = Address.substr(at + 1);
  // The local part is a dot-atom of at most 64 bytes: no leading, trailing or doubled dot.
  if (local.size() > 64 || local.front() == '.' || local.back() == '.' || local.find("..") != std::string::npos)
    return false;
  if (!std::all_of(local.begin(), local.end(), [](char c) { return c == '.' || IsAtext(static_cast<unsigned char>(c)); }))
    return false;
  // Host name labels: letters, digits and inner hyphens.
  size_t start = 0;
  // Splits the domain at each dot: "mail.example.cn" gives three labels. An empty label catches a
  // leading, trailing or doubled dot, so "a@x." fails.
  while (true) {
    const size_t dot = domain.find('.', start);
    const std::string label = domain.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    if (!std::all_of(label.begin(), label.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }))
      return false;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return true;
}

std::vector<TRecipient> ParseRecipients(const AnsiString& Text, unsigned CodePage) {
  // The whole text is checked before splitting, so one CR LF anywhere refuses every recipient in
  // it.
  if (HasControl(Text)) throw EMailError("The recipient \"" + Text + "\" holds a line break or a control character");
  std::vector<TRecipient> out;
  size_t start = 0;
  // With <= a text ending in a separator still yields its final empty piece, which is skipped;
  // start then passes the end. An empty text gives an empty list.
  while (start <= Text.size()) {
    size_t end = Text.find_first_of(";,", start);
    if (end == std::string::npos) end = Text.size();
    const AnsiString piece = Trim(Text.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;

    TRecipient r;
    AnsiString name;
    const size_t open = piece.find('<');
    if (open == std::string::npos) {
      r.Address = piece;
    } else {
      if (piece.back() != '>' || piece.find('<', open + 1) != std::string::npos ||
          piece.find('>') != piece.size() - 1)
        throw EMailError("The recipient \"" + piece + "\" is not of the form Name <address>");
      r.Address = Trim(piece.substr(open + 1, piece.size() - open - 2));
      name = Trim(piece.substr(0, open));
      // A name written in quotes loses them; quotes inside it stay part of
      // the name and are encoded with it.
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = Trim(name.substr(1, name.size() - 2));
    }
    // The address is checked whether or not it was bracketed, and before the name is decoded, so
    // the name's error can quote a valid address.
    if (!IsPlainAddress(r.Address)) throw EMailError("\"" + r.Address + "\" is not a mail address");
    if (!name.empty() && !Decode(name, CodePage, r.Name))
      throw EMailError("The name of " + r.Address + " holds characters outside code page " + std::to_string(CodePage));
    out.push_back(std::move(r));
  }
  return out;
}

// Works on UTF-8 bytes after decoding; multibyte sequences are all at 0x80 or above and pass
// untouched.
std::string SubjectText(const AnsiString& Text, unsigned CodePage) {
  std::string utf8;
  if (!Decode(Text, CodePage, utf8)) throw EMailError("The subject holds characters outside code page " + std::to_string(CodePage));
  std::string line;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) {
      // A CR LF pair becomes one blank: "A\r\nB" gives "A B", while "A\n\nB" gives "A  B" and a
      // tab gives a blank.
      if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      line += ' ';
    } else {
      line += static_cast<char>(c);
    }
  }
  return line;
}

std::string FileNameText(const std::string& Utf8Name) {
  // Works on UTF-16 units, so each U+FFFD or control unit becomes one '_' while surrogate pairs
  // pass as they are.
  WideString wide = Utf8ToWide(Utf8Name);
  for (char16_t& c : wide)
    if (c == u'\uFFFD' || c < 0x20 || c == 0x7F) c = u'_';
  return WideToUtf8(wide);
}

std::string EncodedWords(const std::string& Utf8) {
  // 45 bytes make 60 base64 characters: with "=?UTF-8?B?" and "?=" a word
  // stays within 75. Words end at character boundaries.
  constexpr size_t kChunk = 45;
  std::string out;
  size_t i = 0;
  // Steps back over continuation bytes (10xxxxxx) so a chunk ends before a character's lead byte.
  // With 'A' followed by three-byte characters, byte 45 is a third byte, so end moves back to 43
  // and the chunk holds 43 bytes.
  while (i < Utf8.size()) {
    size_t end = std::min(Utf8.size(), i + kChunk);
    while (end < Utf8.size() && (static_cast<unsigned char>(Utf8[end]) & 0xC0) == 0x80) --end;
    // A chunk of at most 45 bytes gives at most 60 characters, below Base64Lines' 76, so only its
    // final CR LF needs removing.
    std::string b64 = Base64Lines(Utf8.substr(i, end - i));
    b64.erase(std::remove(b64.begin(), b64.end(), '\r'), b64.end());
    b64.erase(std::remove(b64.begin(), b64.end(), '\n'), b64.end());
    // Words after the first start a folded line, CR LF plus a blank; an empty text gives an empty
    // string.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + b64 + "?=";
    i = end;
  }
  return out;
}

std::string Base64Lines(const std::string& Bytes) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(Bytes.size() * 4 / 3 + Bytes.size() / 38 + 8);
  size_t column = 0;
  for (size_t i = 0; i < Bytes.size(); i += 3) {
    const unsigned a = static_cast<unsigned char>(Bytes[i]);
    // Three bytes make four characters; a short last group reads its missing bytes as 0 and pads
    // with '=': the single byte "M" (0x4D) gives "TQ==".
    const unsigned b = i + 1 < Bytes.size() ? static_cast<unsigned char>(Bytes[i + 1]) : 0;
    const unsigned c = i + 2 < Bytes.size() ? static_cast<unsigned char>(Bytes[i + 2]) : 0;
    out += table[a >> 2];
    out += table[((a & 3) << 4) | (b >> 4)];
    out += i + 1 < Bytes.size() ? table[((b & 15) << 2) | (c >> 6)] : '=';
    out += i + 2 < Bytes.size() ? table[c & 63] : '=';
    column += 4;
    // Column grows only in steps of 4, so it reaches 76 (19 groups) exactly, never passing it.
    if (column == 76) {
      out += "\r\n";
      column = 0;
    }
  }
  // A partial last line also gets its CR LF; empty input gives an empty string.
  if (column != 0) out += "\r\n";
  return out;
}

std::string ComposeMessage(const TMessage& M, const std::string& Date, const std::string& MessageId,
                           const std::string& Boundary) {
  // Base64 output never holds '-' or '_', so a delimiter line with this boundary cannot occur
  // inside an attachment body.
  const std::string boundary = Boundary.empty() ? "=_kw_" + RandomHex(12) : Boundary;
  // Without an '@' in From, find gives npos, npos + 1 wraps to 0, and the whole of From becomes
  // the id's domain.
  const std::string domain = M.From.substr(M.From.find('@') + 1);
  std::string out;
  out += "Date: " + (Date.empty() ? DateHeader() : Date) + "\r\n";
  out += "From: " + M.From + "\r\n";
  out += "To: ";
  // Each recipient after the first goes on a folded continuation line.
  for (size_t i = 0; i < M.To.size(); ++i) out += (i ? ",\r\n " : "") + Mailbox(M.To[i]);
  out += "\r\n";
  // A subject stays raw only if it is printable ASCII, holds no "=?" that a reader would take for
  // an encoded word, and keeps the header line short; otherwise it is encoded.
  const bool plainSubject = M.Subject.size() <= 900 && M.Subject.find("=?") == std::string::npos &&
                            std::all_of(M.Subject.begin(), M.Subject.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  out += "Subject: " + (plainSubject ? M.Subject : EncodedWords(M.Subject)) + "\r\n";
  // Without a given id, 16 random bytes give 32 hex digits before the sender's domain.
  out += "Message-ID: <" + (MessageId.empty() ? RandomHex(16) : MessageId) + "@" + domain + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
  out += "\r\n";
  out += "This is a message in MIME format.\r\n";
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\n";
  out += "Content-Transfer-Encoding: 7bit\r\n";
  out += "\r\n";
  for (const TAttachment& a : M.Attachments) {
    out += "--" + boundary + "\r\n";
    // The type comes from the extension; the name appears both here and in Content-Disposition,
    // each through FileNameParameter.
    out += std::string("Content-Type: ") + ContentTypeOf(a.FileName) + "; " + FileNameParameter("name", a.FileName) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; " + FileNameParameter("filename", a.FileName) + "\r\n";
    out += "\r\n";
    // Base64Lines ends every line with CR LF, so the next delimiter starts on its own line; an
    // empty attachment adds nothing after the blank line.
    out += Base64Lines(a.Bytes);
  }
  // The closing delimiter, with its trailing "--", ends the multipart body.
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace mailclient
