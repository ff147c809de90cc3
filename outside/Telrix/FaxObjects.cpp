/*
 * Implements the fax program's automation objects. TFaxProgram reads the settings at creation and
 * on request, keeping either the settings or the reason they failed; every use goes through
 * Config, which raises that reason. Its SendFax creates a TFaxJob that shares the current
 * settings, so a later refresh leaves existing jobs unchanged. A job must be connected before
 * pages are added or sent. AddFaxFile reads each picture into a page at once. Send writes the
 * pages as one TIFF in the spool folder, then either hands it to sendfax or leaves a job
 * description beside it.
 */
#include "outside/Telrix/FaxObjects.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "outside/Telrix/FaxDocument.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"

extern char** environ;

namespace faxprogram {

namespace fs = std::filesystem;

namespace {

using TConfigPtr = std::shared_ptr<const TFaxConfig>;

// A caller's text for the job description: UTF-8 on one line.
std::string OneLine(const AnsiString& Text, unsigned CodePage) {
  std::string utf8 = AnsiToUtf8(Text, CodePage);
  for (char& c : utf8)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return utf8;
}

std::string Stamp(const char* Format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // 32 bytes hold the two formats used here, the longer of which makes 19 characters.
  std::strftime(text, sizeof text, Format, &local);
  return text;
}

// Writes a file whole under its name: written beside it and renamed.
void WriteWhole(const std::string& Path, const std::string& Text) {
  // Writing to a ".part" file and renaming it means a reader of Path sees either the old file or
  // the whole new one, never half of it.
  const std::string partial = Path + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << Text;
    out.flush();
    if (!out) {
      std::remove(partial.c_str());
      throw EFaxError("Cannot write " + Path);
    }
  }
  if (std::rename(partial.c_str(), Path.c_str()) != 0) {
    // errno is saved before remove, which may change it.
    const int error = errno;
    std::remove(partial.c_str());
    throw EFaxError("Cannot write " + Path + ": " + std::strerror(error));
  }
}

// Runs HylaFAX's sendfax with the document; its own words on failure.
void HandToSendFax(const TFaxConfig& Config, const std::string& Number, const std::string& Address,
                   const std::string& Document, const std::string& LogFile) {
  // The number is passed as given after -n and -d. The -h option and the address are added only
  // for a server other than this machine.
  std::vector<std::string> args = {Config.SendFax, "-n", "-d", Number};
  if (!Address.empty()) args.insert(args.end(), {"-h", Address});
  args.push_back(Document);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // sendfax reads nothing. Its output and its errors both go to the log file, which is read back
  // afterwards for the failure message.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, LogFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so SendFax must be a path. It returns the error number
  // rather than setting errno.
  const int spawned = posix_spawn(&pid, Config.SendFax.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::remove(LogFile.c_str());
    throw EFaxError("Cannot run " + Config.SendFax + ": " + std::strerror(spawned));
  }
  int status = 0;
  // Waits through signals until sendfax has ended.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::ifstream log(LogFile);
  std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  std::remove(LogFile.c_str());
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  // The message reads, for example, "/usr/bin/sendfax refused the job (exit code 1): " followed by
  // what sendfax wrote. A process ended by a signal gets no exit code in the message.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw EFaxError(Config.SendFax + " refused the job" +
                    (WIFEXITED(status) ? " (exit code " + std::to_string(WEXITSTATUS(status)) + ")" : "") +
                    (said.empty() ? "" : ": " + said));
}

class TFaxJob : public TAutoObject {
 public:
  explicit TFaxJob(TConfigPtr Config) : FConfig(std::move(Config)) {
    // Answers false for an unknown address rather than raising.
    DefineMethod("ConnectFaxServer", 1, 1, [this](TAutoArgs& A) { return Variant(Connect(Trim(A[0].AsString()))); });
    DefineMethod("AddFaxFile", 1, 1, [this](TAutoArgs& A) {
      if (!FConnected) throw EFaxError("Not connected to a fax server");
      // The path arrives in the caller's code page. It is converted to UTF-8, with backslashes
      // turned into slashes.
      std::string path = AnsiToUtf8(A[0].AsString(), FConfig->CodePage);
      for (char& c : path)
        if (c == '\\') c = '/';
      // The picture is read now, so the file may be removed before sending.
      FPages.push_back(ReadFaxPage(path, FConfig->PictureDpi));
      return Variant();
    });
    DefineMethod("SendFax", 1, 4, [this](TAutoArgs& A) {
      // Receiver, sender and note are optional and empty when left out.
      Send(A[0].AsString(), A.size() > 1 ? A[1].AsString() : AnsiString(), A.size() > 2 ? A[2].AsString() : AnsiString(),
           A.size() > 3 ? A[3].AsString() : AnsiString());
      return Variant();
    });
    DefineMethod("DisconnectFaxServer", 0, 0, [this](TAutoArgs&) {
      FConnected = false;
      FPages.clear();
      return Variant();
    });
  }

 private:
  bool Connect(const AnsiString& Address) {
    bool known = Address.empty();
    // Empty means this machine and is always accepted. Any other address must match a configured
    // one, ignoring case.
    for (const TFaxServer& s : FConfig->Servers) known = known || SameText(s.Address, Address);
    if (!known) return false;
    // A job that cannot be kept must fail here, before pages are made.
    if (FConfig->Spool.empty()) throw EFaxError("No spool folder is set in " + FConfig->FileName);
    // The spool folder is created and checked for writing here, so a missing or locked folder
    // fails before any picture is read.
    std::error_code ec;
    fs::create_directories(FConfig->Spool, ec);
    if (ec || !fs::is_directory(FConfig->Spool))
      throw EFaxError("The spool folder " + FConfig->Spool + " cannot be created" + (ec ? ": " + ec.message() : ""));
    if (::access(FConfig->Spool.c_str(), W_OK | X_OK) != 0)
      throw EFaxError("The spool folder " + FConfig->Spool + " cannot be written: " + std::strerror(errno));
    FAddress = Address;
    FConnected = true;
    // A new connection starts a job with no pages.
    FPages.clear();
    return true;
  }

