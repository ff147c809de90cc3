// Output and delivery over real report runs: the test layout registers its
// voucher pages for sending while the pages are generated; the pages go out
// as pictures through the picture library, by e-mail through the mail client
// to a real SMTP server on 127.0.0.1 (read back with Python's e-mail parser)
// and by fax through the fax program (TIFF files checked with tiffinfo and
// libtiff). The server's send counts and send log are read back.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <tiffio.h>
#include <unistd.h>

#include <atomic>
#include <list>
#include <set>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/qr/PageOutput.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/DateTime.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "src/format/VRConvPicF.h"
#include "src/format/VRPreviewF.h"
#include "src/format/VREmailSubjectF.h"
#include "src/format/VRSendOutF.h"
#include "tests/format/layout_window_fixture.h"
#include "tests/outside/outside_fixture.h"
#include "tests/outside/smtp_server.h"

namespace fs = std::filesystem;

namespace {

struct TLogRow {
  AnsiString Recipient, Flag, Text;
  auto operator<=>(const TLogRow&) const = default;
};
// Records written within one second have no order of their own.
std::vector<TLogRow> Sorted(std::vector<TLogRow> Rows) {
  std::sort(Rows.begin(), Rows.end());
  return Rows;
}
std::ostream& operator<<(std::ostream& Out, const TLogRow& R) {
  return Out << R.Recipient << "|" << R.Flag << "|" << R.Text;
}

// A delivered message as read_mail.py reads it.
struct TMail {
  std::string Subject;
  std::vector<std::string> To;
  std::vector<std::pair<std::string, std::string>> Attachments;  // file name, saved copy
};

// The red, green and blue of a picture, reduced to the 5-6-5 bits pages are
// rendered with.
using TPixels565 = std::vector<uint16_t>;

bool ReadGif(const std::string& Path, int& Width, int& Height, TPixels565& Pixels) {
  int status = 0;
  GifFileType* gif = DGifOpenFileName(Path.c_str(), &status);
  if (!gif) return false;
  const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap;
  if (ok) {
    Width = gif->SWidth;
    Height = gif->SHeight;
    const SavedImage& image = gif->SavedImages[0];
    Pixels.clear();
    for (int i = 0; i < Width * Height; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[image.RasterBits[i]];
      Pixels.push_back(static_cast<uint16_t>(((c.Red >> 3) << 11) | ((c.Green >> 2) << 5) | (c.Blue >> 3)));
    }
  }
  DGifCloseFile(gif, &status);
  return ok;
}

TPixels565 BitmapPixels(const TBitmap& B) {
  TPixels565 Pixels;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) {
      const TColor c = B.Pixel(x, y);
      Pixels.push_back(static_cast<uint16_t>((((c & 255) >> 3) << 11) | ((((c >> 8) & 255) >> 2) << 5) |
                                             (((c >> 16) & 255) >> 3)));
    }
  return Pixels;
}

// Pages of a TIFF file (every directory).
int TiffPages(const std::string& Path) {
  TIFF* tif = TIFFOpen(Path.c_str(), "r");
  if (!tif) return 0;
  int pages = 0;
  do ++pages;
  while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return pages;
}

