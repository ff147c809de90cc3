// The mail client "Outlook.Application", created by name through the
// registry as the plug-in creates it, sending to a real SMTP server on
// 127.0.0.1 (or filing into its outbox); every delivered message is read
// back with Python's e-mail parser.

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "outside_fixture.h"
#include "platform/com/ComObj.h"
#include "platform/rtl/CodePages.h"
#include "smtp_server.h"

namespace fs = std::filesystem;

namespace {

struct TDelivered {
  std::string Subject;
  std::vector<std::pair<std::string, std::string>> To;  // name, address
  std::vector<std::string> Headers;
  std::vector<std::pair<std::string, std::string>> Attachments;  // file name, bytes
};

std::string GBText(const std::string& Utf8) { return Utf8ToAnsi(Utf8, 936); }

class MailClientTest : public kwtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    kwtest::WriteAll(Root + "registry.ini", "[HKEY_CLASSES_ROOT\\Outlook.Application\\InprocServer32]\nLibrary=" +
                                                kwtest::OutsideBuildDir("Outlook") + "libOutlook.so\n");
    Registry.emplace("KWE_REGISTRY", Root + "registry.ini");
    MailIni.emplace("KWE_MAIL_INI", Root + "mail.ini");
  }
  void TearDown() override {
    Registry.reset();
    MailIni.reset();
    TempFolderTest::TearDown();
  }

  void WriteSettings(const std::string& Lines) { kwtest::WriteAll(Root + "mail.ini", "[Mail]\n" + Lines); }

  // A new mail item, reached as the plug-in reaches it.
  Variant NewItem() {
    Variant app = CreateOleObject("Outlook.Application");
    Variant ns = OleCall(app, "GetNamespace", {"MAPI"});
    Variant folder = OleCall(ns, "GetDefaultFolder", {6});
    return OleCall(OleGet(folder, "Items"), "Add");
  }

  // A file named in UTF-8, as the caller names it: in the code page.
  std::string Attachment(const std::string& Name, const std::string& Bytes) {
    kwtest::WriteAll(Root + "files/" + Name, Bytes);
    return GBText(Root + "files/" + Name);
  }

  TDelivered Read(const std::string& File) {
    const std::string out = Root + "read" + std::to_string(++FReads) + "/";
    fs::create_directories(out);
    std::istringstream lines(kwtest::RunOutput(std::string(kwtest::kPython) + " " + std::string(KW_TEST_SOURCE_DIR_PATH) +
                                       "/tests/outside/read_mail.py '" + File + "' '" + out + "'"));
    TDelivered d;
    std::string line;
    while (std::getline(lines, line)) {
      std::vector<std::string> f;
      std::stringstream fields(line);
      for (std::string part; std::getline(fields, part, '\t');) f.push_back(part);
      if (f.empty()) continue;
      if (f[0] == "subject") d.Subject = f.size() > 1 ? f[1] : "";
      if (f[0] == "to" && f.size() == 3) d.To.emplace_back(f[1], f[2]);
      if (f[0] == "header" && f.size() == 2) d.Headers.push_back(f[1]);
      if (f[0] == "attachment" && f.size() == 3) d.Attachments.emplace_back(f[1], kwtest::ReadAll(f[2]));
    }
    return d;
  }

  // The files of a folder (a mailbox's "new" folder or the outbox).
  static std::vector<std::string> Files(const std::string& Folder) {
    std::vector<std::string> names;
    if (fs::is_directory(Folder))
      for (const auto& e : fs::directory_iterator(Folder)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::optional<kwtest::ScopedEnv> Registry, MailIni;
  int FReads = 0;
};

std::string AllBytes(int Repeat) {
  std::string bytes;
  for (int r = 0; r < Repeat; ++r)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST_F(MailClientTest, SendsSubjectAndAttachmentsThroughSmtp) {
  kwtest::SmtpServer server("aiosmtpd.handlers.Mailbox", {Root + "mailbox"});
  ASSERT_TRUE(server.Ready);
  WriteSettings("Server=127.0.0.1:" + std::to_string(server.Port) + "\nFrom=report@velmo.example\n");

  // Long enough for three encoded words.
  const std::string subjectUtf8 = "Velmo-ERP 固定资产交易凭证 (2026年12月) 第一批共三张附件，请查收并核对金额";
  const std::string page1 = AllBytes(40), page2 = AllBytes(1) + "tail";
  Variant item = NewItem();
  OleSet(item, "To", GBText("王小明 <wang@example.com>; li.si@example.org"));
  OleSet(item, "Subject", GBText(subjectUtf8));
  Variant attachments = OleGet(item, "Attachments");
  OleCall(attachments, "Add", {Attachment("ZKPW31_20261213101500_1.jpg", page1)});
  OleCall(attachments, "Add", {Attachment("凭证 2.jpg", page2)});
  EXPECT_EQ(OleGet(attachments, "Count").AsInteger(), 2);
  OleCall(item, "Send");

  const auto delivered = Files(Root + "mailbox/new");
  ASSERT_EQ(delivered.size(), 1u);
  const std::string raw = kwtest::ReadAll(delivered[0]);
  // The envelope named both recipients; no header line carries raw GB bytes.
  EXPECT_NE(raw.find("X-RcptTo: wang@example.com, li.si@example.org"), std::string::npos) << raw.substr(0, 600);
  EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));

  const TDelivered d = Read(delivered[0]);
  EXPECT_EQ(d.Subject, subjectUtf8);
  ASSERT_EQ(d.To.size(), 2u);
  EXPECT_EQ(d.To[0], std::make_pair(std::string("王小明"), std::string("wang@example.com")));
  EXPECT_EQ(d.To[1], std::make_pair(std::string(""), std::string("li.si@example.org")));
  ASSERT_EQ(d.Attachments.size(), 2u);
  EXPECT_EQ(d.Attachments[0].first, "ZKPW31_20261213101500_1.jpg");
  EXPECT_TRUE(d.Attachments[0].second == page1);
  EXPECT_EQ(d.Attachments[1].first, "凭证 2.jpg");
  EXPECT_TRUE(d.Attachments[1].second == page2);

  // A sent item is done with.
  EXPECT_THROW(OleCall(item, "Send"), EOleException);
}

