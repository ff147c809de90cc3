// kwhost: the host client stand-in on the command line. It loads the report
// plug-in, gives its controller the host automation object and drives it
// through the controller's operations, printing what the plug-in answers.
// See `kwhost --help` and docs/host.md.

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "appserver/SqlBackend.h"
#include "host/AnswerUIDriver.h"
#include "host/BulkExport.h"
#include "host/HostManager.h"
#include "host/HostUIBridge.h"
#include "platform/com/ComObj.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Variant.h"
#include "src/boundary/DLLBaseCtrller.h"
#include "src/boundary/UserRun.h"

namespace {

// Exit codes a script can rely on.
enum TExitCode {
  // Codes a script can test; exNotDone covers both a nonzero result from the plug-in and a run
  // result whose Done is false.
  exDone = 0,
  exNoPlugin = 1,
  exUsage = 2,
  exOpenFailed = 3,
  exNotDone = 4,
  exError = 5,
  exUnanswered = 6,
  exCancelled = 7,
};

// Printed as it stands by --help; its defaults and rules have to agree with TOptions, ParseOptions
// and UserRunRequest.
const char* const kUsage = R"(Usage: kwhost [OPTIONS] COMMAND [ARGUMENTS]

Loads the report plug-in, calls its GetController, writes the host object
"CortanWorkCenter.Manager" into the controller, assigns the notification
event and opens the option window with the session's parameters; then runs
COMMAND and destroys the controller.

Commands:
  check                  the controller's answers before Open (GetVisible,
                         GetHandle, ShowModal, GetProgramInfo, IsWindowGone,
                         GetVersion),
                         then Open, show, hide and free the window
  version                the window's version stamp
  info                   the program information: user, company, program
                         code, program name
  conditions [--mode N] [--by-name] [VALUE | NAME=VALUE]...
                         hands the window a run request (RunConditions):
                         mode N (default 1) and the values, or with --by-name
                         the control names and their values
  command N [ARG]...     RunCommand(N, [ARG, ...]); 5: [preview], 6: [preview,
                         conditions], 11: [conditions, kind, prefix, dpi]
  free                   shows the window, then frees it (FreeWindow)
  run [--set NAME=VALUE]... (--print | --preview | --export KIND --out FOLDER)
                         runs the report as a person would in the option
                         window: each value is typed into the control of that
                         name (its exit check runs), then the print or preview
                         button is pressed, or the pages are written as files
                         of KIND (bmp, jpg, gif, pdf, png) into FOLDER.
                         VALUE: a text for an edit, an item's text for a combo
                         box or radio group, true or false for a check box,
                         BEGIN..END or A,B,C for a selection panel.
                         --dpi N sets the pictures' resolution (default 96).
                         Prints "done: P pages" (and the files); a run the
                         window refuses prints the reason (exit code 4)
  export --pdf FILE [--set NAME=VALUE]... [--count-prints]
                         the bulk run: the conditions typed into the option
                         window as for run, the same statement and layout,
                         all pages written as one vector PDF document FILE
                         (replaced only by a complete document). Shows the
                         pages generated and written on a terminal and ends
                         with "done: V vouchers, P pages, S seconds, B bytes
                         in FILE". --count-prints counts the vouchers as
                         printed, as printing does; otherwise nothing is
                         counted. SIGINT or SIGTERM (Ctrl+C) stops the run
                         between pages: no FILE is written, an older one
                         stays ("kwhost: cancelled", exit code 7); a second
                         one ends kwhost at once

Values and arguments: true, false, null, whole numbers, [a,b,...] arrays
(nested), "quoted text"; anything else is text.

Options:
  --plugin PATH          the plug-in library (default: ZKPW31C.so next to kwhost,
                         else ../lib/kwvoucher/ZKPW31C.so of an installation)
  --install FOLDER       the installation (TandrilS.ini names the company
                         databases; its registry.ini is used when KWE_REGISTRY
                         is not set). Default: the registry's ServerPath
  --user CODE            user code (default DS)
  --company CODE         company code (default 01)
  --company-db NAME      company database (default DEMO)
  --rights LIST          function switches NAME=Y|N separated by "," (default FEP=Y)
  --version-type N       the host's VersionType (default 1)
  --product-id N         the host's ProductID (default 1)
  --messages FILE        the host's message catalogue from FILE instead of the
                         built-in one (same format as host/messages/messages.txt)
  --answers FILE         answers for the questions of the host and the plug-in
                         (pick lists, dates, messages); see docs/host.md
  --strict               a question the answers file does not answer fails the run
  --preview-folder DIR   each turn of a preview window writes the page shown
                         there as preview-NNN.png; the window's commands come
                         from the answers file ("preview => next", ...), then
                         from the terminal; see docs/host.md
  --verbose              print every notification and service request, and
                         for run and export the statement sent to the server
                         ("SQL: ...")
  --help                 this text
  --version              kwhost's version

