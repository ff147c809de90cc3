// The run request and its answer as they cross the plug-in boundary: every
// field comes back as it was sent, and the arrays of an older host or
// plug-in (without the fields appended since) read as the defaults of the
// fields they lack.

#include <gtest/gtest.h>

#include <atomic>

#include "platform/rtl/Variant.h"
#include "src/boundary/UserRun.h"

namespace {

TEST(UserRunVariants, EveryFieldComesBack) {
  std::atomic<bool> cancel{false};
  TUserRunRequest request;
  request.Settings = {{"edtTC001", "A1"}, {"splTC002", "1..9"}};
  request.Action = "bulk";
  request.Kind = "png";
  request.Folder = "/tmp/pages";
  request.Dpi = 150;
  request.Progress = true;
  request.Target = "/tmp/all.pdf";
  request.CountPrints = true;
  request.CancelFlag = &cancel;
  const TUserRunRequest read = UserRunRequestFromVariant(UserRunRequestToVariant(request));
  ASSERT_EQ(read.Settings.size(), 2u);
  EXPECT_EQ(read.Settings[1].Name, "splTC002");
  EXPECT_EQ(read.Settings[1].Value, "1..9");
  EXPECT_EQ(read.Action, "bulk");
  EXPECT_EQ(read.Kind, "png");
  EXPECT_EQ(read.Folder, "/tmp/pages");
  EXPECT_EQ(read.Dpi, 150);
  EXPECT_TRUE(read.Progress);
  EXPECT_EQ(read.Target, "/tmp/all.pdf");
  EXPECT_TRUE(read.CountPrints);
  // The same flag: setting it is seen through what was read.
  ASSERT_EQ(read.CancelFlag, &cancel);
  cancel = true;
  EXPECT_TRUE(read.CancelFlag->load());

  TUserRunResult result;
  result.Done = true;
  result.Reason = "why";
  result.Messages = {"[Error] a", "[Warning] b"};
  result.Statement = "SELECT 1";
  result.Pages = 12;
  result.Files = {"/tmp/all.pdf"};
  result.Vouchers = 10;
  result.Bytes = int64_t{5} << 32;  // beyond 32 bits
  result.Cancelled = true;
  const TUserRunResult back = UserRunResultFromVariant(UserRunResultToVariant(result));
  EXPECT_TRUE(back.Done);
  EXPECT_EQ(back.Reason, "why");
  EXPECT_EQ(back.Messages, result.Messages);
  EXPECT_EQ(back.Statement, "SELECT 1");
  EXPECT_EQ(back.Pages, 12);
  EXPECT_EQ(back.Files, result.Files);
  EXPECT_EQ(back.Vouchers, 10);
  EXPECT_EQ(back.Bytes, int64_t{5} << 32);
  EXPECT_TRUE(back.Cancelled);
}

TEST(UserRunVariants, OlderArraysReadAsTheDefaultsOfTheFieldsTheyLack) {
  // An older host's request: [settings, action, kind, folder, dpi, progress].
  const Variant settings = VarArrayOf({VarArrayOf({Variant("edtTC001"), Variant("A1")})});
  const TUserRunRequest old = UserRunRequestFromVariant(
      VarArrayOf({settings, Variant("export"), Variant("PNG"), Variant("/tmp/p"), Variant(40), Variant(true)}));
  EXPECT_EQ(old.Action, "export");
  EXPECT_EQ(old.Kind, "png");
  EXPECT_EQ(old.Dpi, 40);
  EXPECT_TRUE(old.Progress);
  EXPECT_EQ(old.Target, "");
  EXPECT_FALSE(old.CountPrints);
  EXPECT_EQ(old.CancelFlag, nullptr);
  // The shortest: settings and action.
  const TUserRunRequest shortest = UserRunRequestFromVariant(VarArrayOf({settings, Variant("print")}));
  EXPECT_EQ(shortest.Action, "print");
  EXPECT_EQ(shortest.Dpi, 96);
  EXPECT_FALSE(shortest.Progress);
  EXPECT_EQ(shortest.CancelFlag, nullptr);

  // An older plug-in's answer: [done, reason, messages, statement, pages, files].
  const TUserRunResult answer = UserRunResultFromVariant(
      VarArrayOf({Variant(true), Variant(""), VarArrayOf({}), Variant("SELECT 1"), Variant(3),
                  VarArrayOf({Variant("/tmp/p/Page1.png")})}));
  EXPECT_TRUE(answer.Done);
  EXPECT_EQ(answer.Pages, 3);
  EXPECT_EQ(answer.Files.size(), 1u);
  EXPECT_EQ(answer.Vouchers, 0);
  EXPECT_EQ(answer.Bytes, 0);
  EXPECT_FALSE(answer.Cancelled);
  // No answer at all is a run not done, with the reason.
  const TUserRunResult none = UserRunResultFromVariant(Unassigned());
  EXPECT_FALSE(none.Done);
  EXPECT_EQ(none.Reason, "the plug-in gave no answer to the run");
}

}  // namespace