// Names are encoded, never written raw; a line break in a subject cannot
// start a header of its own.
TEST_F(MailClientTest, QuotesAndLineBreaksStayInsideTheirHeader) {
  kwtest::SmtpServer server("aiosmtpd.handlers.Mailbox", {Root + "mailbox"});
  ASSERT_TRUE(server.Ready);
  WriteSettings("Server=smtp://127.0.0.1:" + std::to_string(server.Port) + "\n");

  Variant item = NewItem();
  OleSet(item, "To", "Bob \"The Boss\" <bob@example.com>");
  OleSet(item, "Subject", "Report\r\nBcc: evil@example.com");
  OleCall(item, "Send");

  const auto delivered = Files(Root + "mailbox/new");
  ASSERT_EQ(delivered.size(), 1u);
  const TDelivered d = Read(delivered[0]);
  ASSERT_EQ(d.To.size(), 1u);
  EXPECT_EQ(d.To[0], std::make_pair(std::string("Bob \"The Boss\""), std::string("bob@example.com")));
  EXPECT_EQ(d.Subject, "Report Bcc: evil@example.com");
  EXPECT_EQ(std::count(d.Headers.begin(), d.Headers.end(), "Bcc"), 0);
  EXPECT_NE(kwtest::ReadAll(delivered[0]).find("X-RcptTo: bob@example.com\n"), std::string::npos);
}

TEST_F(MailClientTest, UnsafeRecipientsAreRefused) {
  WriteSettings("Outbox=" + Root + "outbox\n");
  const std::string refused[] = {
      "a@b.c\r\nBcc: evil@example.com",  // header injection
      "a@b.c\nX: y",
      "\"a\"@example.com",               // quoted local part
      "a b@example.com",
      "Name <a@example.com",
      "Name a@example.com>",
      "<a@example.com> tail",
      "a@example.com\r",
      "bad@exa_mple.com",
      "\xFF\xFE <a@example.com>",        // not GB text
      GBText("王 <wang@例子.中国>"),      // only plain ASCII addresses
      "a@-example.com",
      "Eve\" <evil@example.com> <bob@example.com>",  // a name closing its quote early
  };
  for (const std::string& to : refused) {
    SCOPED_TRACE(to);
    Variant item = NewItem();
    EXPECT_THROW(OleSet(item, "To", to), EOleException);
    EXPECT_EQ(OleGet(item, "To").AsString(), "");
  }
  // A subject must be text of the code page.
  Variant item = NewItem();
  EXPECT_THROW(OleSet(item, "Subject", "\x81\x20"), EOleException);
  // No recipient at all: nothing to send.
  OleSet(item, "To", " ; ");
  try {
    OleCall(item, "Send");
    ADD_FAILURE() << "sent without a recipient";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message, "The item has no recipient");
  }
  EXPECT_TRUE(Files(Root + "outbox").empty());
}