Exit codes:
  0 done   1 the plug-in cannot be loaded   2 usage error   3 Open failed
  4 the plug-in answered that the operation was not done   5 an error was raised
  6 a question had no answer (--strict)   7 cancelled by SIGINT or SIGTERM (export)
)";

// An empty Plugin or Install is resolved later, from DefaultPluginPath or the registry; the other
// defaults are those named in the usage text.
struct TOptions {
  AnsiString Plugin;
  AnsiString Install;
  AnsiString User = "DS";
  AnsiString Company = "01";
  AnsiString CompanyDb = "DEMO";
  AnsiString Rights = "FEP=Y";
  int VersionType = 1;
  int ProductID = 1;
  AnsiString Answers;
  AnsiString PreviewFolder;
  AnsiString Messages;
  bool Strict = false;
  bool Verbose = false;
  AnsiString Command;
  std::vector<AnsiString> Arguments;
};

// Thrown for every command-line mistake; Main turns it into exit code 2 with a hint to run --help,
// whether it comes before or after the plug-in loads.
class EUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The console shows UTF-8; texts of the plug-in are in the ANSI code page.
std::string Shown(const AnsiString& Ansi) { return AnsiToUtf8(Ansi); }

// ---- Values from the command line --------------------------------------------

Variant ParseValue(const std::string& Text);

// Splits the inside of "[...]" at the commas of its own level.
std::vector<std::string> SplitTopLevel(const std::string& Inner) {
  std::vector<std::string> parts;
  // Inner text made of blanks only is an empty array, so "[]" and "[ ]" give no items, not one
  // empty item.
  if (Inner.find_first_not_of(' ') == std::string::npos) return parts;
  int depth = 0;
  bool quoted = false;
  std::string current;
  for (char c : Inner) {
    // A quote toggles quoted mode, and inside it brackets and commas are plain text, so the inner
    // text 1,[2,3],"a,b" splits into 1, [2,3] and "a,b".
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '[') ++depth;
    if (!quoted && c == ']') --depth;
    if (!quoted && depth == 0 && c == ',') {
      parts.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  // An odd number of quotes or unmatched brackets leaves quoted true or depth nonzero once the
  // text ends.
  if (quoted || depth != 0) throw EUsage("unbalanced brackets or quotes in \"[" + Inner + "]\"");
  parts.push_back(current);
  return parts;
}

// Tests run in a fixed order: true, false and null come first, then quoted text, arrays and whole
// numbers, so "\"12\"" stays text and "12" becomes a number. Whatever remains is text.
Variant ParseValue(const std::string& Raw) {
  std::string text = Raw;
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text == "true") return Variant(true);
  if (text == "false") return Variant(false);
  if (text == "null") return Null();
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return Variant(Utf8ToAnsi(text.substr(1, text.size() - 2)));
  if (!text.empty() && text.front() == '[') {
    if (text.back() != ']') throw EUsage("an array ends with \"]\": " + text);
    std::vector<Variant> items;
    // Each top-level part is parsed again, so nested arrays such as [1,[2,"x"]] keep their
    // structure.
    for (const std::string& part : SplitTopLevel(text.substr(1, text.size() - 2))) items.push_back(ParseValue(part));
    return VarArrayOf(items);
  }
  int number;
  if (TryStrToInt(text, number)) return Variant(number);
  return Variant(Utf8ToAnsi(text));
}

