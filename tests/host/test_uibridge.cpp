// The UI bridge between a host and the loaded plug-in, in a host of the
// test's own: the built ZKPW31C.so is opened with dlopen, so the plug-in has
// its own copy of the component library and of its UI driver, as under
// kwhost. A host that knows only the first 19 slots never hands its driver
// over; the plug-in's console driver answers then.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/AnswerUIDriver.h"
#include "host/HostUIBridge.h"
#include "src/boundary/DLLBaseCtrller.h"
#include "src/boundary/UserRun.h"
#include "tests/host/support_demo.h"

namespace {

// What the code writes to the standard error stream (the plug-in's console
// driver writes there) while Action runs.
std::string StandardErrorOf(const std::function<void()>& Action) {
  char name[] = "/tmp/kw_uibridge_stderr_XXXXXX";
  const int file = mkstemp(name);
  EXPECT_GE(file, 0);
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  try {
    Action();
  } catch (...) {
    dup2(saved, STDERR_FILENO);
    close(saved);
    throw;
  }
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(file);
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(name);
  return text.str();
}

struct TControllerDelete {
  void operator()(TDLLBaseController* Controller) const { delete static_cast<TObject*>(Controller); }
};
using TController = std::unique_ptr<TDLLBaseController, TControllerDelete>;

class UIBridge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("KWE_REGISTRY", DemoInstallation().RegistryFile.c_str(), 1);
    Library = dlopen(KW_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (Library) GetController = reinterpret_cast<TGetControllerFunction>(dlsym(Library, "GetController"));
  }

  void SetUp() override {
    ASSERT_NE(GetController, nullptr) << dlerror();
    Driver.LoadAnswers("preview => next\npreview => close\n", "answers");
    Driver.SetPreviewFolder((Shown / "pictures").string());
  }
  void TearDown() override { std::filesystem::remove_all(Shown); }

  // A controller with the host object and an opened window.
  TController OpenedController() {
    TController Ctrl(GetController());
    EXPECT_TRUE(Ctrl);
    Ctrl->Host = NewDemoHost();
    Variant Rights = VarArrayCreate({0, 1, 0, 0}, varVariant);
    Rights.PutElement({0, 0}, Variant("FEP"));
    Rights.PutElement({1, 0}, Variant(true));
    EXPECT_EQ(Ctrl->Open(VarArrayOf({Variant(kDemoAdmin), Variant("01"), Variant("DEMO"), Variant(0), Rights})), 0);
    return Ctrl;
  }

  // Previews the vouchers of one type as a person would; what the plug-in's
  // own console driver wrote meanwhile.
  std::string Preview(TDLLBaseController& Ctrl) {
    TUserRunRequest Request;
    Request.Settings = {{"edtTC001", "A2"}, {"cboTC015", Db("全部")}, {"cboTC016", Db("全部")}};
    Request.Action = "preview";
    Variant Answer = Unassigned();
    int32_t Result = -1;
    const std::string Console = StandardErrorOf([&] { Result = Ctrl.RunAsUser(UserRunRequestToVariant(Request), Answer); });
    const TUserRunResult Run = UserRunResultFromVariant(Answer);
    EXPECT_EQ(Result, 0) << Run.Reason;
    EXPECT_TRUE(Run.Done) << Run.Reason;
    EXPECT_GT(Run.Pages, 1);
    return Console;
  }

  static inline void* Library = nullptr;
  static inline TGetControllerFunction GetController = nullptr;
  std::filesystem::path Shown = std::filesystem::temp_directory_path() / ("kw_uibridge_" + std::to_string(getpid()));
  std::ostringstream Log;
  TAnswerUIDriver Driver{Log};
  // The host's driver in the host's own copy of the library.
  TUIDriverScope UseDriver{Driver};
  THostUIBridge Bridge{Driver, Log};
};

const char* const kConsoleCancelsThePreview = "[Window] 凭证预览 (TfrmVRPreview) -> Cancel";

TEST_F(UIBridge, AHostThatNeverHandsItsDriverOverLeavesThePluginOnItsConsole) {
  TController Ctrl = OpenedController();
  const std::string Console = Preview(*Ctrl);
  EXPECT_NE(Console.find(kConsoleCancelsThePreview), std::string::npos) << Console;
  // The host's driver was never asked.
  EXPECT_EQ(Log.str(), "");
  EXPECT_TRUE(Driver.PreviewPictures().empty());
}

TEST_F(UIBridge, TheHandedOverDriverRunsThePreviewUntilTakenBack) {
  TController Ctrl = OpenedController();
  Ctrl->SetUIBridge(&Bridge);
  std::string Console = Preview(*Ctrl);
  EXPECT_EQ(Console.find("[Window]"), std::string::npos) << Console;
  EXPECT_NE(Log.str().find("page 1/"), std::string::npos) << Log.str();
  EXPECT_NE(Log.str().find(" -> next\n"), std::string::npos) << Log.str();
  EXPECT_NE(Log.str().find("page 2/"), std::string::npos) << Log.str();
  EXPECT_EQ(Driver.PreviewPictures().size(), 2u);

  // Taken back: the plug-in's console answers again.
  Ctrl->SetUIBridge(nullptr);
  Console = Preview(*Ctrl);
  EXPECT_NE(Console.find(kConsoleCancelsThePreview), std::string::npos) << Console;
  EXPECT_EQ(Driver.PreviewPictures().size(), 2u);

  // A controller that goes takes its bridge back: the next one, never handed
  // the driver, does not reach a bridge its host may have freed.
  Ctrl->SetUIBridge(&Bridge);
  Ctrl.reset();
  TController Next = OpenedController();
  Console = Preview(*Next);
  EXPECT_NE(Console.find(kConsoleCancelsThePreview), std::string::npos) << Console;
  EXPECT_EQ(Driver.PreviewPictures().size(), 2u);
}

}  // namespace