size_t Occurrences(const std::string& Text, const std::string& Part) {
  size_t n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

class DeliveryTest : public LayoutWindowTest {
 protected:
  void SetUp() override {
    LayoutWindowTest::SetUp();
    Root = Folder.Path() + "/";
    Client = Root + "client/";
    fs::create_directories(Client + "C_KWBIN");
    fs::create_symlink(kwtest::OutsideBuildDir("Pictavo") + "libPictavo.so", Client + "C_KWBIN/libPictavo.so");
    kwtest::WriteAll(Root + "registry.ini",
                     "[HKEY_CLASSES_ROOT\\Outlook.Application\\InprocServer32]\nLibrary=" +
                         kwtest::OutsideBuildDir("Outlook") + "libOutlook.so\n" +
                         "[HKEY_CLASSES_ROOT\\TELRIX.APP\\InprocServer32]\nLibrary=" +
                         kwtest::OutsideBuildDir("Telrix") + "libTelrix.so\n");
    fs::create_directories(Root + "tmp");
    Env.emplace_back("KWE_REGISTRY", Root + "registry.ini");
    Env.emplace_back("KWE_MAIL_INI", Root + "mail.ini");
    Env.emplace_back("KWE_FAX_INI", Root + "fax.ini");
    Env.emplace_back("TMPDIR", Root + "tmp");
    WriteFaxSettings("Spool=" + Root + "spool\n");

    const std::map<AnsiString, int> Vouchers = Counts("TC033", "WHERE TC001 = 'A1'");
    ASSERT_GE(Vouchers.size(), 2u);
    First = Vouchers.begin()->first;
    Second = std::next(Vouchers.begin())->first;
    Options->CaptionName = GB("资产交易凭证");
    Options->Group = "ACCT";
  }
  void TearDown() override {
    Format.reset();
    Env.clear();
    LayoutWindowTest::TearDown();
  }

  void WriteFaxSettings(const std::string& FaxLines) {
    kwtest::WriteAll(Root + "fax.ini",
                     "[Fax Servers]\n" + GB("本地传真") + "=127.0.0.1\nOffice=fax.example.com\n[Fax]\n" + FaxLines);
  }

  // Two vouchers of type A1 for two recipients: the first "O'Neil" with the
  // address (or number) FirstAddress, the second "Wang" with SecondAddress.
  static AnsiString TwoRecipients(const AnsiString& First, const AnsiString& FirstAddress, const AnsiString& Second,
                                  const AnsiString& SecondAddress) {
    const AnsiString Number1 = First.substr(3), Number2 = Second.substr(3);
    const AnsiString Select = AnsiString(kwtest::kReportSelect) + ",CASE WHEN TC002='" + Number1 +
                              "' THEN 'O''Neil' ELSE 'Wang' END AS SENDNAME,CASE WHEN TC002='" + Number1 +
                              "' THEN '" + FirstAddress + "' ELSE '" + SecondAddress + "' END AS SENDTO ";
    return Select + kwtest::kReportFrom + kwtest::kReportJoin + "WHERE (1=1  and (TC001='A1') and (TC002 IN ('" +
           Number1 + "','" + Number2 + "'))) " + kwtest::kReportOrder;
  }

  // A layout window with its pages generated (as a preview made them, so
  // nothing is counted yet) and its vouchers registered for sending. Every
  // voucher starts a page, and its header is printed again on each of its
  // pages, which registers the page.
  void Generate(const AnsiString& Sql, int SendModes, TVRSendWay Way) {
    Options->Way = std::move(Way);
    Format.reset(Options->NewFormatWindow());
    Format->ClientPath = Client;
    Format->SendModes = SendModes;
    Format->QRGroup->SetForceNewPage(true);
    Format->QRGroup->SetReprintOnNewPage(true);
    Format->BindData();
    ASSERT_EQ(Format->OpenData(Sql), 1) << Format->OpenError;
    Format->PrintCountMode = pcmPreview;
    ASSERT_TRUE(Format->Generate());
  }
  void GenerateForTwo(int SendModes, const AnsiString& FirstAddress, const AnsiString& SecondAddress) {
    Generate(TwoRecipients(First, FirstAddress, Second, SecondAddress), SendModes,
             TVRSendWay{"SENDNAME", "SENDTO", "TC033", ""});
  }

  // The subject dialog answered with OK and Subject.
  void AnswerSubject(const AnsiString& Subject) {
    ui.ExpectModal("frmEmailSubject").Act([this, Subject](TCustomForm& Form) {
      auto& Dialog = dynamic_cast<TfrmEmailSubject&>(Form);
      EXPECT_EQ(Dialog.edtSubject->Text(), "Velmo-ERP " + Options->CaptionName);
      Dialog.edtSubject->SetText(Subject);
      Dialog.btnOk->Click();
    });
  }

  // Voucher "type/number" -> Column, as the server has them.
  std::map<AnsiString, int> Counts(const AnsiString& Column, const AnsiString& Where = "") {
    TClientDataSet Data(nullptr);
    Data.SetRemoteServer(Options->MainMidas);
    Data.SetProviderName("Provider2");
    Data.SetCommandText("SELECT TC001, TC002, " + Column + " FROM $$ASTTC " + Where);
    Data.Open();
    std::map<AnsiString, int> Result;
    for (Data.First(); !Data.Eof(); Data.Next())
      Result[Data.FieldByName("TC001")->AsString() + "/" + Data.FieldByName("TC002")->AsString()] =
          Data.FieldByName(Column)->AsInteger();
    return Result;
  }
  // The send counts expected after the given vouchers were sent once more.
  static std::map<AnsiString, int> PlusOne(std::map<AnsiString, int> Counts, std::vector<AnsiString> Sent) {
    for (const AnsiString& Voucher : Sent) ++Counts.at(Voucher);
    return Counts;
  }

  // The send log, sorted; the columns every record shares are
  // checked here.
  std::vector<TLogRow> SendLog() {
    TClientDataSet Data(nullptr);
    Data.SetRemoteServer(Options->MainMidas);
    Data.SetProviderName("Provider2");
    Data.SetCommandText(
        "SELECT COMPANY,CREATOR,USR_GROUP,CREATE_DATE,FLAG,TA001,TA002,TA003,TA004,TA005,TA006 FROM $$ADMTA");
    Data.Open();
    const AnsiString Today = FormatDateTime("yyyymmdd", Now());
    std::vector<TLogRow> Rows;
    for (Data.First(); !Data.Eof(); Data.Next()) {
      auto Field = [&](const char* Name) { return Trim(Data.FieldByName(Name)->AsString()); };
      EXPECT_EQ(Field("COMPANY"), "01");
      EXPECT_EQ(Field("CREATOR"), Options->UserCode);
      EXPECT_EQ(Field("USR_GROUP"), "ACCT");
      EXPECT_EQ(Field("CREATE_DATE"), Today);
      EXPECT_EQ(Field("FLAG"), "1");
      EXPECT_EQ(Field("TA001"), Options->ProgramCode);
      EXPECT_EQ(Field("TA005").size(), 8u);
      EXPECT_EQ(Field("TA006"), Today);
      Rows.push_back(TLogRow{Field("TA002"), Field("TA003"), Field("TA004")});
    }
    return Sorted(Rows);
  }

  // Files left in a folder (the temporary folder, the fax spool).
  static std::vector<std::string> FilesIn(const std::string& Folder) {
    std::vector<std::string> Names;
    if (fs::is_directory(Folder))
      for (const auto& Entry : fs::directory_iterator(Folder)) Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }

  // The pages registered for the recipient on SendList's line Line.
  std::vector<int> PagesOf(int Line) {
    std::vector<int> Pages;
    std::stringstream Groups(BarPart(Format->SendList.ValueFromIndex(Line), 2));
    for (std::string Group; std::getline(Groups, Group, ';');)
      if (Group.find(',') != std::string::npos) Pages.push_back(std::stoi(Group.substr(0, Group.find(','))));
    return Pages;
  }
  static std::string BarPart(const AnsiString& Value, int Skip) {
    size_t At = 0;
    for (int i = 0; i < Skip; ++i) At = Value.find('|', At) + 1;
    return Value.substr(At);
  }

  TMail ReadMail(const std::string& File) {
    const std::string Out = Root + "read/";
    fs::create_directories(Out);
    std::istringstream Lines(kwtest::RunOutput(std::string(kwtest::kPython) + " " + KW_TEST_SOURCE_DIR_PATH +
                                               "/tests/outside/read_mail.py '" + File + "' '" + Out + "'"));
    TMail Mail;
    for (std::string Line; std::getline(Lines, Line);) {
      std::vector<std::string> F;
      std::stringstream Fields(Line);
      for (std::string Part; std::getline(Fields, Part, '\t');) F.push_back(Part);
      if (F.size() >= 2 && F[0] == "subject") Mail.Subject = F[1];
      if (F.size() == 3 && F[0] == "to") Mail.To.push_back(F[2]);
      if (F.size() == 3 && F[0] == "attachment") Mail.Attachments.emplace_back(F[1], F[2]);
    }
    return Mail;
  }

  std::string Root, Client;
  std::list<kwtest::ScopedEnv> Env;
  AnsiString First, Second;  // "A1/number" of the two vouchers sent
  std::unique_ptr<TfrmTestFmt> Format;
};

TEST_P(DeliveryTest, SendListLinesAndAttachmentNames) {
  // The send list's line format, as generation adds to it.
  Generate(kwtest::ReportStatement(kWhere), 1, TVRSendWay{"", "", "TC033", "K"});
  Format->SendList.Clear();
  Format->AddSendEntry("K", "K", "", 3, "$$ASTTC", "TC033", "TC001='A1' and TC002='0001'");
  Format->AddSendEntry("K", "K", "", 4, "$$ASTTC", "TC033", "");
  EXPECT_EQ(Format->SendList.Text(), "K=K||3,$$ASTTC;TC033;TC001='A1' and TC002='0001';4,$$ASTTC;TC033;;\r\n");

  // A typed address (no key column) takes every page of every voucher: the
  // first page of each voucher with its condition, the others without.
  Generate(kwtest::ReportStatement(kWhere), 1, TVRSendWay{"", "", "TC033", "K"});
  ASSERT_EQ(Format->SendList.Count(), 1);
  const AnsiString Line = Format->SendList.Strings(0);
  EXPECT_EQ(Line.rfind("K=K||1,$$ASTTC;TC033;TC001='A1' and TC002='" + First.substr(3) + "';", 0), 0u) << Line;
  const std::map<AnsiString, int> Vouchers = Counts("TC033", "WHERE TC001 = 'A1'");
  EXPECT_EQ(Occurrences(Line, ",$$ASTTC;TC033;"), static_cast<size_t>(Format->PageCount));
  EXPECT_EQ(Occurrences(Line, ";TC001='A1' and TC002='"), Vouchers.size());
  EXPECT_GT(Format->PageCount, static_cast<int>(Vouchers.size())) << "no voucher took two pages";

  // By fax the number stands second; with both modes nothing registers and
  // there is nothing to send.
  Generate(kwtest::ReportStatement(kWhere), 2, TVRSendWay{"", "", "TC033", "0755-1234"});
  EXPECT_EQ(Format->SendList.Strings(0).rfind("0755-1234=|0755-1234|1,$$ASTTC;TC033;TC001='A1'", 0), 0u);
  Generate(kwtest::ReportStatement(kWhere), 3, TVRSendWay{"", "", "TC033", "K"});
  EXPECT_EQ(Format->SendList.Count(), 0);
  EXPECT_FALSE(Format->Send(1, pkGIF, ""));

  // Three registered pages make three attachments, base + page number with
  // the kind's extension, in the temporary folder; nothing is counted
  // before anything was sent.
  const std::map<AnsiString, int> Before = Counts("TC033");
  const AnsiString Base = Format->MakeTempBaseName();
  EXPECT_EQ(Base.rfind(Root + "tmp/" + Options->ProgramCode + "_", 0), 0u) << Base;
  EXPECT_EQ(Base.size(), (Root + "tmp/" + Options->ProgramCode + "_").size() + 15);
  EXPECT_EQ(Base.back(), '_');
  Format->SendList.Clear();
  for (int Page : {1, 2, 3})
    Format->AddSendEntry("K", "K", "", Page, "$$ASTTC", "TC033",
                         Page == 1 ? "TC001='A1' and TC002='" + First.substr(3) + "'" : AnsiString());
  for (int Kind : {pkBMP, pkGIF}) {
    TStringList Files;
    ASSERT_TRUE(Format->MakeAttachments(Format->SendList.ValueFromIndex(0), Base, Kind, Files));
    const AnsiString Extension = Kind == pkBMP ? ".bmp" : ".gif";
    EXPECT_EQ(Files.Text(),
              Base + "1" + Extension + "\r\n" + Base + "2" + Extension + "\r\n" + Base + "3" + Extension + "\r\n");
    for (int i = 0; i < Files.Count(); ++i) {
      EXPECT_TRUE(fs::exists(Files.Strings(i)));
      fs::remove(Files.Strings(i));
    }
  }
  EXPECT_EQ(Counts("TC033"), Before);
}

// Two recipients, one without an address: the first gets one message with
// its pages as GIF pictures, the second is logged as not sent; only the
// first voucher counts as sent, and no temporary file stays.
TEST_P(DeliveryTest, EmailToTwoRecipients) {
  kwtest::SmtpServer Server("aiosmtpd.handlers.Mailbox", {Root + "mailbox"});
  ASSERT_TRUE(Server.Ready);
  kwtest::WriteAll(Root + "mail.ini", "[Mail]\nServer=127.0.0.1:" + std::to_string(Server.Port) +
                                          "\nFrom=report@velmo.example\n");
  GenerateForTwo(1, "buyer@example.com", "");
  ASSERT_EQ(Format->SendList.Count(), 2);
  EXPECT_EQ(Format->SendList.Names(0), "O'Neil");
  const std::vector<int> Pages = PagesOf(0);
  ASSERT_FALSE(Pages.empty());

  // The pictures the pages should arrive as.
  std::vector<std::unique_ptr<TBitmap>> Expected;
  for (int Page : Pages) {
    AnsiString Name = Root + "expected" + IntToStr(Page);
    ASSERT_TRUE(Format->RenderPageImage(Name, pkBMP, Page));
    Expected.push_back(std::make_unique<TBitmap>());
    Expected.back()->LoadFromFile(Name);
  }
  const std::map<AnsiString, int> Sent = Counts("TC033"), Printed = Counts("TC016");

  const AnsiString Subject = GB("资产凭证 第一批");
  AnswerSubject(Subject);
  EXPECT_TRUE(Format->Send(1, pkGIF, ""));
  ui.VerifyAllAnswered();

  const std::vector<std::string> Messages = FilesIn(Root + "mailbox/new");
  ASSERT_EQ(Messages.size(), 1u);
  const TMail Mail = ReadMail(Root + "mailbox/new/" + Messages[0]);
  EXPECT_EQ(Mail.Subject, "资产凭证 第一批");
  EXPECT_EQ(Mail.To, std::vector<std::string>{"buyer@example.com"});
  ASSERT_EQ(Mail.Attachments.size(), Pages.size());
  for (size_t i = 0; i < Pages.size(); ++i) {
    const std::string& File = Mail.Attachments[i].first;
    EXPECT_EQ(File, Options->ProgramCode + "_" + File.substr(Options->ProgramCode.size() + 1, 14) + "_" +
                        std::to_string(Pages[i]) + ".gif");
    int Width = 0, Height = 0;
    TPixels565 Pixels;
    ASSERT_TRUE(ReadGif(Mail.Attachments[i].second, Width, Height, Pixels)) << File;
    EXPECT_EQ(Width, Expected[i]->Width());
    EXPECT_EQ(Height, Expected[i]->Height());
    EXPECT_TRUE(Pixels == BitmapPixels(*Expected[i])) << File << " is not the page's picture";
  }

  EXPECT_EQ(Counts("TC033"), PlusOne(Sent, {First}));
  EXPECT_EQ(Counts("TC016"), Printed);
  EXPECT_EQ(SendLog(), Sorted({{"O'Neil", "Y", "Send e-Mail Complete !"},
                                             {"Wang", "N", "Not assign e-Mail address!"}}));
  EXPECT_EQ(FilesIn(Root + "tmp"), std::vector<std::string>{});
  EXPECT_EQ(Format->PrintCountMode, pcmPreview);
}

// Each recipient's pages become one fax job: a TIFF Class F file in CCITT
// Group 3 with a page per voucher page, and its job description.
TEST_P(DeliveryTest, FaxRunWritesGroup3Files) {
  GenerateForTwo(2, "0755-1234", "+86 21 5555 0101");
  ASSERT_EQ(Format->SendList.Count(), 2);
  const size_t FirstPages = PagesOf(0).size(), SecondPages = PagesOf(1).size();
  const std::map<AnsiString, int> Sent = Counts("TC033");

  EXPECT_TRUE(Format->Send(2, pkJPG, GB("本地传真") + "(127.0.0.1)"));
  ui.VerifyAllAnswered();
  EXPECT_EQ(Format->ImageDpi, 96);

  std::vector<std::string> Tiffs, Jobs;
  for (const std::string& Name : FilesIn(Root + "spool"))
    (fs::path(Name).extension() == ".tif" ? Tiffs : Jobs).push_back(Root + "spool/" + Name);
  ASSERT_EQ(Tiffs.size(), 2u);
  ASSERT_EQ(Jobs.size(), 2u);
  std::multiset<size_t> PageCounts;
  for (const std::string& Tiff : Tiffs) {
    const std::string Info = kwtest::RunOutput("tiffinfo '" + Tiff + "' 2>&1");
    EXPECT_NE(Info.find("Compression Scheme: CCITT Group 3"), std::string::npos) << Info;
    EXPECT_EQ(Info.find("Error"), std::string::npos) << Info;
    PageCounts.insert(static_cast<size_t>(TiffPages(Tiff)));
  }
  EXPECT_EQ(PageCounts, (std::multiset<size_t>{FirstPages, SecondPages}));
  std::string Descriptions;
  for (const std::string& Job : Jobs) Descriptions += kwtest::ReadAll(Job);
  EXPECT_NE(Descriptions.find("Number=0755-1234"), std::string::npos) << Descriptions;
  EXPECT_NE(Descriptions.find("Receiver=O'Neil"), std::string::npos) << Descriptions;
  EXPECT_NE(Descriptions.find("Sender=" + Options->UserCode), std::string::npos) << Descriptions;

  EXPECT_EQ(Counts("TC033"), PlusOne(Sent, {First, Second}));
  EXPECT_EQ(SendLog(),
            Sorted({{"O'Neil", "Y", "Send Fax Complete !"}, {"Wang", "Y", "Send Fax Complete !"}}));
  EXPECT_EQ(FilesIn(Root + "tmp"), std::vector<std::string>{});
}

// The picture library missing or not loading: its error is shown, the
// attachments of the first recipient cannot be made and the run ends there.
TEST_P(DeliveryTest, PictureLibraryMissingOrUnloadable) {
  const struct {
    const char* Case;
    const char* Message;
  } Cases[] = {{"missing", "Can't found DLL file "}, {"unloadable", "Load DLL Error "}};
  std::vector<TLogRow> Log;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    fs::remove(Client + "C_KWBIN/libPictavo.so");
    if (std::string(C.Case) == "unloadable") kwtest::WriteAll(Client + "C_KWBIN/libPictavo.so", "not a library");
    kwtest::WriteAll(Root + "mail.ini", "[Mail]\nOutbox=" + Root + "outbox\n");
    GenerateForTwo(1, "buyer@example.com", "wang@example.com");
    const std::map<AnsiString, int> Sent = Counts("TC033");
    AnswerSubject("Vouchers");
    ui.ExpectMessage(C.Message, mtError).Answer(mrOk);
    EXPECT_TRUE(Format->Send(1, pkGIF, ""));
    ui.VerifyAllAnswered();
    Log.push_back({"O'Neil", "N", "Generate attach file error!"});
    EXPECT_EQ(SendLog(), Sorted(Log));
    EXPECT_EQ(FilesIn(Root + "outbox"), std::vector<std::string>{});
    EXPECT_EQ(Counts("TC033"), Sent);
    EXPECT_EQ(FilesIn(Root + "tmp"), std::vector<std::string>{});
  }
}