// The function switches: row 0 the names, row 1 the flags.
Variant ParseRights(const AnsiString& List) {
  std::vector<std::pair<AnsiString, bool>> switches;
  for (const std::string& item : SplitTopLevel(List)) {
    AnsiString entry = Trim(item);
    if (entry.empty()) continue;
    size_t eq = entry.find('=');
    AnsiString flag = eq == AnsiString::npos ? AnsiString() : UpperCase(Trim(entry.substr(eq + 1)));
    if (eq == AnsiString::npos || eq == 0 || (flag != "Y" && flag != "N"))
      throw EUsage("--rights takes NAME=Y or NAME=N separated by \",\", not \"" + entry + "\"");
    switches.push_back({Trim(entry.substr(0, eq)), flag == "Y"});
  }
  if (switches.empty()) throw EUsage("--rights needs at least one NAME=Y|N");
  // The bounds give a 2-by-N table: the first index picks the row, 0 for names and 1 for flags,
  // and the second index picks the switch.
  Variant table = VarArrayCreate({0, 1, 0, static_cast<int>(switches.size()) - 1}, varVariant);
  for (size_t i = 0; i < switches.size(); ++i) {
    table.PutElement({0, static_cast<int>(i)}, Variant(switches[i].first));
    table.PutElement({1, static_cast<int>(i)}, Variant(switches[i].second));
  }
  return table;
}

// A value as a person reads it.
std::string Describe(const Variant& V) {
  if (V.IsEmpty()) return "Unassigned";
  if (V.IsNull()) return "Null";
  if (V.IsArray()) {
    if (VarArrayDimCount(V) != 1) return "(array of " + std::to_string(VarArrayDimCount(V)) + " dimensions)";
    std::string out = "[";
    for (int i = VarArrayLowBound(V, 1); i <= VarArrayHighBound(V, 1); ++i) {
      if (i > VarArrayLowBound(V, 1)) out += ", ";
      out += Describe(V.GetElement({i}));
    }
    return out + "]";
  }
  if (VarIsDispatch(V)) return "(automation object)";
  if (VarIsStr(V)) return "\"" + Shown(VarToStr(V)) + "\"";
  // Booleans are tested after strings and before the general case, so they print as true or false
  // rather than as VarToStr's form.
  if ((V.VarType() & varTypeMask) == varBoolean) return V.AsBoolean() ? "true" : "false";
  return Shown(VarToStr(V));
}

// ---- Options ------------------------------------------------------------------

TUserRunRequest UserRunRequest(const TOptions& O);

int IntOption(const std::string& Name, const std::string& Value) {
  int number;
  if (!TryStrToInt(Value, number)) throw EUsage(Name + " takes a whole number, not \"" + Value + "\"");
  return number;
}

// Options are read only up to the first argument that does not start with "--". That argument is
// the command, and everything after it, including "--" words, goes to Arguments unread. Help and
// Version are out-parameters so that Main can answer them before anything else is checked.
TOptions ParseOptions(int Argc, char** Argv, bool& Help, bool& Version) {
  TOptions options;
  Help = false;
  Version = false;
  int i = 1;
  // Shares the loop index i and steps it past the option's value, so "--user DS" uses two
  // arguments.
  auto value = [&](const std::string& Name) -> std::string {
    if (i + 1 >= Argc) throw EUsage(Name + " needs a value");
    return Argv[++i];
  };
  for (; i < Argc; ++i) {
    const std::string arg = Argv[i];
    if (arg.rfind("--", 0) != 0) break;
    if (arg == "--help") Help = true;
    else if (arg == "--version") Version = true;
    else if (arg == "--plugin") options.Plugin = value(arg);
    else if (arg == "--install") options.Install = value(arg);
    else if (arg == "--user") options.User = Utf8ToAnsi(value(arg));
    else if (arg == "--company") options.Company = Utf8ToAnsi(value(arg));
    else if (arg == "--company-db") options.CompanyDb = value(arg);
    else if (arg == "--rights") options.Rights = value(arg);
    else if (arg == "--version-type") options.VersionType = IntOption(arg, value(arg));
    else if (arg == "--product-id") options.ProductID = IntOption(arg, value(arg));
    else if (arg == "--answers") options.Answers = value(arg);
    else if (arg == "--preview-folder") options.PreviewFolder = value(arg);
    else if (arg == "--messages") options.Messages = value(arg);
    else if (arg == "--strict") options.Strict = true;
    else if (arg == "--verbose") options.Verbose = true;
    else throw EUsage("unknown option " + arg);
  }
  // --help and --version need no command, and the command checks below are skipped for them.
  if (Help || Version) return options;
  if (i == Argc) throw EUsage("no command given");
  options.Command = Argv[i++];
  for (; i < Argc; ++i) options.Arguments.push_back(Argv[i]);
  static const char* const kCommands[] = {"check", "version", "info", "conditions", "command", "free", "run", "export"};
  bool known = false;
  for (const char* c : kCommands) known = known || options.Command == c;
  if (!known) throw EUsage("unknown command " + options.Command);
  // The request built here is discarded; a second build happens in RunAsUser.
  if (options.Command == "run" || options.Command == "export") UserRunRequest(options);  // usage errors before the plug-in loads
  // The three session values reach OpenWindow's parameter array, and none may be empty even when
  // given explicitly, as in --user "".
  if (options.User.empty() || options.Company.empty() || options.CompanyDb.empty())
    throw EUsage("--user, --company and --company-db must not be empty");
  return options;
}