TEST_F(MailClientTest, WithoutAServerMessagesGoToTheOutbox) {
  WriteSettings("Outbox=" + Root + "outbox\nCodePage=950\nFrom=desk@velmo.example\n");
  const std::string big5Subject = Utf8ToAnsi("固定資產憑證", 950);
  for (int i = 0; i < 2; ++i) {
    Variant item = NewItem();
    OleSet(item, "To", "desk" + std::to_string(i) + "@example.com");
    OleSet(item, "Subject", big5Subject);
    OleCall(OleGet(item, "Attachments"), "Add", {Attachment("page.gif", AllBytes(3))});
    OleCall(item, "Send");
  }
  const auto files = Files(Root + "outbox");
  ASSERT_EQ(files.size(), 2u);
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(fs::path(files[i]).extension(), ".eml");
    const TDelivered d = Read(files[i]);
    EXPECT_EQ(d.Subject, "固定資產憑證");
    ASSERT_EQ(d.To.size(), 1u);
    ASSERT_EQ(d.Attachments.size(), 1u);
    EXPECT_TRUE(d.Attachments[0].second == AllBytes(3));
  }

  // An outbox that cannot be made, and no place to send to at all.
  kwtest::WriteAll(Root + "blocked", "a file, not a folder");
  const std::pair<std::string, std::string> failing[] = {
      {"Outbox=" + Root + "blocked/outbox\n", "The outbox folder " + Root + "blocked/outbox cannot be created"},
      {"From=desk@velmo.example\n", "Neither a mail server nor an outbox folder is set in " + Root + "mail.ini"},
  };
  for (const auto& [settings, message] : failing) {
    SCOPED_TRACE(settings);
    WriteSettings(settings);
    Variant item = NewItem();
    OleSet(item, "To", "desk@example.com");
    try {
      OleCall(item, "Send");
      ADD_FAILURE() << "sent";
    } catch (const EOleException& e) {
      EXPECT_EQ(e.Message.substr(0, message.size()), message) << e.Message;
    }
  }
  // Settings it cannot use are reported on first use.
  WriteSettings("Server=127.0.0.1:1\nFrom=not an address\n");
  Variant app = CreateOleObject("Outlook.Application");
  EXPECT_THROW(OleCall(app, "GetNamespace", {"MAPI"}), EOleException);
}

// A server that refuses the recipient, one that drops the connection, and
// none at all: the send fails with the server and the reason.
TEST_F(MailClientTest, ServerFailuresAreReported) {
  kwtest::WriteAll(Root + "handlers/refusing.py",
                   "class Refuse:\n"
                   "    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):\n"
                   "        return '550 5.1.1 mailbox unavailable'\n");
  kwtest::SmtpServer refusing("refusing.Refuse", {}, Root + "handlers");
  ASSERT_TRUE(refusing.Ready);

  // Two bare listeners: one closes each connection at once, the other
  // holds it without a word until the client gives up.
  int dropPort = 0, silentPort = 0;
  const int dropping = kwtest::ListenOnFreePort(dropPort), silent = kwtest::ListenOnFreePort(silentPort);
  std::thread dropper([dropping] {
    const int c = ::accept(dropping, nullptr, nullptr);
    if (c >= 0) ::close(c);
  });
  std::thread holder([silent] {
    const int c = ::accept(silent, nullptr, nullptr);
    char byte;
    while (c >= 0 && ::recv(c, &byte, 1, 0) > 0) {
    }
    if (c >= 0) ::close(c);
  });

  const struct {
    int Port;
    std::string Reason;
  } cases[] = {
      {refusing.Port, "550"},
      {dropPort, "the server closed the connection"},
      {kwtest::FreePort(), "Couldn't connect"},
      {silentPort, "timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Port);
    WriteSettings("Server=127.0.0.1:" + std::to_string(c.Port) + "\nTimeout=1\n");
    Variant item = NewItem();
    OleSet(item, "To", "someone@example.com");
    try {
      OleCall(item, "Send");
      ADD_FAILURE() << "sent";
    } catch (const EOleException& e) {
      const std::string start = "Sending mail through smtp://127.0.0.1:" + std::to_string(c.Port) + " failed: ";
      EXPECT_EQ(e.Message.substr(0, start.size()), start) << e.Message;
      EXPECT_NE(e.Message.find(c.Reason), std::string::npos) << e.Message;
    }
  }
  dropper.join();
  holder.join();
  ::close(dropping);
  ::close(silent);
}

}  // namespace

namespace {

// Classes reach a program through the registry: a missing library or one
// that serves no classes is reported with its name, an unlisted class as an
// unregistered one.
TEST_F(MailClientTest, ClassLibrariesNamedByTheRegistry) {
  kwtest::WriteAll(Root + "registry.ini",
                   "[HKEY_CLASSES_ROOT\\Missing.Application\\InprocServer32]\nLibrary=" + Root + "libMissing.so\n"
                   "[HKEY_CLASSES_ROOT\\Pictures.Application\\InprocServer32]\nLibrary=" +
                       kwtest::OutsideBuildDir("Pictavo") + "libPictavo.so\n");
  const struct {
    const char* Class;
    std::string Message;
  } cases[] = {
      {"Missing.Application", "Cannot load " + Root + "libMissing.so for class Missing.Application: "},
      {"Pictures.Application", kwtest::OutsideBuildDir("Pictavo") + "libPictavo.so serves no automation classes"},
      {"Outlook.Application", "Invalid class string"},  // no longer listed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Class);
    try {
      CreateOleObject(c.Class);
      ADD_FAILURE() << "created";
    } catch (const EOleSysError& e) {
      EXPECT_EQ(e.Message.substr(0, c.Message.size()), c.Message) << e.Message;
    }
  }
}

}  // namespace