// A server that refuses the connection or drops it: the recipient is logged
// as failed, the next one is still tried, nothing counts as sent.
TEST_P(DeliveryTest, SmtpServerRefusesOrDropsTheConnection) {
  int Port = 0;
  const int Listening = kwtest::ListenOnFreePort(Port);
  std::atomic<bool> Stop{false};
  std::thread Dropper([&] {
    while (!Stop) {
      const int Peer = ::accept(Listening, nullptr, nullptr);
      if (Peer >= 0) ::close(Peer);
    }
  });
  kwtest::WriteAll(Root + "mail.ini", "[Mail]\nServer=127.0.0.1:" + std::to_string(Port) + "\nTimeout=5\n");
  GenerateForTwo(1, "buyer@example.com", "wang@example.com");
  const std::map<AnsiString, int> Sent = Counts("TC033");
  AnswerSubject("Vouchers");
  EXPECT_TRUE(Format->Send(1, pkGIF, ""));
  Stop = true;
  ::shutdown(Listening, SHUT_RDWR);
  ::close(Listening);
  Dropper.join();

  // Nobody listening at all.
  kwtest::WriteAll(Root + "mail.ini", "[Mail]\nServer=127.0.0.1:" + std::to_string(kwtest::FreePort()) + "\n");
  AnswerSubject("Vouchers");
  EXPECT_TRUE(Format->Send(1, pkGIF, ""));
  ui.VerifyAllAnswered();

  const TLogRow Failed1{"O'Neil", "N", "Send e-Mail error!"}, Failed2{"Wang", "N", "Send e-Mail error!"};
  EXPECT_EQ(SendLog(), Sorted({Failed1, Failed2, Failed1, Failed2}));
  EXPECT_EQ(Counts("TC033"), Sent);
  EXPECT_EQ(FilesIn(Root + "tmp"), std::vector<std::string>{});
}