// ---- The run ------------------------------------------------------------------

const char* NotificationName(int32_t Code) {
  switch (Code) {
    case ncWindowCreated: return "window created";
    case ncWindowShow: return "window shown";
    case ncWindowHide: return "window hidden";
    case ncWindowDestroy: return "window destroyed";
    case ncExtraNotify: return "extra notification";
    default: return "unknown notification";
  }
}

// Records every notification code, whatever the verbosity. OnNotify is static and gets the TRun
// through Self, which Main registers with TDLLNotifyEvent.
struct TRun {
  TOptions Options;
  std::vector<int32_t> Notifications;

  static void OnNotify(void* Self, int32_t Code, TDLLBaseController* Sender) {
    auto* run = static_cast<TRun*>(Self);
    run->Notifications.push_back(Code);
    if (run->Options.Verbose) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(Code));
      std::cout << "notify " << hex << " (" << NotificationName(Code) << ")" << std::endl;
    }
  }
};

// Beside kwhost (the build tree), else where an installation keeps it.
AnsiString DefaultPluginPath() {
  const AnsiString folder = IncludeTrailingPathDelimiter(ExtractFilePath(GetExecutablePath()));
  const AnsiString beside = folder + "ZKPW31C.so";
  const AnsiString installed = folder + "../lib/kwvoucher/ZKPW31C.so";
  // The path beside kwhost wins when that file exists and also when neither file exists, so the
  // load error then names the build-tree path.
  return FileExists(beside) || !FileExists(installed) ? beside : installed;
}

// Empty when the key cannot be opened. An empty ServerPath falls back to ClientPath.
AnsiString InstallationFromRegistry() {
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly("Software\\KWE\\Tandril")) return AnsiString();
  AnsiString folder = registry.ReadString("ServerPath");
  return folder.empty() ? registry.ReadString("ClientPath") : folder;
}

// Destroys the controller through its root class. The controller's own
// class information stays inside the plug-in (it exports only
// GetController), so the host must not let the compiler expand the
// controller's inline destructor, which refers to it; the virtual destructor
// of the root class reaches the same code.
struct TControllerDelete {
  void operator()(TDLLBaseController* Controller) const { delete static_cast<TObject*>(Controller); }
};

const char* YesNo(bool B) { return B ? "true" : "false"; }

// Open with the session's parameters; prints the answer.
int32_t OpenWindow(TDLLBaseController& Ctrl, const TOptions& O) {
  Variant params = VarArrayOf({Variant(O.User), Variant(O.Company), Variant(O.CompanyDb), Variant(0),
                               ParseRights(O.Rights)});
  int32_t result = Ctrl.Open(params);
  std::cout << "Open: " << result << (result == 0 ? "" : " (the window was not initialised)") << std::endl;
  return result;
}

