#pragma once
// A real SMTP server on 127.0.0.1 for the mail tests: Debian's aiosmtpd,
// started on a free port with a handler class and stopped (by its process
// id) when the object goes away. Debian's own Python runs it: the package
// installs the module for /usr/bin/python3, whatever else is on PATH.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kwtest {

// A socket listening on 127.0.0.1 at a port of the system's choosing.
inline int ListenOnFreePort(int& Port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::listen(s, 4);
  Port = ntohs(a.sin_port);
  return s;
}

// A port nobody listens on at the moment.
inline int FreePort() {
  int port = 0;
  ::close(ListenOnFreePort(port));
  return port;
}

inline bool Accepts(int Port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(Port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

inline constexpr const char* kPython = "/usr/bin/python3";

class SmtpServer {
 public:
  // Handler: a class path for aiosmtpd's -c ("aiosmtpd.handlers.Mailbox");
  // Arguments go to its constructor; ModuleFolder is put on PYTHONPATH.
  SmtpServer(const std::string& Handler, const std::vector<std::string>& Arguments,
             const std::string& ModuleFolder = {}) {
    // Another program may take the free port first: then the server ends at
    // once and another port is tried.
    for (int attempt = 0; attempt < 3 && !Ready; ++attempt) Start(Handler, Arguments, ModuleFolder);
  }
  ~SmtpServer() {
    if (Pid > 0) {
      ::kill(Pid, SIGTERM);
      int status = 0;
      ::waitpid(Pid, &status, 0);
    }
  }
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  int Port = 0;
  pid_t Pid = -1;
  bool Ready = false;

 private:
  void Start(const std::string& Handler, const std::vector<std::string>& Arguments, const std::string& ModuleFolder) {
    Port = FreePort();
    std::vector<std::string> args = {kPython, "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:" + std::to_string(Port),
                                     "-c", Handler};
    args.insert(args.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("PYTHONPATH=", 0) != 0) envText.push_back(*e);
    if (!ModuleFolder.empty()) envText.push_back("PYTHONPATH=" + ModuleFolder);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&Pid, kPython, nullptr, nullptr, argv.data(), envp.data()) != 0) Pid = -1;
    for (int i = 0; i < 200 && Pid > 0 && !Accepts(Port); ++i) {
      int status = 0;
      if (::waitpid(Pid, &status, WNOHANG) == Pid) {
        Pid = -1;  // it ended: a port taken, a missing module or a handler that does not load
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Ready = Pid > 0 && Accepts(Port);
    if (!Ready && Pid > 0) {
      ::kill(Pid, SIGTERM);
      int status = 0;
      ::waitpid(Pid, &status, 0);
      Pid = -1;
    }
  }
};

}  // namespace kwtest