// An address that would smuggle a header in is refused by the mail client:
// that recipient fails, the next one is still sent to and counted (but, after
// a failure, no longer logged as complete).
TEST_P(DeliveryTest, AddressWithALineBreakIsRefused) {
  kwtest::SmtpServer Server("aiosmtpd.handlers.Mailbox", {Root + "mailbox"});
  ASSERT_TRUE(Server.Ready);
  kwtest::WriteAll(Root + "mail.ini", "[Mail]\nServer=127.0.0.1:" + std::to_string(Server.Port) + "\n");
  Generate(kwtest::ReportStatement(kWhere), 1, TVRSendWay{"", "", "TC033", "K"});
  Format->SendList.Clear();
  Format->AddSendEntry("Evil", "a@example.com\r\nBcc: evil@example.com", "", 1, "$$ASTTC", "TC033",
                       "TC001='A1' and TC002='" + First.substr(3) + "'");
  Format->AddSendEntry("Wang", "wang@example.com", "", 2, "$$ASTTC", "TC033",
                       "TC001='A1' and TC002='" + Second.substr(3) + "'");
  const std::map<AnsiString, int> Sent = Counts("TC033");
  AnswerSubject("Vouchers");
  EXPECT_TRUE(Format->Send(1, pkBMP, ""));
  ui.VerifyAllAnswered();

  const std::vector<std::string> Messages = FilesIn(Root + "mailbox/new");
  ASSERT_EQ(Messages.size(), 1u);
  const TMail Mail = ReadMail(Root + "mailbox/new/" + Messages[0]);
  EXPECT_EQ(Mail.To, std::vector<std::string>{"wang@example.com"});
  EXPECT_EQ(kwtest::ReadAll(Root + "mailbox/new/" + Messages[0]).find("evil@example.com"), std::string::npos);
  EXPECT_EQ(SendLog(), Sorted({{"Evil", "N", "Send e-Mail error!"}}));
  EXPECT_EQ(Counts("TC033"), PlusOne(Sent, {Second}));
  EXPECT_EQ(FilesIn(Root + "tmp"), std::vector<std::string>{});
}