// Builds ["", [mode, [byName, values]]]. For example, "conditions 5 x" gives ["", [1, [false, [5,
// "x"]]]]. With --by-name, values becomes [names, values], and each name is a pair ["", NAME].
Variant RunRequest(const std::vector<AnsiString>& Arguments) {
  int mode = 1;
  bool byName = false;
  std::vector<Variant> names, values;
  for (size_t i = 0; i < Arguments.size(); ++i) {
    const std::string arg = Arguments[i];
    if (arg == "--mode") {
      if (i + 1 == Arguments.size()) throw EUsage("--mode needs a value");
      // --mode may come anywhere among the values; a later --mode replaces an earlier one.
      mode = IntOption(arg, Arguments[++i]);
    } else if (arg == "--by-name") {
      byName = true;
    } else if (byName) {
      size_t eq = arg.find('=');
      if (eq == std::string::npos || eq == 0) throw EUsage("with --by-name each value is NAME=VALUE, not \"" + arg + "\"");
      names.push_back(VarArrayOf({Variant(""), Variant(AnsiString(arg.substr(0, eq)))}));
      values.push_back(ParseValue(arg.substr(eq + 1)));
    } else {
      values.push_back(ParseValue(arg));
    }
  }
  // A value given before --by-name has no name, so the counts differ. For example, "5 --by-name
  // A=1" gives two values and one name.
  if (byName && names.size() != values.size()) throw EUsage("--by-name comes before the values it names");
  Variant v = byName ? VarArrayOf({VarArrayOf(names), VarArrayOf(values)}) : VarArrayOf(values);
  return VarArrayOf({Variant(""), VarArrayOf({Variant(mode), VarArrayOf({Variant(byName), v})})});
}

// The arguments of run or export as the plug-in's run request.
TUserRunRequest UserRunRequest(const TOptions& O) {
  TUserRunRequest Request;
  const bool bulk = O.Command == "export";
  const std::vector<AnsiString>& A = O.Arguments;
  auto value = [&](size_t& i) -> AnsiString {
    if (i + 1 >= A.size()) throw EUsage(A[i] + " needs a value");
    return A[++i];
  };
  auto action = [&](const char* Name) {
    // A second action flag, such as --print after --preview, is an error instead of replacing the
    // first.
    if (!Request.Action.empty()) throw EUsage("run takes one of --print, --preview and --export");
    Request.Action = Name;
  };
  for (size_t i = 0; i < A.size(); ++i) {
    const std::string arg = A[i];
    if (arg == "--set") {
      const AnsiString setting = value(i);
      const size_t eq = setting.find('=');
      if (eq == AnsiString::npos || eq == 0) throw EUsage("--set takes NAME=VALUE, not \"" + setting + "\"");
      // The name is trimmed and the value is not, so "--set A= x" sets " x". The value is
      // converted from UTF-8 to the ANSI code page.
      Request.Settings.push_back({Trim(setting.substr(0, eq)), Utf8ToAnsi(setting.substr(eq + 1))});
    } else if (bulk && arg == "--pdf") {
      Request.Target = value(i);
    } else if (bulk && arg == "--count-prints") {
      Request.CountPrints = true;
    } else if (bulk) {
      throw EUsage("export does not take " + arg);
    } else if (arg == "--print") {
      action("print");
    } else if (arg == "--preview") {
      action("preview");
    } else if (arg == "--export") {
      action("export");
      // The kind is compared in lower case, so --export PDF is accepted and stored as "pdf".
      Request.Kind = LowerCase(value(i));
      if (Request.Kind != "bmp" && Request.Kind != "jpg" && Request.Kind != "gif" && Request.Kind != "pdf" &&
          Request.Kind != "png")
        throw EUsage("--export takes bmp, jpg, gif, pdf or png, not \"" + Request.Kind + "\"");
    } else if (arg == "--out") {
      Request.Folder = value(i);
    } else if (arg == "--dpi") {
      Request.Dpi = IntOption(arg, value(i));
      if (Request.Dpi <= 0) throw EUsage("--dpi takes a positive number");
    } else {
      throw EUsage("run does not take " + arg);
    }
  }
  if (bulk) {
    if (Request.Target.empty()) throw EUsage("export needs --pdf FILE");
    Request.Action = "bulk";
  }
  if (Request.Action.empty()) throw EUsage("run needs --print, --preview or --export KIND --out FOLDER");
  if (Request.Action == "export" && Request.Folder.empty()) throw EUsage("--export needs --out FOLDER");
  if (Request.Action != "export" && !Request.Folder.empty()) throw EUsage("--out goes with --export");
  // Progress is shown only when stderr is a terminal, so redirected logs carry no progress output.
  Request.Progress = isatty(STDERR_FILENO) != 0;
  return Request;
}