  void Send(const AnsiString& Number, const AnsiString& Receiver, const AnsiString& Sender, const AnsiString& Note) {
    if (!FConnected) throw EFaxError("Not connected to a fax server");
    // The checks run in this order: connection, number, then pages. An empty job with a bad number
    // therefore reports the number.
    const AnsiString number = CheckedFaxNumber(Number);
    if (FPages.empty()) throw EFaxError("The job has no pages");

    static std::atomic<unsigned> counter{0};
    // Time to the second, process id and a per-process counter, so two jobs sent within one second
    // still get different names.
    const std::string id = Stamp("%Y%m%d-%H%M%S") + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const std::string base = (fs::path(FConfig->Spool) / id).string();
    const std::string document = base + ".tif";
    const std::string partial = document + ".part";
    // Written under a ".part" name and renamed, so a spool reader never picks up a half-written
    // document.
    WriteFaxTiff(partial, FPages);
    if (std::rename(partial.c_str(), document.c_str()) != 0) {
      std::remove(partial.c_str());
      throw EFaxError("Cannot write the fax document " + document);
    }
    if (!FConfig->SendFax.empty()) {
      // HylaFAX keeps its own copy once the job is accepted.
      try {
        HandToSendFax(*FConfig, number, FAddress, document, base + ".log");
      } catch (...) {
        std::remove(document.c_str());
        throw;
      }
      std::remove(document.c_str());
    } else {
      const unsigned cp = FConfig->CodePage;
      try {
        // The description is written only after the document is in place, so a reader that finds a
        // ".job" file finds its ".tif". It names the document relative to the spool folder.
        WriteWhole(base + ".job", "Document=" + id + ".tif\n" + "Number=" + number + "\n" +
                                      "Receiver=" + OneLine(Receiver, cp) + "\n" + "Sender=" + OneLine(Sender, cp) +
                                      "\n" + "Note=" + OneLine(Note, cp) + "\n" + "Server=" + FAddress + "\n" +
                                      "Pages=" + std::to_string(FPages.size()) + "\n" +
                                      "Created=" + Stamp("%Y-%m-%d %H:%M:%S") + "\n");
      } catch (...) {
        std::remove(document.c_str());
        throw;
      }
    }
    // Pages are cleared only after success. On failure they stay, and the job stays connected, so
    // the caller may try again.
    FPages.clear();
  }

  TConfigPtr FConfig;
  bool FConnected = false;
  AnsiString FAddress;
  std::vector<TFaxPage> FPages;
};

}  // namespace

AnsiString CheckedFaxNumber(const AnsiString& Number) {
  const AnsiString number = Trim(Number);
  if (number.empty()) throw EFaxError("No fax number");
  // "+49 (30) 1234-5" passes. "-123" fails on its first character, "()" fails for lacking a digit,
  // and "12a" fails for the letter.
  const bool wellFormed =
      (std::isdigit(static_cast<unsigned char>(number[0])) || number[0] == '+' || number[0] == '(') &&
      std::all_of(number.begin(), number.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || std::strchr("+-()*#, ", c); }) &&
      std::any_of(number.begin(), number.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  if (!wellFormed) throw EFaxError("\"" + number + "\" is not a fax number");
  return number;
}

TFaxProgram::TFaxProgram() {
  // A failed read is stored rather than raised, so the object can still be created and reports the
  // reason on first use.
  Refresh();
  DefineMethod("RefreshFaxServerInfo", 0, 0, [this](TAutoArgs&) {
    Refresh();
    // Raises the new reading's error at once.
    Config();
    return Variant();
  });
  DefineProperty("FaxServerCount", [this] { return Variant(static_cast<int>(Config().Servers.size())); });
  DefineMethod("GetFaxServerInfo", 3, 3, [this](TAutoArgs& A) {
    const int index = A[0].AsInteger();
    const auto& servers = Config().Servers;
    if (index < 0 || index >= static_cast<int>(servers.size()))
      throw EFaxError("There is no fax server " + std::to_string(index));
    // The name and address go back through the by-reference arguments.
    A[1] = servers[static_cast<size_t>(index)].Name;
    A[2] = servers[static_cast<size_t>(index)].Address;
    return Variant();
  });
  DefineMethod("SendFax", 0, 0, [this](TAutoArgs&) {
    // Raises when the settings could not be read, so no job is made without them.
    Config();
    return Variant(DispatchPtr::Attach(new TFaxJob(FConfig)));
  });
}

void TFaxProgram::Refresh() {
  try {
    // On failure FConfig keeps the last good settings, but Config refuses them while the error is
    // set.
    FConfig = std::make_shared<TFaxConfig>(ReadFaxConfig(FaxConfigFileName()));
    FConfigError.clear();
  } catch (const Exception& e) {
    FConfigError = e.Message;
  }
}

const TFaxConfig& TFaxProgram::Config() const {
  // FConfig is null only when the first reading failed, and FConfigError is set then, so the
  // dereference below always has settings.
  if (!FConfigError.empty()) throw EFaxError(FConfigError);
  return *FConfig;
}

}  // namespace faxprogram