// Fax failures: an empty number, a fax server that is not known, a spool
// folder that cannot be made. Each recipient is logged, the others are still
// tried, and only what really went counts.
TEST_P(DeliveryTest, FaxFailuresAreLoggedAndCountNothing) {
  // The second recipient has no number: the first one's fax goes.
  GenerateForTwo(2, "0755-1234", "");
  std::map<AnsiString, int> Sent = Counts("TC033");
  EXPECT_TRUE(Format->Send(2, pkJPG, GB("本地传真") + "(127.0.0.1)"));
  std::vector<TLogRow> Log = {{"O'Neil", "Y", "Send Fax Complete !"}, {"Wang", "N", "Not assign fax number!"}};
  EXPECT_EQ(SendLog(), Sorted(Log));
  EXPECT_EQ(Counts("TC033"), PlusOne(Sent, {First}));
  EXPECT_EQ(FilesIn(Root + "spool").size(), 2u);

  // A server the fax program does not know does not connect: no fax went.
  GenerateForTwo(2, "0755-1234", "0755-5678");
  Sent = Counts("TC033");
  EXPECT_TRUE(Format->Send(2, pkJPG, "Elsewhere(fax.unknown.example)"));
  Log.push_back({"O'Neil", "N", "Send Fax error!"});
  Log.push_back({"Wang", "N", "Send Fax error!"});
  EXPECT_EQ(SendLog(), Sorted(Log));

  // The spool folder cannot be made (a file stands in its way).
  kwtest::WriteAll(Root + "blocked", "a file");
  WriteFaxSettings("Spool=" + Root + "blocked/spool\n");
  EXPECT_TRUE(Format->Send(2, pkJPG, GB("本地传真") + "(127.0.0.1)"));
  Log.push_back({"O'Neil", "N", "Send Fax error!"});
  Log.push_back({"Wang", "N", "Send Fax error!"});
  EXPECT_EQ(SendLog(), Sorted(Log));

  EXPECT_EQ(Counts("TC033"), Sent);
  EXPECT_EQ(FilesIn(Root + "spool").size(), 2u);
  EXPECT_EQ(FilesIn(Root + "tmp"), std::vector<std::string>{});
  ui.VerifyAllAnswered();
}

