// brannokd as a program: its command line, its log, and stopping promptly on
// SIGTERM while a client's statement runs.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "appserver/DemoData.h"
#include "platform/com/Protocol.h"
#include "platform/com/RemoteDispatch.h"
#include "platform/rtl/IniFile.h"

extern char** environ;

namespace {

// Resolves the daemon's path from KW_TEST_BINARY_DIR when that is set and not empty, else from the
// KW_TEST_BINARY_DIR_PATH build macro; the executable is always "appserver/brannokd" below that
// folder.
std::string Brannokd() {
  if (const char* dir = std::getenv("KW_TEST_BINARY_DIR"); dir && *dir) return std::string(dir) + "/appserver/brannokd";
  return std::string(KW_TEST_BINARY_DIR_PATH) + "/appserver/brannokd";
}

// A brannokd process with its standard output and error read line by line.
class TBrannokd {
 public:
  // Both standard output and error of the child go to the write end of one pipe, so FOutput holds
  // the two streams interleaved in arrival order. A failed spawn does not throw: FPid stays -1 and
  // the reader sees end of file at once.
  explicit TBrannokd(std::vector<std::string> Arguments) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    // Closes the read end in the child, so only this process holds it.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The path doubles as argv[0] and as the file posix_spawn runs; posix_spawn does no PATH
    // search.
    Arguments.insert(Arguments.begin(), Brannokd());
    std::vector<char*> argv;
    // data() points into Arguments, which is a by-value parameter and outlives the posix_spawn
    // call below.
    for (std::string& a : Arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or read would never return 0 after the child exits and
    // the destructor's join would block.
    close(out[1]);
    // The thread uses this object's members, so it must end before they are destroyed; the
    // destructor joins it.
    FReader = std::thread([this, fd = out[0]] {
      char buffer[4096];
      std::string pending;
      for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero means every holder of the write end has closed it; a negative result (error) also
        // ends the loop.
        if (n <= 0) break;
        std::lock_guard guard(FLock);
        FOutput.append(buffer, static_cast<size_t>(n));
        FChanged.notify_all();
      }
      close(fd);
      std::lock_guard guard(FLock);
      // Lets WaitFor stop waiting early once no more output can arrive.
      FEnded = true;
      FChanged.notify_all();
    });
  }
  // Kills a process still running and reaps it, then joins the reader, which ends once the pipe
  // reaches end of file.
  ~TBrannokd() {
    if (FPid > 0 && !FExited) {
      kill(FPid, SIGKILL);
      Wait(10000);
    }
    FReader.join();
  }

