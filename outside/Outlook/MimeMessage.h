#pragma once
// The Internet message the mail client sends: recipients checked and
// encoded, the subject encoded per RFC 2047 in UTF-8, attachments in base64.
//
// Texts come in the caller's code page (GB2312 or Big5). Nothing the caller
// gives reaches a header raw: an address must be a plain address
// (local@domain, ASCII, no quotes or blanks), a display name or subject with
// anything beyond plain letters goes out as encoded words, and a recipient
// text with a line break or another control character is refused, as is a
// text whose bytes are not characters of the code page.

#include <string>
#include <vector>

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exceptions.h"

// What the mail client refuses or cannot do, with the reason.
KW_DECLARE_EXCEPTION(EMailError, Exception)

namespace mailclient {

struct TRecipient {
  std::string Address;  // local@domain, ASCII
  std::string Name;     // display name in UTF-8, may be empty
};

struct TAttachment {
  std::string FileName;  // the name without folder, UTF-8
  std::string Bytes;
};

struct TMessage {
  std::string From;
  std::vector<TRecipient> To;
  std::string Subject;  // UTF-8, one line
  std::vector<TAttachment> Attachments;
};

// local@domain with a dot-atom local part and a host name of letters,
// digits and hyphens: nothing that could end a header or an SMTP command.
bool IsPlainAddress(const std::string& Address);

// The recipients of a "To" text: addresses or "Name <address>" separated
// by ";" or ",". Raises EMailError naming what is wrong.
std::vector<TRecipient> ParseRecipients(const AnsiString& Text, unsigned CodePage);

// The subject in UTF-8 on one line (line breaks and other control
// characters become blanks). Raises EMailError for bytes that are not
// characters of the code page.
std::string SubjectText(const AnsiString& Text, unsigned CodePage);

// A file name in UTF-8 with undecodable bytes (U+FFFD) and control
// characters made "_" (a file name is not worth refusing a mail for).
std::string FileNameText(const std::string& Utf8Name);

// RFC 2047 encoded words ("=?UTF-8?B?...?=") for a UTF-8 text, each at most
// 75 characters, joined by a folding line break.
std::string EncodedWords(const std::string& Utf8);

// Base64 in lines of 76 characters, each ended by CR LF.
std::string Base64Lines(const std::string& Bytes);

// The whole message with CR LF line ends. Date, message id and boundary are
// made here unless given.
std::string ComposeMessage(const TMessage& Message, const std::string& Date = {}, const std::string& MessageId = {},
                           const std::string& Boundary = {});

}  // namespace mailclient