// Cancel while pages are handed to the fax program ends the run: nothing is
// sent, counted or logged for that recipient or the ones after it. Cancel
// while attachments are made is an attachment failure and ends the run too.
TEST_P(DeliveryTest, CancelEndsTheRun) {
  GenerateForTwo(2, "0755-1234", "0755-5678");
  ASSERT_GE(PagesOf(0).size(), 1u);
  const std::map<AnsiString, int> Sent = Counts("TC033");
  Format->OnOutputProgress = [this](int, int) {
    if (TfrmVRSendOut* Dialog = Format->SendOutDialog(); Dialog && !Format->ConvPicDialog())
      Dialog->btnCancel->Click();
  };
  EXPECT_TRUE(Format->Send(2, pkJPG, GB("本地传真") + "(127.0.0.1)"));
  EXPECT_EQ(SendLog(), std::vector<TLogRow>{});
  EXPECT_EQ(FilesIn(Root + "spool"), std::vector<std::string>{});

  Format->OnOutputProgress = [this](int, int) {
    if (TfrmVRConvPic* Dialog = Format->ConvPicDialog()) Dialog->btnCancel->Click();
  };
  EXPECT_TRUE(Format->Send(2, pkJPG, GB("本地传真") + "(127.0.0.1)"));
  EXPECT_EQ(SendLog(), Sorted({{"O'Neil", "N", "Generate attach file error!"}}));
  EXPECT_EQ(FilesIn(Root + "spool"), std::vector<std::string>{});

  EXPECT_EQ(Counts("TC033"), Sent);
  EXPECT_EQ(FilesIn(Root + "tmp"), std::vector<std::string>{});
  ui.VerifyAllAnswered();
}

