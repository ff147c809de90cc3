// An option window as the host drives it through the controller: closing it
// frees it and the host hears of it, and every way the connection can fail
// (no server listening, a server that never answers, a client configuration
// without a usable server, no rights parameter) ends in "E;000006" or the
// rights message, a failed Open and a window that closes itself, within the
// connection's time limit.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appserver/DemoData.h"
#include "platform/db/SocketConnection.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/WindowSystem.h"
#include "src/boundary/DLLFunc.h"
#include "src/boundary/DLLVRCtrller.h"
#include "tests/framework/window_fixture.h"

using namespace kw_framework_test;

namespace {

// A TCP socket on 127.0.0.2 (this machine, but not the in-process address):
// listening but never accepting when Listen, else closed again, so the port
// refuses connections.
class TLoopbackPort {
 public:
  explicit TLoopbackPort(bool Listen) {
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = 0;
    ::inet_pton(AF_INET, "127.0.0.2", &A.sin_addr);
    EXPECT_EQ(::bind(FSocket, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
    socklen_t Length = sizeof A;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&A), &Length);
    Port = ntohs(A.sin_port);
    if (Listen) {
      EXPECT_EQ(::listen(FSocket, 4), 0);
    } else {
      ::close(FSocket);
      FSocket = -1;
    }
  }
  ~TLoopbackPort() {
    if (FSocket >= 0) ::close(FSocket);
  }
  int Port = 0;

 private:
  int FSocket = -1;
};

std::string ServerIni(const std::string& Computer, const std::string& Port) {
  return "[CodePage]\nUICodePage=936\nDBCodePage=936\n[Server Information]\nComputerName=" + Computer +
         "\nServerPort=" + Port + "\n";
}

class HostedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host = NewHost();
    OverridePluginModulePath(kModulePath);
    frmVRBaseOptClass = &TfrmZKPHosted::StaticClass();
    Ctrl.reset(GetController());
    Ctrl->Host = Host;
    Ctrl->OnNotify = TDLLNotifyEvent(&HostedWindowTest::OnNotify, this);
  }
  void TearDown() override {
    Ctrl.reset();
    Application->ProcessMessages();
    WriteClientIni("");
    OverridePluginModulePath("");
    frmVRBaseOptClass = nullptr;
    EXPECT_TRUE(ui.Failures().empty());
  }

  static void OnNotify(void* Self, int32_t Code, TDLLBaseController*) {
    static_cast<HostedWindowTest*>(Self)->Codes.push_back(Code);
  }
  TDLLVRCtrller& VR() { return *static_cast<TDLLVRCtrller*>(Ctrl.get()); }
  static AnsiString Catalogue(const char* Utf8) { return Utf8ToGB(Utf8); }

  Variant Host;
  std::vector<int32_t> Codes;
  std::unique_ptr<TDLLBaseController> Ctrl;
  TScriptedUIDriver ui;
  TUIDriverScope use{ui};
};

TEST_F(HostedWindowTest, ClosingTheWindowFreesItAndTheHostHearsOfIt) {
  ASSERT_EQ(Ctrl->Open(DemoParams()), 0);
  TfrmVRBaseOpt* W = VR().Window;
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->ServerIsLocal);
  Ctrl->SetVisible(-1);
  // The caption names the program and the company.
  EXPECT_NE(W->Caption().find("[" + W->CompanyName + "]"), AnsiString::npos);
  EXPECT_FALSE(W->CompanyName.empty());

  W->Close();
  EXPECT_FALSE(Ctrl->IsWindowGone()) << "freed once the queue reaches it";
  Application->ProcessMessages();
  EXPECT_TRUE(Ctrl->IsWindowGone());
  ASSERT_FALSE(Codes.empty());
  EXPECT_EQ(Codes.back(), ncWindowDestroy);
}

TEST_F(HostedWindowTest, AFailedConnectionClosesTheWindowAndOpenFails) {
  TLoopbackPort Silent(true);   // accepts the connection, never answers
  TLoopbackPort Closed(false);  // refuses it
  struct TCase {
    const char* What;
    std::string ClientIni;  // "-": no file at all
  };
  const TCase Cases[] = {
      {"nobody listens", ServerIni("127.0.0.2", std::to_string(Closed.Port))},
      {"the server never answers", ServerIni("127.0.0.2", std::to_string(Silent.Port))},
      {"no server named", ServerIni("", "211")},
      {"garbage server entries", ServerIni("\x01\xff;;", "not a port")},
      {"no client configuration", "-"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    WriteClientIni(C.ClientIni);
    Codes.clear();
    ui.ExpectMessage(Catalogue("无法连接应用服务器"), mtError).Answer(mrOk);
    EXPECT_EQ(Ctrl->Open(DemoParams()), -1);
    ASSERT_NE(VR().Window, nullptr);
    ui.VerifyAllAnswered();
    EXPECT_TRUE(VarIsEmpty(VR().Window->ServerObject));
    // The reason is recorded with the message.
    EXPECT_EQ(VR().Window->PendingCodes, "E;-1; E;000006; ");
    // The window asked to be closed: it goes and the host hears of it.
    Application->ProcessMessages();
    EXPECT_TRUE(Ctrl->IsWindowGone());
    EXPECT_EQ(Codes.back(), ncWindowDestroy);
  }
}

TEST_F(HostedWindowTest, WithoutRightsTheWindowReportsItAndClosesItself) {
  ui.ExpectMessage(Catalogue("没有取得用户权限"), mtError).Answer(mrOk);
  // The pending message stops the connection and is shown again.
  ui.ExpectMessage(Catalogue("没有取得用户权限"), mtError).Answer(mrOk);
  ui.ExpectMessage(Catalogue("无法连接应用服务器"), mtError).Answer(mrOk);
  EXPECT_EQ(Ctrl->Open(VarArrayOf({AnsiString(kDemoAdmin), "01", "DEMO"})), -1);
  ui.VerifyAllAnswered();
  ASSERT_NE(VR().Window, nullptr);
  EXPECT_EQ(VR().Window->HostWindow, 0u);
  EXPECT_TRUE(VR().Window->UserRights.IsEmpty());
  Application->ProcessMessages();
  EXPECT_TRUE(Ctrl->IsWindowGone());
  EXPECT_EQ(Codes.back(), ncWindowDestroy);
}

}  // namespace