  // Waits until the output holds Text; false after TimeoutMs.
  bool WaitFor(const std::string& Text, int TimeoutMs) {
    std::unique_lock guard(FLock);
    // The predicate also turns true on FEnded, so the second find tells "ended without the text"
    // from "text found"; on timeout wait_for returns the predicate's last value.
    return FChanged.wait_for(guard, std::chrono::milliseconds(TimeoutMs),
                             [&] { return FOutput.find(Text) != std::string::npos || FEnded; }) &&
           FOutput.find(Text) != std::string::npos;
  }
  std::string Output() {
    std::lock_guard guard(FLock);
    return FOutput;
  }
  // The exit code, or -1 when the process has not ended within TimeoutMs.
  int Wait(int TimeoutMs) {
    // Polls every 20 ms, so 10000 gives 501 polls. A process ended by a signal answers 128 plus
    // its number, e.g. SIGKILL (9) gives 137.
    for (int waited = 0; waited <= TimeoutMs; waited += 20) {
      int status = 0;
      // With WNOHANG, waitpid returns 0 while the child still runs.
      if (waitpid(FPid, &status, WNOHANG) == FPid) {
        FExited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  pid_t Pid() const { return FPid; }

 private:
  pid_t FPid = -1;
  // Set once the child is reaped, so the destructor does not signal a pid that may since belong to
  // another process.
  bool FExited = false;
  std::thread FReader;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::string FOutput;
  bool FEnded = false;
};

// Each case is a separate process: usage errors must exit with 2 and name the problem, while
// --help and --version exit with 0.
TEST(Brannokd, CommandLineAnswersAndRefusesClearly) {
  struct TCase {
    std::vector<std::string> Arguments;
    int ExitCode;
    const char* Output;
  };
  const TCase cases[] = {
      {{"--help"}, 0, "Usage: brannokd"},
      {{"--version"}, 0, "brannokd 1."},
      {{"--verbose"}, 2, "unknown option \"--verbose\""},
      {{"--port"}, 2, "--port needs a value"},
      {{"--port", "80x"}, 2, "--port takes a port number from 1 to 65535, not \"80x\""},
      {{"--max-connections", "0"}, 2, "--max-connections takes a positive number"},
      {{"--server-path", "/nonexistent/kw-server"}, 2, "the server path /nonexistent/kw-server does not exist"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Arguments.front());
    TBrannokd process(c.Arguments);
    // Waiting for exit first, then for the text: the pipe may still hold output after the exit,
    // and WaitFor returns once the text appears or the pipe ends.
    EXPECT_EQ(process.Wait(10000), c.ExitCode);
    EXPECT_TRUE(process.WaitFor(c.Output, 5000)) << process.Output();
  }
  // Help and version go to standard output.
  FILE* help = popen((Brannokd() + " --help 2>/dev/null").c_str(), "r");
  // Standard error goes to /dev/null, so a usage line read here proves it came from standard
  // output.
  char line[256] = "";
  ASSERT_TRUE(help && std::fgets(line, sizeof line, help));
  pclose(help);
  EXPECT_NE(std::string(line).find("Usage: brannokd"), std::string::npos);
}

class BrannokdServing : public ::testing::Test {
 protected:
  // Builds a demo installation in a fresh temp folder and starts the daemon on it, then takes the
  // port it chose from its log.
  void SetUp() override {
    char pattern[] = "/tmp/kw-brannokd-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    Folder = pattern;
    TDemoOptions demo;
    demo.Vouchers = 20;
    CreateDemoInstallation(Folder, demo);
    // Any free port: the log says which.
    TMemIniFile ini(Folder + "/TandrilS.ini");
    // Port 0 lets the daemon take any free port, so runs do not clash.
    ini.WriteInteger("Server Information", "ServerPort", 0);
    ini.UpdateFile();
    Server = std::make_unique<TBrannokd>(std::vector<std::string>{"--server-path", Folder});
    // The log line naming the folder is awaited as the sign that the daemon is serving.
    ASSERT_TRUE(Server->WaitFor(" from " + Folder, 20000)) << Server->Output();
    const std::string out = Server->Output();
    const size_t at = out.find("127.0.0.1:");
    Port = std::atoi(out.c_str() + at + 10);
    ASSERT_GT(Port, 0) << out;
  }
  // Stops the daemon before removing its folder; the error_code overload keeps a failed removal
  // from throwing.
  void TearDown() override {
    Server.reset();
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }

  // A connected server object of a new connection.
  Variant ServerObject(std::shared_ptr<TRemoteChannel>& Channel) {
    // The caller's Channel keeps the connection open for as long as it holds it.
    Channel = TRemoteChannel::Connect("127.0.0.1", Port);
    Variant server = Channel->CreateObject("Brannok.Class1");
    Variant params = VarArrayOf({kDemoProgram, kDemoAdmin, "01", "DEMO", "ASTTC"});
    OleCall(server, "Connect", {ByRef(params)});
    return server;
  }

  // Counts for minutes unless stopped.
  static constexpr const char* kEndless =
      "SELECT COUNT(*) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000000000) "
      "SELECT i FROM n) AS c";

  std::string Folder;
  std::unique_ptr<TBrannokd> Server;
  int Port = 0;
};

TEST_F(BrannokdServing, SigtermDuringALongStatementStopsTheServerWithinSeconds) {
  std::shared_ptr<TRemoteChannel> channel;
  Variant server = ServerObject(channel);
  std::thread client([&] {
    try {
      OleCall(server, "AS_GetRecords", {Variant("Provider1"), Variant(kEndless), Variant()});
      ADD_FAILURE() << "the endless statement returned";
    } catch (const Exception&) {
    }
  });
  // Gives the statement time to start, so SIGTERM arrives while it runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(Server->Pid(), SIGTERM), 0);
  // The 10 s wait only bounds the test; the 5 s check below is the claim.
  EXPECT_EQ(Server->Wait(10000), 0) << Server->Output();
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
  // The client's call ends only when its connection drops, so it is joined after the daemon has
  // exited.
  client.join();
  const std::string log = Server->Output();
  EXPECT_NE(log.find("Client 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("stopping (SIGTERM)"), std::string::npos) << log;
  EXPECT_NE(log.find("stopped"), std::string::npos) << log;
}

// A client that hangs up while its statement runs: the server stops the
// statement (and says so in its log) instead of counting on for minutes.
TEST_F(BrannokdServing, AStatementStopsWhenItsClientHangsUp) {
  {
    // Raw frames rather than TRemoteChannel, so the socket can be closed while the statement's
    // reply is still pending.
    TSocketHandle raw = ConnectTcp("127.0.0.1", Port, 5000);
    auto send = [&](const TByteBuffer& Payload) { kw_protocol::WriteFrame(raw.Fd(), Payload, 5000); };
    TByteBuffer reply;
    send(kw_protocol::EncodeCreateObject("Brannok.Class1"));
    // Each reply is read before the next request, so the statement is the only request left
    // unanswered.
    ASSERT_TRUE(kw_protocol::ReadFrame(raw.Fd(), reply, 1u << 20, 5000, 5000, "no answer"));
    Variant params = VarArrayOf({kDemoProgram, kDemoAdmin, "01", "DEMO", "ASTTC"});
    send(kw_protocol::EncodeInvoke(1, TInvokeKind::Method, "Connect", {params}, {false}, nullptr));
    ASSERT_TRUE(kw_protocol::ReadFrame(raw.Fd(), reply, 1u << 20, 5000, 5000, "no answer"));
    // No reply is read: leaving the scope closes the socket mid-statement.
    send(kw_protocol::EncodeInvoke(1, TInvokeKind::Method, "AS_GetRecords",
                                   {Variant("Provider1"), Variant(kEndless), Variant()}, {false, false, false},
                                   nullptr));
    // Lets the statement start before the socket closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }  // hangs up
  EXPECT_TRUE(Server->WaitFor("error: The statement was stopped: the client has gone", 10000)) << Server->Output();
  // The server goes on serving others.
  std::shared_ptr<TRemoteChannel> channel;
  Variant server = ServerObject(channel);
  // A new connection still gets answers after the dropped one.
  EXPECT_EQ(OleCall(server, "SQLType").AsInteger(), 0);
}

}  // namespace