// Picture export: every page, numbered to the digits of the page count, in
// the kind asked for; a cancelled export is no success; a JPG name over the
// library's limit fails before the library is looked for.
TEST_P(DeliveryTest, ExportPageImages) {
  Generate(kwtest::ReportStatement(kWhere), 0, {});
  ASSERT_GE(Format->PageCount, 3);
  const int Digits = static_cast<int>(IntToStr(Format->PageCount).size());
  fs::create_directories(Root + "export");
  ASSERT_TRUE(Format->ExportPageImages(Root + "export/P", pkBMP));
  std::vector<std::string> Files = FilesIn(Root + "export");
  ASSERT_EQ(Files.size(), static_cast<size_t>(Format->PageCount));
  EXPECT_EQ(Files.front(), "P" + std::string(Digits - 1, '0') + "1.bmp");
  EXPECT_EQ(Files.back(), "P" + std::to_string(Format->PageCount) + ".bmp");
  EXPECT_TRUE(Format->Enabled());

  // Letter at 96 dpi with the margins cut: the picture keeps its size, the page
  // moves up and left.
  TBitmap Kept, Cut;
  Kept.LoadFromFile(Root + "export/" + Files.front());
  Format->KeepHorzMargin = Format->KeepVertMargin = false;
  AnsiString Name = Root + "cut";
  ASSERT_TRUE(Format->RenderPageImage(Name, pkBMP, 1));
  Cut.LoadFromFile(Name);
  EXPECT_EQ(Cut.Width(), Kept.Width());
  EXPECT_EQ(Cut.Height(), Kept.Height());
  EXPECT_EQ(Kept.Width(), 816);  // Letter, 215.9 mm
  const int X0 = 38, Y0 = 38;   // 10 mm margins at 96 dpi
  int Same = 0, Inked = 0;
  for (int y = Y0; y < Kept.Height(); y += 3)
    for (int x = X0; x < Kept.Width(); x += 3)
      if (Kept.Pixel(x, y) != clWhite) {
        ++Inked;
        Same += Cut.Pixel(x - X0, y - Y0) == Kept.Pixel(x, y);
      }
  EXPECT_GT(Inked, 100);
  EXPECT_GT(Same, Inked * 9 / 10);

  // One-page PDF files.
  Name = Root + "page";
  ASSERT_TRUE(Format->RenderPageImage(Name, pkPDF, 2));
  EXPECT_EQ(Name, Root + "page.pdf");
  EXPECT_EQ(kwtest::ReadAll(Name).rfind("%PDF-1.4\r\n", 0), 0u);
  // The whole Letter page at its real size.
  const std::string Info = kwtest::RunOutput("pdfinfo '" + Name + "' 2>&1");
  EXPECT_NE(Info.find("Page size:       612 x 792 pts"), std::string::npos) << Info;
  // A page that does not exist.
  Name = Root + "none";
  EXPECT_FALSE(Format->RenderPageImage(Name, pkBMP, Format->PageCount + 1));

  // Cancel after the second page.
  fs::remove_all(Root + "export");
  fs::create_directories(Root + "export");
  Format->OnOutputProgress = [this](int Done, int) {
    if (Done == 2) Format->ConvPicDialog()->btnCancel->Click();
  };
  EXPECT_FALSE(Format->ExportPageImages(Root + "export/P", pkGIF));
  EXPECT_EQ(FilesIn(Root + "export").size(), 2u);
  Format->OnOutputProgress = nullptr;

  // 251 characters: no file, no library looked for (no message).
  fs::remove(Client + "C_KWBIN/libPictavo.so");
  Name = AnsiString(Root + "export/") + AnsiString(251 - (Root + "export/").size(), 'n');
  EXPECT_FALSE(Format->RenderPageImage(Name, pkJPG, 1));
  ui.VerifyAllAnswered();
}

