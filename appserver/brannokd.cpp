// brannokd: the application server as a network service. Each client
// connection gets its own "Brannok.Class1" object, served over the
// automation protocol (platform/com/Protocol.h).
//
//   brannokd [--server-path DIR] [--address A] [--port N] [--max-connections N]
//   brannokd --help | --version
//
// The server installation folder holds TandrilS.ini: its database settings
// (section "DBE Setting") say where the company databases are, section
// "Statement Limits" limits client statements, and section "Server
// Information" may give "ListenAddress" (default 127.0.0.1, this machine
// only), "ServerPort" (default 211), "MaxConnections", "MaxConnectionsPerAddress",
// "IdleTimeout" (seconds a connection may stay silent), "MaxRequestElements"
// (array elements of one request, all arrays together) and "SharedSecret"
// (required to listen on anything but loopback; clients must prove they
// know it). The command line wins over the file; the folder defaults to
// the ServerPath of the registry key Software\KWE\Tandril. Each connection,
// refused request and error is logged on standard error with the time and
// the client's address. The service stops on SIGINT or SIGTERM, within
// moments even while a statement runs.

#include <signal.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "appserver/ServerObject.h"
#include "platform/com/AutoServer.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Registry.h"

namespace {

constexpr const char* kVersion = "brannokd 1.0 (automation protocol 1)";

constexpr const char* kHelp =
    "Usage: brannokd [--server-path DIR] [--address A] [--port N] [--max-connections N]\n"
    "Serves the application server object Brannok.Class1 over TCP.\n"
    "\n"
    "  --server-path DIR     the server installation folder (TandrilS.ini); default:\n"
    "                        ServerPath of the registry key Software\\KWE\\Tandril\n"
    "  --address A           the address to listen on (default: ListenAddress, else 127.0.0.1);\n"
    "                        any other than loopback needs SharedSecret in TandrilS.ini\n"
    "  --port N              the port (default: ServerPort, else 211)\n"
    "  --max-connections N   connections served at a time (default: MaxConnections, else 256)\n"
    "  --help                this text\n"
    "  --version             the program's version\n";

// A command line it cannot follow: names what was wrong, exit code 2.
int UsageError(const std::string& What) {
  std::fprintf(stderr, "brannokd: %s\nTry 'brannokd --help'.\n", What.c_str());
  return 2;
}

// A whole number in [Low, High], or -1.
int NumberArgument(const char* Text, int Low, int High) {
  int value = StrToIntDef(Text, -1);
  return value >= Low && value <= High && std::to_string(value) == Text ? value : -1;
}

std::mutex GLogLock;

void Log(const AnsiString& Line) {
  std::lock_guard guard(GLogLock);
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  std::fprintf(stderr, "%s brannokd: %s\n", stamp, Line.c_str());
}

AnsiString RegistryServerPath() {
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly("Software\\KWE\\Tandril")) return AnsiString();
  AnsiString path = registry.ReadString("ServerPath");
  return path.empty() ? registry.ReadString("ClientPath") : path;
}

}  // namespace

int main(int argc, char** argv) {
  AnsiString serverPath, address;
  int port = -1, maxConnections = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s\n", kVersion);
      return 0;
    }
    if (arg != "--server-path" && arg != "--address" && arg != "--port" && arg != "--max-connections")
      return UsageError("unknown option \"" + arg + "\"");
    if (i + 1 >= argc) return UsageError(arg + " needs a value");
    const char* value = argv[++i];
    if (arg == "--server-path") {
      serverPath = value;
    } else if (arg == "--address") {
      address = value;
    } else if (arg == "--port") {
      if ((port = NumberArgument(value, 1, 65535)) < 0)
        return UsageError("--port takes a port number from 1 to 65535, not \"" + std::string(value) + "\"");
    } else if ((maxConnections = NumberArgument(value, 1, 100000)) < 0) {
      return UsageError("--max-connections takes a positive number, not \"" + std::string(value) + "\"");
    }
  }
  if (serverPath.empty()) serverPath = RegistryServerPath();
  if (serverPath.empty()) return UsageError("no --server-path and no ServerPath in the registry");
  if (!DirectoryExists(serverPath)) return UsageError("the server path " + serverPath + " does not exist");

  // Signals are taken by sigwait below, not by handlers on random threads.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  try {
    TMemIniFile ini(IncludeTrailingPathDelimiter(serverPath) + "TandrilS.ini");
    const char* section = "Server Information";
    if (address.empty()) address = Trim(ini.ReadString(section, "ListenAddress", "127.0.0.1"));
    if (port < 0) port = ini.ReadInteger(section, "ServerPort", 211);
    if (maxConnections < 0) maxConnections = ini.ReadInteger(section, "MaxConnections", 256);

    SetServerDatabaseConfig(ReadServerDatabaseConfig(serverPath));
    RegisterServerObject();
    TAutoServer server;
    server.AddClass(ServerClassName);
    server.SetMaxConnections(maxConnections);
    server.SetMaxConnectionsPerAddress(ini.ReadInteger(section, "MaxConnectionsPerAddress", 32));
    server.SetIdleTimeout(ini.ReadInteger(section, "IdleTimeout", 3600) * 1000);
    const int elements = ini.ReadInteger(section, "MaxRequestElements", 0);
    if (elements > 0) server.SetMaxRequestElements(static_cast<size_t>(elements));
    server.SetSharedSecret(ini.ReadString(section, "SharedSecret", ""));
    server.SetLog(Log);
    server.Start(address, port);
    Log("serving " + AnsiString(ServerClassName) + " on " + address + ":" + IntToStr(server.Port()) + " from " +
        serverPath);

    int signal = 0;
    sigwait(&stop, &signal);
    Log(signal == SIGTERM ? "stopping (SIGTERM)" : "stopping (SIGINT)");
    server.Stop();
    Log("stopped");
    return 0;
  } catch (const Exception& e) {
    Log("cannot serve: " + e.Message);
    return 1;
  }
}
