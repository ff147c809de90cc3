// The built plug-in library as a host sees it: loaded with dlopen, driven
// only through GetController and the shared controller header.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/rtl/Variant.h"
#include "src/boundary/DLLBaseCtrller.h"
#include "tests/host/support_demo.h"

namespace {

// Counts the entries of /proc/self/fd. Whatever the directory iterator itself holds open is
// counted in both calls alike, so the difference between two counts reflects only what happened in
// between.
size_t OpenFileCount() {
  size_t N = 0;
  for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd")) ++N;
  return N;
}

class LibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Taken before dlopen so that the comparison in ExportsOnlyGetControllerAndOpensNothingAtLoad
    // sees only the descriptors opened while loading.
    FilesBeforeLoad = OpenFileCount();
    // Kept mapped after dlclose, as a host keeps its plug-ins until it exits:
    // the library's load-time objects then stay reachable for the leak check.
    Handle = dlopen(KW_PLUGIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    FilesAfterLoad = OpenFileCount();
  }
  static void TearDownTestSuite() {
    // With RTLD_NODELETE the library stays mapped after this, so Handle is cleared to keep it from
    // being reused.
    if (Handle) dlclose(Handle);
    Handle = nullptr;
  }
  void SetUp() override {
    // Asserting in SetUp fails every test when the load failed, and dlerror gives the loader's
    // reason.
    ASSERT_NE(Handle, nullptr) << dlerror();
    Get = reinterpret_cast<TGetControllerFunction>(dlsym(Handle, "GetController"));
    ASSERT_NE(Get, nullptr);
  }

  // Static trampoline for TDLLNotifyEvent: Self is the fixture bound in
  // NotificationsReachTheHostsEvent, and each call appends the code and sender in arrival order.
  static void OnNotify(void* Self, int32_t Code, TDLLBaseController* Sender) {
    static_cast<LibraryTest*>(Self)->Seen.push_back({Code, Sender});
  }

  static inline void* Handle = nullptr;
  static inline size_t FilesBeforeLoad = 0;
  static inline size_t FilesAfterLoad = 0;
  TGetControllerFunction Get = nullptr;
  // Per test: gtest builds a fresh fixture for each test, so every test starts with an empty list.
  std::vector<std::pair<int32_t, TDLLBaseController*>> Seen;
};

TEST_F(LibraryTest, ExportsOnlyGetControllerAndOpensNothingAtLoad) {
  // Each name must stay hidden; dlsym answers null for a symbol the library does not export.
  for (const char* Hidden : {"DLLControllerClass", "frmVRBaseOptClass", "_Z16PluginModulePathv"})
    EXPECT_EQ(dlsym(Handle, Hidden), nullptr) << Hidden;
  EXPECT_EQ(FilesAfterLoad, FilesBeforeLoad);
}

TEST_F(LibraryTest, TheRegisteredControllerAnswersBeforeOpen) {
  // Each Get call creates a new controller owned by the caller; unique_ptr deletes it at scope
  // end.
  std::unique_ptr<TDLLBaseController> Ctrl(Get());
  std::unique_ptr<TDLLBaseController> Other(Get());
  ASSERT_NE(Ctrl, nullptr);
  EXPECT_NE(Ctrl.get(), Other.get());
  EXPECT_EQ(Ctrl->ClassName(), "TDLLVRCtrller");

  // Everything below runs without Open: each call returns its fixed default and leaves the
  // caller's Version and Info untouched.
  Ctrl->Host = "host object";
  WideString Version = u"unchanged";
  Ctrl->GetVersion(Version);
  Variant Info = 42;
  EXPECT_EQ(Ctrl->GetVisible(), 0);
  EXPECT_EQ(Ctrl->GetHandle(), 0u);
  EXPECT_EQ(Ctrl->ShowModal().AsInteger(), 2);
  EXPECT_EQ(Ctrl->GetProgramInfo(Info), -1);
  EXPECT_TRUE(Ctrl->IsWindowGone());
  EXPECT_EQ(Version, u"unchanged");
  EXPECT_EQ(Info.AsInteger(), 42);
  EXPECT_EQ(Ctrl->ResultCode, 0);
  EXPECT_TRUE(Ctrl->ResultValue.IsEmpty());
  EXPECT_EQ(Ctrl->RunCommand(5, VarArrayOf({true})), -1);
}

TEST_F(LibraryTest, NotificationsReachTheHostsEvent) {
  std::unique_ptr<TDLLBaseController> Ctrl(Get());
  Ctrl->OnNotify = TDLLNotifyEvent(&LibraryTest::OnNotify, this);
  Ctrl->DoExtraNotify();
  Ctrl->Notify(7);
  ASSERT_EQ(Seen.size(), 2u);
  // DoExtraNotify reports ncExtraNotify, and the sender is the controller itself, not a copy.
  EXPECT_EQ(Seen[0], std::make_pair(ncExtraNotify, Ctrl.get()));
  EXPECT_EQ(Seen[1], std::make_pair(int32_t{7}, Ctrl.get()));
  Ctrl.reset();  // the ordinary destructor; without a window nothing is notified
  EXPECT_EQ(Seen.size(), 2u);
}

// The library's option window is the asset voucher report's: its version
// stamp, and a picture export of real vouchers by the host's conditions.
TEST_F(LibraryTest, TheRegisteredOptionWindowRunsTheAssetVoucherReport) {
  const TDemoInstallation& Demo = DemoInstallation();
  ::setenv("KWE_REGISTRY", Demo.RegistryFile.c_str(), 1);
  std::unique_ptr<TDLLBaseController> Ctrl(Get());
  Ctrl->Host = NewDemoHost();
  // A 2 by 1 array of Variants, bounds 0..1 and 0..0: element {0,0} holds a name and {1,0} its
  // flag.
  Variant Rights = VarArrayCreate({0, 1, 0, 0}, varVariant);
  Rights.PutElement({0, 0}, AnsiString("FEP"));
  Rights.PutElement({1, 0}, true);
  ASSERT_EQ(Ctrl->Open(VarArrayOf({AnsiString("DS"), AnsiString("01"), AnsiString("DEMO"), 0, Rights})), 0);
  WideString Version;
  Ctrl->GetVersion(Version);
  EXPECT_EQ(Version, u"900202-2.1.1.0");

  const std::filesystem::path Pictures = std::filesystem::path(Demo.Folder.c_str()) / "library_pictures";
  std::filesystem::create_directories(Pictures);
  EXPECT_EQ(Ctrl->RunCommand(11, VarArrayOf({VarArrayOf({"A1"}), 0, AnsiString((Pictures / "page").string()), 30})),
            0);
  size_t Files = 0;
  // Adding the bool counts 1 per .bmp file, so other files left in the folder are ignored.
  for (const auto& Entry : std::filesystem::directory_iterator(Pictures)) Files += Entry.path().extension() == ".bmp";
  EXPECT_GT(Files, 0u);
  // FreeWindow must leave IsWindowGone true, the same state as before Open.
  Ctrl->FreeWindow();
  EXPECT_TRUE(Ctrl->IsWindowGone());
  ::unsetenv("KWE_REGISTRY");
}

}  // namespace