// The preview's send buttons follow the send modes; the fax menu lists the
// fax program's servers, and the fax button sends through the first.
TEST_P(DeliveryTest, PreviewSendButtons) {
  const struct {
    int Modes;
    bool FaxProgram;
    bool Visible, Email, Fax;
    std::vector<AnsiString> Servers;
  } Cases[] = {
      {0, true, false, false, false, {}},
      {1, true, true, true, false, {}},
      {2, true, true, false, true, {GB("本地传真") + "(127.0.0.1)", "Office(fax.example.com)"}},
      {3, false, true, false, false, {}},  // no fax program: both disabled
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Modes);
    if (!C.FaxProgram)
      kwtest::WriteAll(Root + "registry.ini", "[HKEY_CLASSES_ROOT\\TELRIX.APP\\InprocServer32]\nLibrary=" + Root +
                                                  "missing/libTelrix.so\n");
    Options->Way = TVRSendWay{"", "", "TC033", "0755-1234"};
    Options->Prepare = [&](TfrmTestFmt& Format) {
      Format.ClientPath = Client;
      Format.SendModes = C.Modes;
    };
    ui.ExpectModal("frmVRPreview").Act([&](TCustomForm& Form) {
      auto& Preview = dynamic_cast<TfrmVRPreview&>(Form);
      EXPECT_EQ(Preview.btnEmail->Visible(), C.Visible);
      EXPECT_EQ(Preview.btnFax->Visible(), C.Visible);
      EXPECT_EQ(Preview.btnEmail->Enabled(), C.Email);
      EXPECT_EQ(Preview.btnFax->Enabled(), C.Fax);
      std::vector<AnsiString> Servers;
      TMenuItem* Items = Preview.PopupMenuSendFax->Items();
      for (int i = 0; i < Items->Count(); ++i) Servers.push_back(Items->Items(i)->Caption());
      EXPECT_EQ(Servers, C.Servers);
      if (C.Fax) Preview.btnFax->Click();
      Form.Close();
    });
    const std::map<AnsiString, int> Sent = Counts("TC033");
    ASSERT_EQ(Options->Run(kwtest::ReportStatement(kWhere), true).Result, 1);
    if (C.Fax) {
      EXPECT_EQ(FilesIn(Root + "spool").size(), 2u);  // one job: its TIFF and its description
      EXPECT_EQ(SendLog(), Sorted({{"0755-1234", "Y", "Send Fax Complete !"}}));
      std::vector<AnsiString> Vouchers;
      for (const auto& [Voucher, Count] : Counts("TC033", "WHERE TC001 = 'A1'")) Vouchers.push_back(Voucher);
      EXPECT_EQ(Counts("TC033"), PlusOne(Sent, Vouchers));
    } else {
      EXPECT_EQ(Counts("TC033"), Sent);
    }
  }
  ui.VerifyAllAnswered();
}

INSTANTIATE_TEST_SUITE_P(Backends, DeliveryTest, ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const auto& Info) { return std::string(kwtest::BackendName(Info.param)); });

}  // namespace
