// Statement rows written into data packets column by column (the providers'
// fast path) give the very packet that writing them through a row set of
// Variants gives: every field kind, nulls, texts in the database code page,
// 64-bit whole numbers, and on SQLite the values a column holds in another
// type than it declares, computed columns that change their kind within a
// part, and statements read in parts.

#include <gtest/gtest.h>

#include "appserver/ServerObject.h"
#include "platform/rtl/CodePages.h"
#include "tests/appserver/appserver_fixture.h"

using namespace kwtest;

namespace {

class ColumnRowsTest : public ::testing::TestWithParam<TBackendKind> {
 protected:
  void SetUp() override {
    Config = ConfigFor(GetParam(), Folder);
    Db = CreateCompanyDatabase(Config, "COLROWS", true);
    const bool sqlite = GetParam() == TBackendKind::SQLite;
    Db->ExecuteScript(AnsiString("CREATE TABLE MIXED (K INTEGER, I INTEGER, L BIGINT, N NUMERIC(18,4), F ") +
                      (sqlite ? "REAL" : "DOUBLE PRECISION") + ", S VARCHAR(20), B BOOLEAN)");
    const AnsiString insert = "INSERT INTO MIXED (K, I, L, N, F, S, B) VALUES (?, ?, ?, ?, ?, ?, ?)";
    const Variant null = Variant::Null();
    const std::vector<std::vector<Variant>> rows = {
        {1, 5, int64_t{3000000000}, Currency::FromScaled(123456789), 1.5, GB("资产取得单"), true},
        {2, null, null, null, null, null, null},
        {3, -7, int64_t{-5}, Currency::FromScaled(-10000), -0.25, Variant(""), false},
        {4, 0, int64_t{7}, Currency::FromScaled(5), 1e10, Variant("plain;text"), true},
        {5, INT32_MAX, int64_t{INT64_MAX}, Currency::FromScaled(0), 3.0, GB("中文") + "ab", null},
    };
    for (const auto& row : rows) Db->Execute(insert, row);
    if (sqlite) {
      // SQLite keeps what does not convert to the declared type as it is:
      // a decimal and a text in whole-number columns, a blob in a text one.
      Db->ExecuteScript(
          "INSERT INTO MIXED (K, I, L, N, F, S, B) VALUES (6, 2.5, '12', '3.25', '4', X'00FF41', 2);"
          "INSERT INTO MIXED (K, I, L, N, F, S, B) VALUES (7, 8, 9, 10, 11, 12.5, 0)");
    }
  }

  // The packet of the statement read in parts of Part rows (0: at once),
  // written through column rows or through a row set.
  std::vector<std::string> Packets(const AnsiString& Sql, int Part, bool Columns) {
    std::unique_ptr<TRowCursor> cursor = Db->OpenReadOnly(Sql);
    std::vector<TFieldType> types;
    std::vector<std::string> packets;
    TColumnRows rows;
    do {
      TDataPacketWriter writer;
      if (Columns) {
        cursor->NextColumns(Part, rows);
        WriteColumnRows(rows, writer, Part ? &types : nullptr);
      } else {
        WriteRowSet(cursor->Next(Part), writer, Part ? &types : nullptr);
      }
      packets.push_back(writer.Finish());
    } while (!cursor->Finished());
    return packets;
  }

  TTempFolder Folder;
  TDatabaseConfig Config;
  std::unique_ptr<TSqlBackend> Db;
};

TEST_P(ColumnRowsTest, ColumnPacketsEqualRowSetPackets) {
  const bool sqlite = GetParam() == TBackendKind::SQLite;
  const AnsiString computed =
      sqlite ? ", CASE WHEN K < 3 THEN 1 ELSE K * 0.5 END AS HALF, CASE WHEN K > 4 THEN K END AS LATE, "
               "K || S AS JOINED"
             : ", K * 2 AS TWICE, CAST(K AS NUMERIC(18,4)) / 4 AS QUARTER";
  const AnsiString sql = "SELECT K, I, L, N, F, S, B" + computed + " FROM MIXED ORDER BY K";
  for (int part : {0, 1, 2, 3, 100}) {
    SCOPED_TRACE(part);
    const std::vector<std::string> columns = Packets(sql, part, true);
    EXPECT_EQ(columns, Packets(sql, part, false));
    EXPECT_EQ(columns.size(), part ? static_cast<std::size_t>((sqlite ? 7 : 5) / part + 1) : 1u);
  }
}

// Texts arrive in the database code page, however they repeat.
TEST_P(ColumnRowsTest, TextsInTheCodePage) {
  std::unique_ptr<TRowCursor> cursor = Db->OpenReadOnly("SELECT S FROM MIXED ORDER BY K");
  TColumnRows rows;
  cursor->NextColumns(0, rows);
  ASSERT_GE(rows.RowCount(), 5u);
  EXPECT_EQ(rows.Column(0).TextAt(0), GB("资产取得单"));
  EXPECT_TRUE(rows.Column(0).IsNull(1));
  EXPECT_EQ(rows.Column(0).TextAt(2), "");
  EXPECT_FALSE(rows.Column(0).IsNull(2));
  EXPECT_EQ(rows.Column(0).TextAt(4), GB("中文") + "ab");
}

INSTANTIATE_TEST_SUITE_P(Backends, ColumnRowsTest, ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const auto& Info) { return std::string(BackendName(Info.param)); });

}  // namespace