int RunAsUser(TDLLBaseController& Ctrl, TRun& Run) {
  const TOptions& O = Run.Options;
  TUserRunRequest Request = UserRunRequest(O);
  const bool bulk = Request.Action == "bulk";
  // The signal scope exists only for a bulk run; print, preview and export keep the default signal
  // handling.
  std::unique_ptr<TCancelOnSignals> cancel;
  if (bulk) {
    cancel = std::make_unique<TCancelOnSignals>();
    Request.CancelFlag = cancel->Flag();
  }
  Variant answer = Unassigned();
  const auto started = std::chrono::steady_clock::now();
  const int32_t result = Ctrl.RunAsUser(UserRunRequestToVariant(Request), answer);
  // The time covers only the plug-in's run, not the building of the request or the reading of the
  // answer.
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
  // Restores the earlier handlers as soon as the run returns, so a later Ctrl+C ends kwhost as
  // usual.
  cancel.reset();
  const TUserRunResult Result = UserRunResultFromVariant(answer);
  if (O.Verbose && !Result.Statement.empty()) std::cout << "SQL: " << Shown(Result.Statement) << std::endl;
  // Checked before Done, so a cancelled export exits with 7 rather than with the 4 of an
  // unfinished run.
  if (bulk && Result.Cancelled) {
    std::cerr << "kwhost: cancelled" << std::endl;
    return exCancelled;
  }
  if (result != 0 || !Result.Done) {
    std::cerr << "kwhost: not done: " << Shown(Result.Reason) << std::endl;
    return exNotDone;
  }
  if (bulk) {
    std::cout << BulkSummary(Result, seconds.count(), Request.Target) << std::endl;
    return exDone;
  }
  std::cout << "done: " << Result.Pages << (Result.Pages == 1 ? " page" : " pages");
  // Only --export writes files into a folder; print and preview report pages alone.
  if (Request.Action == "export") std::cout << ", " << Result.Files.size() << " files in " << Request.Folder;
  std::cout << std::endl;
  if (O.Verbose)
    for (const AnsiString& File : Result.Files) std::cout << "file: " << Shown(File) << std::endl;
  return exDone;
}

// Every command except check opens the window first and stops with exOpenFailed when Open answers
// nonzero. Each branch checks its own arguments, because ParseOptions only checks the command
// name.
int RunCommand(TDLLBaseController& Ctrl, TRun& Run) {
  const TOptions& O = Run.Options;
  if (O.Command == "check") {
    Variant info = Unassigned();
    // GetVersion leaves its result as it was when there is no window.
    const WideString marker = u"\x01";
    WideString version = marker;
    Ctrl.GetVersion(version);
    // These calls run before Open, so what they print is the controller's behaviour with no
    // window.
    std::cout << "before Open: GetVisible=" << YesNo(Ctrl.GetVisible() != 0) << " GetHandle=" << Ctrl.GetHandle()
              << " ShowModal=" << Describe(Ctrl.ShowModal()) << " GetProgramInfo=" << Ctrl.GetProgramInfo(info)
              << " IsWindowGone=" << YesNo(Ctrl.IsWindowGone())
              << " GetVersion=" << (version == marker ? std::string("untouched") : WideToUtf8(version)) << std::endl;
    if (OpenWindow(Ctrl, O) != 0) return exOpenFailed;
    // -1 and 0 are passed as the shown and hidden values, and GetVisible is read back after each
    // one.
    Ctrl.SetVisible(-1);
    std::cout << "SetVisible(true): GetVisible=" << YesNo(Ctrl.GetVisible() != 0) << std::endl;
    Ctrl.SetVisible(0);
    std::cout << "SetVisible(false): GetVisible=" << YesNo(Ctrl.GetVisible() != 0) << std::endl;
    Ctrl.FreeWindow();
    std::cout << "FreeWindow: IsWindowGone=" << YesNo(Ctrl.IsWindowGone()) << " ResultCode=" << Ctrl.ResultCode
              << " ResultValue=" << Describe(Ctrl.ResultValue) << std::endl;
    return exDone;
  }

  if (OpenWindow(Ctrl, O) != 0) return exOpenFailed;
  if (O.Command == "version") {
    if (!O.Arguments.empty()) throw EUsage("version takes no arguments");
    WideString version;
    Ctrl.GetVersion(version);
    std::cout << "version: " << WideToUtf8(version) << std::endl;
    return exDone;
  }
  if (O.Command == "info") {
    if (!O.Arguments.empty()) throw EUsage("info takes no arguments");
    Variant info = Unassigned();
    int32_t result = Ctrl.GetProgramInfo(info);
    if (result != 0 || !info.IsArray()) {
      std::cout << "GetProgramInfo: " << result << " (no program information)" << std::endl;
      return exNotDone;
    }
    static const char* const kNames[] = {"user", "company", "program code", "program name"};
    // Reads indexes 0 to 3 and stops early at the array's high bound, so a shorter array prints
    // fewer lines.
    for (int i = 0; i < 4 && i <= VarArrayHighBound(info, 1); ++i)
      std::cout << kNames[i] << ": " << Shown(VarToStr(info.GetElement({i}))) << std::endl;
    return exDone;
  }
  if (O.Command == "conditions") {
    int32_t result = Ctrl.RunConditions(RunRequest(O.Arguments));
    std::cout << "RunConditions: " << result << (result == 0 ? " (done)" : " (not done)") << std::endl;
    return result == 0 ? exDone : exNotDone;
  }
  // RunAsUser parses the arguments again, and any usage error was already raised in ParseOptions.
  if (O.Command == "run" || O.Command == "export") return RunAsUser(Ctrl, Run);
  if (O.Command == "command") {
    if (O.Arguments.empty()) throw EUsage("command needs the command number");
    const int number = IntOption("command", O.Arguments[0]);
    std::vector<Variant> args;
    // The first argument is the command number and the rest are parsed as values, so "command 6
    // true [1,2]" passes [true, [1, 2]].
    for (size_t i = 1; i < O.Arguments.size(); ++i) args.push_back(ParseValue(O.Arguments[i]));
    int32_t result = Ctrl.RunCommand(number, VarArrayOf(args));
    std::cout << "RunCommand(" << number << "): " << result << (result == 0 ? " (done)" : " (not done)") << std::endl;
    return result == 0 ? exDone : exNotDone;
  }
  // free
  if (!O.Arguments.empty()) throw EUsage("free takes no arguments");
  Ctrl.SetVisible(-1);
  Ctrl.FreeWindow();
  std::cout << "FreeWindow: IsWindowGone=" << YesNo(Ctrl.IsWindowGone()) << " ResultCode=" << Ctrl.ResultCode
            << " ResultValue=" << Describe(Ctrl.ResultValue) << std::endl;
  return exDone;
}

