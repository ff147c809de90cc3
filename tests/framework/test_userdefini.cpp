// The reader of the user's default voucher layouts ("UserDef.ini").

#include <gtest/gtest.h>

#include "platform/rtl/CodePages.h"
#include "src/framework/UserDefINI.h"
#include "tests/environment/environment_fixture.h"

namespace {

using kwtest::WriteAll;

class UserDefIni : public kwtest::Installation {};

TEST_F(UserDefIni, LooksUpTheLayoutOfAProgramAndName) {
  // Keys with "=" are stored with "$EQUAL$"; names may be Chinese (GB bytes).
  WriteAll(Install + "UserDef.ini", "ZKPW31_A1=" + std::string(GB("标准格式")) +
                                        "\r\nP1_a$EQUAL$b=Wide\r\nZKPW31_A2=\r\nP1_a=b=Wrong\r\n" +
                                        std::string(GB("ZKPW31_资产=中文格式")) + "\r\n");
  // The folder without its trailing separator: one is inserted.
  TUserDefIni ini(Install.substr(0, Install.size() - 1));
  EXPECT_EQ(ini.FileName(), Install + "UserDef.ini");
  struct TCase {
    AnsiString Program, Name, Expected;
  };
  const TCase cases[] = {
      {"ZKPW31", "A1", GB("标准格式")},
      {"P1", "a=b", "Wide"},       // read from the key P1_a$EQUAL$b, never from "P1_a=b=..."
      {"ZKPW31", "A2", ""},        // present with an empty value: not "<New>"
      {"ZKPW31", "A3", "<New>"},   // absent
      {"ZKPW31", GB("资产"), GB("中文格式")},
      {"P1", "a", "b=Wrong"},      // the line's first "=" ends its key
  };
  for (const TCase& c : cases) EXPECT_EQ(ini.Lookup(c.Program, c.Name), c.Expected) << c.Program << "_" << c.Name;
}

TEST_F(UserDefIni, AMissingFileGivesNoDefaults) {
  TUserDefIni ini(Install);
  EXPECT_EQ(ini.Lines().Count(), 0);
  EXPECT_EQ(ini.Lookup("ZKPW31", "A1"), "<New>");
}

TEST_F(UserDefIni, TheInstallationsClientFolderIsRead) {
  RegisterInstall();
  WriteAll(Install + "TandrilC.ini", "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n");
  WriteAll(Install + "UserDef.ini", "ZKPW31_A1=Mine\n");
  TUserDefIni ini;
  EXPECT_EQ(ini.FileName(), Install + "UserDef.ini");
  EXPECT_EQ(ini.Lookup("ZKPW31", "A1"), "Mine");
}

}  // namespace