// The steps run in order: options, help and version, the installation, the answer driver, the
// message catalogue, loading the plug-in, registering the host object, then the controller and the
// command. A failure before the plug-in loads returns at once with its own exit code.
int Main(int Argc, char** Argv) {
  TRun run;
  bool help = false, version = false;
  try {
    run.Options = ParseOptions(Argc, Argv, help, version);
  } catch (const EUsage& e) {
    std::cerr << "kwhost: " << e.what() << " (kwhost --help lists the commands and options)" << std::endl;
    return exUsage;
  }
  if (help) {
    std::cout << kUsage;
    return exDone;
  }
  if (version) {
    std::cout << "kwhost " << KW_PRODUCT_VERSION << std::endl;
    return exDone;
  }
  TOptions& O = run.Options;

  // The installation: the plug-in in this process reads the registry too.
  if (!O.Install.empty()) {
    if (!DirectoryExists(O.Install)) {
      std::cerr << "kwhost: the installation folder " << O.Install << " does not exist" << std::endl;
      return exUsage;
    }
    const AnsiString registry = IncludeTrailingPathDelimiter(O.Install) + "registry.ini";
    // An existing KWE_REGISTRY is left alone, and the variable is set only when the installation
    // has a registry.ini.
    if (!std::getenv("KWE_REGISTRY") && FileExists(registry)) setenv("KWE_REGISTRY", registry.c_str(), 1);
  }
  // Without --install the folder comes from the registry, and it may be empty when no key is
  // found.
  const AnsiString install = O.Install.empty() ? InstallationFromRegistry() : O.Install;

  // The driver writes each question and its answer to stderr, so stdout holds only the command's
  // results.
  TAnswerUIDriver driver(std::cerr);
  driver.SetStrict(O.Strict);
  driver.SetPreviewFolder(O.PreviewFolder);
  // A person at the terminal types the preview's commands the answers lack.
  if (!O.Strict && isatty(STDIN_FILENO)) driver.SetTerminal(&std::cin);
  if (!O.Answers.empty()) {
    try {
      driver.LoadAnswersFile(O.Answers);
    } catch (const Exception& e) {
      std::cerr << "kwhost: " << e.Message << std::endl;
      return exUsage;
    }
  }
  TUIDriverScope useDriver(driver);
  std::shared_ptr<const TMessageCatalogue> catalogue;
  if (!O.Messages.empty()) {
    try {
      catalogue = std::make_shared<const TMessageCatalogue>(TMessageCatalogue::LoadFromFile(O.Messages));
    } catch (const Exception& e) {
      std::cerr << "kwhost: " << Shown(e.Message) << std::endl;
      return exUsage;
    }
  }

  const AnsiString pluginPath = O.Plugin.empty() ? DefaultPluginPath() : O.Plugin;
  // RTLD_NOW resolves every symbol while loading, so a missing dependency fails here; RTLD_LOCAL
  // keeps the plug-in's symbols out of the global namespace.
  void* handle = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    std::cerr << "kwhost: cannot load the plug-in " << pluginPath << ": " << (why ? why : "unknown reason") << std::endl;
    return exNoPlugin;
  }
  auto getController = reinterpret_cast<TGetControllerFunction>(dlsym(handle, "GetController"));
  if (!getController) {
    std::cerr << "kwhost: the plug-in " << pluginPath << " exports no GetController" << std::endl;
    return exNoPlugin;
  }
  // The library stays loaded until the process ends: objects it made may
  // outlive the controller (values the host keeps), and unloading it gains
  // nothing for one run.

  int code = exDone;
  try {
    THostSettings settings;
    // The database settings are read from the installation folder found above.
    settings.Database = ReadServerDatabaseConfig(install);
    settings.UserCode = O.User;
    settings.CompanyCode = O.Company;
    settings.CompanyDatabase = O.CompanyDb;
    settings.VersionType = O.VersionType;
    settings.ProductID = O.ProductID;
    settings.Catalogue = catalogue;
    if (!install.empty()) {
      settings.PackageFolders.push_back(install);
      // Both the installation folder and its S_PKG subfolder are searched for packages.
      settings.PackageFolders.push_back(IncludeTrailingPathDelimiter(install) + "S_PKG");
    }
    const bool verbose = O.Verbose;
    // Captures verbose by value, because the callback is stored in the settings and may be called
    // after this scope.
    settings.OnServiceRequest = [verbose](const AnsiString& Line) {
      if (verbose) std::cout << "host: " << Shown(Line) << std::endl;
    };
    RegisterHostManager(settings);
    // Creates the host automation object through the registration made just before; the controller
    // receives it at ctrl->Host.
    Variant host = CreateOleObject(HostClassName);

    // The plug-in's own questions and windows go to this driver too; the
    // bridge outlives the controller, which takes it back when destroyed.
    THostUIBridge bridge(driver, std::cerr);
    // The custom deleter makes both ctrl.reset() and an early return destroy the controller
    // through TObject. Because the bridge is declared first, C++ destroys it after the controller.
    std::unique_ptr<TDLLBaseController, TControllerDelete> ctrl(getController());
    if (!ctrl) {
      std::cerr << "kwhost: GetController answered no controller" << std::endl;
      return exNoPlugin;
    }
    // The bridge is handed over before Host, OnNotify and the command, so questions asked while
    // they run already reach the driver.
    ctrl->SetUIBridge(&bridge);
    if (O.Verbose) std::cout << "controller: " << ctrl->ClassName() << std::endl;
    ctrl->Host = host;
    ctrl->OnNotify = TDLLNotifyEvent(&TRun::OnNotify, &run);
    code = RunCommand(*ctrl, run);
    ctrl.reset();  // a window still open is freed first: the host hears 0x130
  } catch (const EUsage& e) {
    std::cerr << "kwhost: " << e.what() << " (kwhost --help lists the commands and options)" << std::endl;
    return exUsage;
  } catch (const Exception& e) {
    std::cerr << "kwhost: " << e.ClassName() << ": " << Shown(e.Message) << std::endl;
    return exError;
  } catch (const std::exception& e) {
    std::cerr << "kwhost: " << e.what() << std::endl;
    return exError;
  }
  if (!driver.Unanswered().empty()) {
    for (const AnsiString& q : driver.Unanswered()) std::cerr << "kwhost: no answer for " << Shown(q) << std::endl;
    // Unanswered questions are always listed. Only a run that otherwise succeeded becomes exit
    // code 6, and an earlier failure keeps its own code.
    if (code == exDone) code = exUnanswered;
  }
  return code;
}

}  // namespace

int main(int Argc, char** Argv) { return Main(Argc, Argv); }
